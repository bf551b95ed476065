#include "rules/RuleWording.h"

#include "model/locations/ServerStore.h"

#include <QtCore/QLocale>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

using namespace wf;
using Action = FolderRule::Action;
using AT = FolderRule::Action::Type;

namespace {

// Keeps the default locale a test sets to itself.
struct LocaleScope {
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

} // namespace

TEST(RuleWording, EveryActionInTheThreeFamilies)
{
    const LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    RemoteConnection saved;
    saved.name = QStringLiteral("Studio NAS");
    saved.host = QStringLiteral("nas.local");
    ServerStore::shared().setConnections({saved});
    const QByteArray bookmark("\x01", 1);

    struct Case {
        Action action;
        const char *live;
        const char *pass;
        const char *confirm;
    };
    const Case cases[] = {
        {Action::moveToSubfolder(QStringLiteral("Old")), "Today it would move 4 items", "This would move 4 items", "Move 4"},
        {Action::toFolder(AT::moveToFolder, bookmark, QStringLiteral("/tmp/x")), "Today it would move 4 items", "This would move 4 items", "Move 4"},
        {Action::toFolder(AT::copyToFolder, bookmark, QStringLiteral("/tmp/x")), "Today it would copy 4 items", "This would copy 4 items", "Copy 4"},
        {Action::toFolder(AT::makeAlias, bookmark, QStringLiteral("/tmp/x")), "Today it would make aliases of 4 items", "This would change 4 items", "Run"},
        {Action::rename(FolderRuleRenamePattern()), "Today it would rename 4 items", "This would rename 4 items", "Rename 4"},
        {Action::addTag(QStringLiteral("Red")), "Today it would tag 4 items", "This would tag 4 items", "Tag 4"},
        {Action::of(AT::hideExtension), "Today it would change 4 items", "This would change 4 items", "Run"},
        {Action::of(AT::lock), "Today it would change 4 items", "This would change 4 items", "Run"},
        {Action::of(AT::compress), "Today it would compress 4 items", "This would compress 4 items", "Compress 4"},
        {Action::of(AT::extract), "Today it would extract 4 items", "This would extract 4 items", "Extract 4"},
        {Action::upload(saved.id(), QStringLiteral("/in")), "Today it would upload 4 items", "This would upload 4 items to Studio NAS", "Upload 4"},
        // A server no longer saved: its host, or the identifier itself when it has none.
        {Action::upload(QStringLiteral("sftp://me@gone.example.org/in"), QStringLiteral("/in")), "Today it would upload 4 items",
         "This would upload 4 items to gone.example.org", "Upload 4"},
        {Action::upload(QStringLiteral("my old server"), QStringLiteral("/in")), "Today it would upload 4 items",
         "This would upload 4 items to my old server", "Upload 4"},
        {Action::of(AT::importToPhotos), "Today it would import 4 items", "This would import 4 items", "Import 4"},
        {Action::of(AT::importToMusic), "Today it would import 4 items", "This would import 4 items", "Import 4"},
        {Action::openWith(bookmark, QStringLiteral("Viewer")), "Today it would open 4 items", "This would change 4 items", "Run"},
        {Action::of(AT::trash), "Today it would move 4 items to the Trash", "This would move 4 items to the Trash", "Move 4 to the Trash"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.live);
        SCOPED_TRACE(c.pass);
        EXPECT_EQ(ruleWording::livePreviewTitle(c.action, 4), QString::fromUtf8(c.live));
        EXPECT_EQ(ruleWording::passPreviewTitle(c.action, 4), QString::fromUtf8(c.pass));
        EXPECT_EQ(ruleWording::passConfirmTitle(c.action, 4), QString::fromUtf8(c.confirm));
    }

    // One item reads in the singular in English; none and thousands read like any count.
    struct Count {
        Action action;
        qint64 count;
        const char *live;
        const char *pass;
        const char *confirm;
    };
    const Count counts[] = {
        {Action::of(AT::trash), 1, "Today it would move 1 item to the Trash", "This would move 1 item to the Trash", "Move 1 to the Trash"},
        {Action::upload(saved.id(), QStringLiteral("/")), 1, "Today it would upload 1 item", "This would upload 1 item to Studio NAS", "Upload 1"},
        {Action::of(AT::lock), 1, "Today it would change 1 item", "This would change 1 item", "Run"},
        {Action::moveToSubfolder(QStringLiteral("Old")), 0, "Today it would move 0 items", "This would move 0 items", "Move 0"},
        {Action::of(AT::compress), 1234, "Today it would compress 1,234 items", "This would compress 1,234 items", "Compress 1,234"},
    };
    for (const Count &c : counts) {
        SCOPED_TRACE(c.live);
        EXPECT_EQ(ruleWording::livePreviewTitle(c.action, c.count), QString::fromUtf8(c.live));
        EXPECT_EQ(ruleWording::passPreviewTitle(c.action, c.count), QString::fromUtf8(c.pass));
        EXPECT_EQ(ruleWording::passConfirmTitle(c.action, c.count), QString::fromUtf8(c.confirm));
    }
    EXPECT_EQ(ruleWording::changeTitle(7), QStringLiteral("This would change 7 items"));
    ServerStore::shared().setConnections({});
}

TEST(RuleWording, StatusChip)
{
    using Chip = ruleWording::StatusChip;
    struct Case {
        const char *name;
        bool enabled;
        bool asks;
        std::optional<Chip> chip;
    };
    const Case cases[] = {
        {"paused and asking", false, true, std::nullopt},
        {"paused without asking", false, false, std::nullopt},
        {"asking", true, true, Chip{QStringLiteral("Asks first"), Chip::Tint::secondary}},
        {"not asking", true, false, Chip{QStringLiteral("Without asking"), Chip::Tint::green}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FolderRule rule;
        rule.enabled = c.enabled;
        rule.askBeforeRunning = c.asks;
        EXPECT_EQ(ruleWording::statusChip(rule), c.chip);
    }
}

TEST(RuleWording, LastRunByCalendarDayAndLocale)
{
    const QTimeZone zone("Europe/Berlin");
    ASSERT_TRUE(zone.isValid());
    // Half past midnight: a run late last night is yesterday, though under an hour ago.
    const QDateTime now(QDate(2026, 3, 8), QTime(0, 30), zone);
    struct Case {
        const char *name;
        std::optional<QDateTime> lastRun;
        const char *english;
        const char *german;
    };
    const Case cases[] = {
        {"never", std::nullopt, nullptr, nullptr},
        {"today", QDateTime(QDate(2026, 3, 8), QTime(0, 5), zone), "last today, 12:05 AM", "last today, 00:05"},
        {"yesterday", QDateTime(QDate(2026, 3, 7), QTime(23, 59), zone), "last yesterday, 11:59 PM", "last yesterday, 23:59"},
        {"three days ago", QDateTime(QDate(2026, 3, 5), QTime(18, 5), zone), "last Mar 5, 6:05 PM", "last 5. März, 18:05"},
        {"tomorrow", QDateTime(QDate(2026, 3, 9), QTime(9, 41), zone), "last Mar 9, 9:41 AM", "last 9. März, 09:41"},
        // Stored as UTC: still read on the calendar of now's zone (22:30 UTC is 23:30 here).
        {"yesterday in UTC", QDateTime(QDate(2026, 3, 7), QTime(22, 30), QTimeZone::utc()), "last yesterday, 11:30 PM",
         "last yesterday, 23:30"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FolderRule rule;
        rule.lastRun = c.lastRun;
        {
            const LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
            const std::optional<QString> text = ruleWording::lastRunText(rule, now);
            EXPECT_EQ(text, c.english ? std::optional(QString::fromUtf8(c.english)) : std::nullopt);
        }
        {
            const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
            const std::optional<QString> text = ruleWording::lastRunText(rule, now);
            EXPECT_EQ(text, c.german ? std::optional(QString::fromUtf8(c.german)) : std::nullopt);
        }
    }
}

// The history's times: today and yesterday by the local calendar, else the day and month; the
// time in the locale's short form, as the Activity page writes it.
TEST(RuleWording, PassTimeText)
{
    const QDateTime now(QDate(2026, 3, 8), QTime(20, 0));
    struct Case {
        const char *name;
        QDateTime date;
        const char *english;
        const char *german;
    };
    const Case cases[] = {
        {"today", QDateTime(QDate(2026, 3, 8), QTime(18, 5)), "today, 6:05 PM", "today, 18:05"},
        {"yesterday", QDateTime(QDate(2026, 3, 7), QTime(18, 5)), "yesterday, 6:05 PM", "yesterday, 18:05"},
        {"three days ago", QDateTime(QDate(2026, 3, 5), QTime(18, 5)), "Mar 5, 6:05 PM", "5. März, 18:05"},
        // A record's date is stored in UTC: read on the local calendar all the same.
        {"today, stored in UTC", QDateTime(QDate(2026, 3, 8), QTime(18, 5)).toUTC(), "today, 6:05 PM", "today, 18:05"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            const LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
            EXPECT_EQ(ruleWording::passTimeText(c.date, now), QString::fromUtf8(c.english));
        }
        {
            const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
            EXPECT_EQ(ruleWording::passTimeText(c.date, now), QString::fromUtf8(c.german));
        }
    }
}
