// How the activity texts name places, servers, days, sessions and trails, in en_US and de_DE,
// with the sandbox as home and fixed media roots.

#include "ActivityTextSupport.h"

#include "activity/ActivityDayName.h"
#include "activity/ActivityPlaceTexts.h"
#include "model/locations/TrashLocations.h"

#include <QtCore/QTimeZone>

#include <unistd.h>

using namespace wf;
using namespace wf::test;

namespace {

class ActivityPlaceTextsTest : public ActivityLocaleTest
{
};

TEST_P(ActivityPlaceTextsTest, PlacePhrases)
{
    const QString homeTrashFiles = platform::localPathOrEmpty(homeTrashURL());
    const QString uid = QString::number(::getuid());
    struct Case {
        const char *name;
        std::optional<QString> place;
        QString expected;
    };
    const QList<Case> cases{
        {"none", std::nullopt, QStringLiteral("a folder")},
        {"empty", QString(), QStringLiteral("a folder")},
        {"the home folder", homePath(), QStringLiteral("Home")},
        {"the home folder with a trailing slash", homePath() + u'/', QStringLiteral("Home")},
        {"inside the home Trash", homeTrashFiles + QStringLiteral("/old.txt"), QStringLiteral("Trash")},
        {"the home Trash itself", platform::deletingLastPathComponent(homeTrashFiles), QStringLiteral("Trash")},
        {"a volume's Trash", QStringLiteral("/media/ann/Card/.Trash-") + uid + QStringLiteral("/files"), QStringLiteral("Trash")},
        {"a .Trash folder", QStringLiteral("/mnt/disk/.Trash/") + uid + QStringLiteral("/files/x"), QStringLiteral("Trash")},
        {"a folder of the home", home(QStringLiteral("Desktop")), QStringLiteral("Desktop")},
        {"a folder below it", home(QStringLiteral("Documents/Invoices")), QStringLiteral("Documents \u203A Invoices")},
        {"the root", QStringLiteral("/"), QStringLiteral("/")},
        {"a folder of the root", QStringLiteral("/srv"), QStringLiteral("srv")},
        {"a folder deeper down", QStringLiteral("/srv/www/site"), QStringLiteral("www \u203A site")},
        {"a volume", QStringLiteral("/media/ann/Backup"), QStringLiteral("Backup")},
        {"a folder on a volume", QStringLiteral("/media/ann/Backup/Photos"), QStringLiteral("Backup \u203A Photos")},
        {"a volume under /run/media", QStringLiteral("/run/media/ann/Stick"), QStringLiteral("Stick")},
        {"a server", QStringLiteral("sftp://nas.local/home/ann/x"), QStringLiteral("nas.local")},
        {"a text that parses without a host", QStringLiteral("mtp:Phone"), QStringLiteral("mtp:Phone")},
        {"a device name", QStringLiteral("Card"), QStringLiteral("Card")},
        {"a name that would break the line", QStringLiteral("/srv/a\nb"), QStringLiteral("srv \u203A a\uFFFDb")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(activityPlaceText(c.place), c.expected);
    }
}

TEST_P(ActivityPlaceTextsTest, ServerNames)
{
    struct Case {
        const char *name;
        std::optional<QString> text;
        QString expected;
    };
    const QList<Case> cases{
        {"none", std::nullopt, QString()},
        {"a server URL", QStringLiteral("sftp://ann@nas.local:2222/x"), QStringLiteral("nas.local")},
        {"an empty host", QStringLiteral("sftp:///x"), QStringLiteral("sftp:///x")},
        {"no URL at all", QStringLiteral("Office NAS"), QStringLiteral("Office NAS")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(activityServerName(c.text), c.expected);
    }
}

TEST_P(ActivityPlaceTextsTest, DisplayNamesAreCachedUpTo2001Paths)
{
    EXPECT_EQ(activityDisplayName(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(activityDisplayName(QStringLiteral("/srv/Re\u202Eport")), QStringLiteral("Re\uFFFDport"));
    clearActivityDisplayNamesForTesting();
    for (int i = 0; i < 2001; ++i)
        activityDisplayName(QStringLiteral("/srv/name-%1").arg(i));
    EXPECT_EQ(activityDisplayNameCountForTesting(), 2001);
    EXPECT_EQ(activityDisplayName(QStringLiteral("/srv/name-7")), QStringLiteral("name-7")) << "a cached path adds nothing";
    EXPECT_EQ(activityDisplayNameCountForTesting(), 2001);
    EXPECT_EQ(activityDisplayName(QStringLiteral("/srv/name-2001")), QStringLiteral("name-2001"));
    EXPECT_EQ(activityDisplayNameCountForTesting(), 1) << "the 2,002nd path starts the cache over";
}

TEST_P(ActivityPlaceTextsTest, DayNamesFollowTheZonesDays)
{
    const bool german = GetParam() == QLocale::German;
    const QDateTime now(QDate(2026, 3, 12), QTime(16, 0), QTimeZone::utc());
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone newYork("America/New_York");
    struct Case {
        const char *name;
        QDateTime date;
        QTimeZone zone;
        QString expected;
    };
    const QList<Case> cases{
        {"23:59 yesterday", QDateTime(QDate(2026, 3, 11), QTime(23, 59), berlin), berlin, QStringLiteral("Yesterday")},
        {"00:01 today", QDateTime(QDate(2026, 3, 12), QTime(0, 1), berlin), berlin, QStringLiteral("Today")},
        {"one instant, today in Berlin", QDateTime(QDate(2026, 3, 12), QTime(3, 30), QTimeZone::utc()), berlin, QStringLiteral("Today")},
        {"and yesterday in New York", QDateTime(QDate(2026, 3, 12), QTime(3, 30), QTimeZone::utc()), newYork, QStringLiteral("Yesterday")},
        {"23:59 yesterday in New York", QDateTime(QDate(2026, 3, 11), QTime(23, 59), newYork), newYork, QStringLiteral("Yesterday")},
        {"eight days ago", QDateTime(QDate(2026, 3, 4), QTime(12, 0), berlin), berlin,
         german ? QStringLiteral("Mittwoch, 4. März") : QStringLiteral("Wednesday, March 4")},
        {"last year, no year shown", QDateTime(QDate(2025, 3, 12), QTime(12, 0), berlin), berlin,
         german ? QStringLiteral("Mittwoch, 12. März") : QStringLiteral("Wednesday, March 12")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(activityDayName(c.date, now, c.zone), c.expected);
    }
}

TEST_P(ActivityPlaceTextsTest, SessionTitles)
{
    const auto step = [](QList<ActivityItem> items) {
        ActivityEntry entry = entryOf(ActivityKind::move, std::move(items));
        entry.actor = ActivityActor::claude(QStringLiteral("s"));
        return entry;
    };
    const QString trash = platform::localPathOrEmpty(homeTrashURL());
    struct Case {
        const char *name;
        QList<ActivityEntry> steps;
        QString title;
        QString changes;
    };
    const QList<Case> cases{
        {"the Desktop only",
         {step({fileItem(home("Desktop/a.txt"), home("Desktop/Notes/a.txt"))}), step({fileItem({}, home("Desktop/b.txt"))})},
         QStringLiteral("Claude organized your Desktop"), QStringLiteral("2 changes")},
        {"a folder deeper in the home",
         {step({fileItem(home("Documents/Invoices/a.pdf"), home("Documents/Invoices/2024/a.pdf")),
                fileItem(home("Documents/Invoices/b.pdf"), home("Documents/Invoices/2025/b.pdf"))})},
         QStringLiteral("Claude organized Documents \u203A Invoices"), QStringLiteral("2 changes")},
        {"the Desktop and Documents", {step({fileItem(home("Desktop/a"), home("Documents/a"))})},
         QStringLiteral("Claude made changes"), QStringLiteral("1 change")},
        {"only the Trash", {step({fileItem(trash + QStringLiteral("/a"), trash + QStringLiteral("/b"))})},
         QStringLiteral("Claude made changes"), QStringLiteral("1 change")},
        {"a folder on a volume",
         {step({fileItem(QStringLiteral("/media/ann/Backup/Photos/a.jpg"), QStringLiteral("/media/ann/Backup/Photos/2024/a.jpg"))})},
         QStringLiteral("Claude organized Backup \u203A Photos"), QStringLiteral("1 change")},
        {"places that enclose the home", {step({fileItem(QStringLiteral("/srv/a"), home("Desktop/a"))})},
         QStringLiteral("Claude made changes"), QStringLiteral("1 change")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [title, changes] = activitySessionTitle(c.steps);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(changes, c.changes);
    }
}

TEST_P(ActivityPlaceTextsTest, Breadcrumbs)
{
    struct Case {
        const char *name;
        QString path;
        QString expected;
    };
    const QString homeName = platform::lastPathComponent(homePath());
    QStringList besideHome = platform::deletingLastPathComponent(homePath()).split(u'/', Qt::SkipEmptyParts);
    besideHome << homeName + u'2' << QStringLiteral("x");
    const QList<Case> cases{
        {"the home folder", homePath(), QStringLiteral("Home")},
        {"inside the home", home("Documents/Invoices"), QStringLiteral("Home \u203A Documents \u203A Invoices")},
        {"a folder whose name begins like the home's is not in it", homePath() + QStringLiteral("2/x"), besideHome.join(QStringLiteral(" \u203A "))},
        {"a volume drops its media root", QStringLiteral("/media/ann/Card/DCIM"), QStringLiteral("Card \u203A DCIM")},
        {"a folder of the root", QStringLiteral("/Applications"), QStringLiteral("Applications")},
        {"the root", QStringLiteral("/"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(activityBreadcrumb(c.path), c.expected);
    }
}

TEST(ActivityDisplaySafe, ControlAndDirectionCharactersShowAsReplacements)
{
    EXPECT_EQ(activityDisplaySafe(QStringLiteral("a\nb\tc\u0000d\u007Fe\u0085f\u2028g\u2029h")),
              QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf\uFFFDg\uFFFDh"));
    EXPECT_EQ(activityDisplaySafe(QStringLiteral("\u202Agpj.exe\u202E\u2066\u2067\u2068\u2069")),
              QStringLiteral("\uFFFDgpj.exe\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"));
    EXPECT_EQ(activityDisplaySafe(QStringLiteral("ordinary \uFFFD café ملف")), QStringLiteral("ordinary \uFFFD café ملف"));
    EXPECT_EQ(activityIsolated(QStringLiteral("ملف\n")), iso(QStringLiteral("ملف\uFFFD")));
}

WF_ACTIVITY_LOCALES(ActivityPlaceTextsTest);

} // namespace
