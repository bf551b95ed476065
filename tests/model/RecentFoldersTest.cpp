/*
 * Checks how visits to folders are recorded, forgotten and read back. The record is one dictionary
 * in the shared DefaultsStore, from a folder's canonical path to the date of its last visit.
 * recordRecentFolderVisit and forgetRecentFolder write it, while recentFolderVisits and
 * recentFolderItems only read it. The fixture puts its own store, mount table and media roots in
 * place of the shared ones before each test and resets them afterwards. Dates are fixed offsets
 * except in the reading test, which needs the real clock because its limit counts days back from
 * now.
 */
#include "model/RecentFolders.h"

#include "model/MountTable.h"
#include "model/locations/VolumeRoot.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

using namespace wf;

namespace {

QUrl folder(const QString &path) { return QUrl::fromLocalFile(path); }

// A larger number is a later visit. The fixed base keeps dates the same from run to run, and whole
// seconds in UTC compare exactly.
QDateTime at(qint64 second) { return QDateTime::fromSecsSinceEpoch(1700000000 + second, Qt::UTC); }

// A memory store, a network share mounted at /srv/nas and one media root, for each test.
class RecentFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        MountTable::setShared(&mounts);
        // Volumes below either root count as removable and are not recorded. The root itself is an
        // ordinary folder, so a visit to /media/tester is kept.
        setMediaRoots(QStringList{QStringLiteral("/media/tester"), QStringLiteral("/mnt")});
    }
    // The shared pointers refer to members of this fixture, so they are cleared here, before those
    // members are destroyed.
    void TearDown() override
    {
        setMediaRoots(std::nullopt);
        MountTable::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }

    // An absent key and an empty dictionary both give an empty map here. A test that must tell
    // them apart asks the store itself.
    QVariantMap visits() const
    {
        return defaults.dictionaryValue(QLatin1String(kRecentFoldersKey)).value_or(QVariantMap());
    }

    platform::MemoryDefaultsStore defaults;
    // Declared before mounts, whose initializer writes its file into this tree; members are built
    // in the order of their declaration.
    test::TempTree tree;
    MountTable mounts{tree.file(QStringLiteral("mountinfo"),
                                "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                "40 28 0:40 / /srv/nas rw - nfs4 nas:/export rw\n")};
};

} // namespace

TEST_F(RecentFoldersTest, FiveThousandVisitsKeepTheSixtyNewestLocalFolders)
{
    QStringList recordable;
    // Of each five visits one goes to the network share, one to a removable volume and three to
    // local folders, so 3000 of the 5000 can be recorded. With a limit of 60 the last 20 rounds
    // remain, from f4902 to f4999.
    for (int i = 0; i < 5000; ++i) {
        QString path;
        switch (i % 5) {
        case 0: path = QStringLiteral("/srv/nas/projects/p%1").arg(i); break;
        case 1: path = QStringLiteral("/media/tester/Stick/d%1").arg(i); break;
        default: path = QStringLiteral("/data/work/f%1").arg(i); recordable << path; break;
        }
        recordRecentFolderVisit(folder(path), at(i));
    }
    const QVariantMap stored = visits();
    ASSERT_EQ(stored.size(), kRecentFoldersLimit);
    // Visits are made in order of date, so the tail of the list is the newest. It is sorted as
    // text because a QVariantMap gives its keys in that order, not by date.
    QStringList newest = recordable.mid(recordable.size() - kRecentFoldersLimit);
    newest.sort();
    EXPECT_EQ(stored.keys(), newest);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        EXPECT_EQ(it.value().typeId(), QMetaType::QDateTime) << it.key().toStdString();
}

TEST_F(RecentFoldersTest, PlacesThatAreNotRecordedLeaveTheRecordAlone)
{
    const QString home = platform::homeFolderPath();
    struct Case {
        const char *name;
        QUrl url;
    };
    const Case cases[] = {
        {"a server folder", QUrl(QStringLiteral("sftp://me@host/home/me/work"))},
        {"a web page", QUrl(QStringLiteral("https://example.com/"))},
        {"a virtual page", folder(QStringLiteral("/__wrenfold__/Recents"))},
        {"the network mount", folder(QStringLiteral("/srv/nas"))},
        {"inside the network mount", folder(QStringLiteral("/srv/nas/photos/2024"))},
        {"a removable volume", folder(QStringLiteral("/media/tester/Stick"))},
        {"inside a volume under /mnt", folder(QStringLiteral("/mnt/backup/old"))},
        {"the root", folder(QStringLiteral("/"))},
        {"the root written oddly", QUrl(QStringLiteral("file:///data/.."))},
        {"the home folder", folder(home)},
        {"the home folder with a trailing slash", QUrl::fromLocalFile(home + QLatin1Char('/'))},
        {"Downloads", folder(home + QStringLiteral("/Downloads"))},
        {"Documents reached through ..", folder(home + QStringLiteral("/Music/../Documents"))},
        {"Videos", folder(home + QStringLiteral("/Videos"))},
        {"~/.config", folder(home + QStringLiteral("/.config"))},
        {"the folder of all homes", folder(QStringLiteral("/home"))},
        {"the applications folder", folder(QStringLiteral("/usr/share/applications"))},
        {"/tmp", folder(QStringLiteral("/tmp"))},
        {"below /tmp", folder(QStringLiteral("/tmp/work/x"))},
        {"below /var/tmp", folder(QStringLiteral("/var/tmp/build"))},
        {"below /dev/shm", folder(QStringLiteral("/dev/shm/x"))},
        {"the temporary folder", folder(QDir::tempPath())},
        {"~/.local/share", folder(home + QStringLiteral("/.local/share"))},
        {"the user's applications folder", folder(home + QStringLiteral("/.local/share/applications"))},
        {"a path that passes through a volume", folder(QStringLiteral("/media/tester/Stick/../../../data/x"))},
    };
    for (const Case &c : cases) {
        recordRecentFolderVisit(c.url, at(1));
        EXPECT_TRUE(visits().isEmpty()) << c.name << ": " << visits().keys().join(u' ').toStdString();
        // Clears the key so that one case recorded by mistake does not make the following ones
        // fail too.
        defaults.remove(QLatin1String(kRecentFoldersKey));
    }

    // What the exclusions leave alone is recorded, in canonical form.
    QStringList expected{QStringLiteral("/data/Work"), QStringLiteral("/media/tester"), QStringLiteral("/srv/nasty")};
    // Stored as /data/Work: the ".." is resolved and the trailing slash dropped.
    recordRecentFolderVisit(folder(QStringLiteral("/data/Projects/../Work/")), at(2));
    recordRecentFolderVisit(folder(QStringLiteral("/media/tester")), at(3));
    // Shares its first letters with the mount at /srv/nas but does not lie in it, so a comparison
    // of bare prefixes would wrongly refuse it.
    recordRecentFolderVisit(folder(QStringLiteral("/srv/nasty")), at(4));
    // A checkout under /tmp keeps the test's home there, where nothing is recorded.
    if (!isTemporaryFolderPath(home)) {
        // Only the standard folder itself is left out; a folder inside Downloads is recorded.
        recordRecentFolderVisit(folder(home + QStringLiteral("/Downloads/Invoices")), at(5));
        expected << home + QStringLiteral("/Downloads/Invoices");
    }
    expected.sort();
    EXPECT_EQ(visits().keys(), expected);
}

TEST_F(RecentFoldersTest, AFullRecordDropsItsOldestVisitOnly)
{
    QVariantMap full;
    // Dates fall as the number grows: f00 has at(1000) and f59 has at(941). The numbers are padded
    // to two digits.
    for (int i = 0; i < kRecentFoldersLimit; ++i)
        full.insert(QStringLiteral("/data/f%1").arg(i, 2, 10, QLatin1Char('0')), at(1000 - i)); // f59 is the oldest
    full.insert(QStringLiteral("/data/not-a-date"), QStringLiteral("yesterday"));
    // Written straight to the store, because recording could produce neither 61 entries nor a
    // value that is no date.
    defaults.set(QLatin1String(kRecentFoldersKey), full);

    // A stored folder visited again only moves its date.
    recordRecentFolderVisit(folder(QStringLiteral("/data/f59")), at(2000));
    // Dropping the value without a date brings 61 entries down to 60, so no dated folder has to
    // go. Had the limit been applied before f59 got its new date, f59 would have been the one to
    // leave.
    QVariantMap stored = visits();
    EXPECT_EQ(stored.size(), kRecentFoldersLimit) << "the value that is no date is gone";
    EXPECT_FALSE(stored.contains(QStringLiteral("/data/not-a-date")));
    EXPECT_EQ(stored.value(QStringLiteral("/data/f59")).toDateTime(), at(2000));

    // A new folder pushes out the oldest, now f58.
    recordRecentFolderVisit(folder(QStringLiteral("/data/new")), at(2001));
    // The oldest date is now at(942) of f58, so f58 makes room. f57 is one second newer and stays,
    // as does f59 with its new date.
    stored = visits();
    EXPECT_EQ(stored.size(), kRecentFoldersLimit);
    EXPECT_TRUE(stored.contains(QStringLiteral("/data/new")));
    EXPECT_FALSE(stored.contains(QStringLiteral("/data/f58")));
    EXPECT_TRUE(stored.contains(QStringLiteral("/data/f57")));
    EXPECT_TRUE(stored.contains(QStringLiteral("/data/f59")));
}

TEST_F(RecentFoldersTest, ForgettingAFolderRemovesOnlyItsCanonicalEntry)
{
    // Holds a folder, a folder inside it and a sibling whose name merely begins the same way, so
    // that removal by prefix would show.
    const QVariantMap stored{{QStringLiteral("/data/Project"), at(1)},
                             {QStringLiteral("/data/Project/inner"), at(2)},
                             {QStringLiteral("/data/Projects"), at(3)}};
    // The remaining paths are listed in the order of the map's keys. The sftp URL has the same
    // path as a stored folder but is not local, so it must remove nothing.
    const struct {
        const char *name;
        QUrl url;
        QStringList left;
    } cases[] = {
        {"the folder itself", folder(QStringLiteral("/data/Project")),
         {QStringLiteral("/data/Project/inner"), QStringLiteral("/data/Projects")}},
        {"a path spelled loosely is made canonical first", QUrl(QStringLiteral("file:///data//x/../Project/")),
         {QStringLiteral("/data/Project/inner"), QStringLiteral("/data/Projects")}},
        {"a path not recorded", folder(QStringLiteral("/data/Other")),
         {QStringLiteral("/data/Project"), QStringLiteral("/data/Project/inner"), QStringLiteral("/data/Projects")}},
        {"a server URL", QUrl(QStringLiteral("sftp://host/data/Project")),
         {QStringLiteral("/data/Project"), QStringLiteral("/data/Project/inner"), QStringLiteral("/data/Projects")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the full record again, since the call below changes it.
        defaults.set(QLatin1String(kRecentFoldersKey), stored);
        forgetRecentFolder(c.url);
        EXPECT_EQ(visits().keys(), c.left);
        EXPECT_EQ(visits().value(QStringLiteral("/data/Projects")).toDateTime(), at(3)) << "the dates stay";
    }
    // Forgetting writes even when nothing was stored, so that a watcher of the key hears of it.
    defaults.remove(QLatin1String(kRecentFoldersKey));
    QStringList changed;
    // Connected after the key is removed above, so the list holds only what forgetting itself
    // announces.
    QObject::connect(&defaults, &platform::DefaultsStore::valueChanged, &defaults,
                     [&changed](const QString &key) { changed << key; });
    forgetRecentFolder(folder(QStringLiteral("/data/Project")));
    // Asks the store directly, because visits() would show an absent key as an empty map too.
    EXPECT_EQ(defaults.dictionaryValue(QLatin1String(kRecentFoldersKey)), QVariantMap()) << "an empty record is written";
    EXPECT_EQ(changed, QStringList{QLatin1String(kRecentFoldersKey)});
}

TEST_F(RecentFoldersTest, ReadingGivesRecentVisitsThatAreStillFolders)
{
    if (isTemporaryFolderPath(platform::homeFolderPath()))
        GTEST_SKIP() << "the test home lies in a temporary folder, where nothing is recorded";
    // Made in the home folder, since the usual place for temporary folders is one whose visits are
    // left out.
    QTemporaryDir root(platform::homeFolderPath() + QStringLiteral("/visits-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    // The record's keys are canonical paths, so the entries below have to be built on the
    // canonical form of this folder.
    const QString base = platform::canonicalPath(root.path());
    const auto made = [&base](const char *name) {
        const QString path = base + QLatin1Char('/') + QLatin1String(name);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString recent = made("Recent"), older = made("Older"), old = made("Old"), gone = made("Gone"),
                  nowFile = made("NowAFile");
    // Both paths were folders when visited. One now leads nowhere and the other becomes a plain
    // file of the same name.
    ASSERT_TRUE(QDir(gone).removeRecursively());
    ASSERT_TRUE(QDir(nowFile).removeRecursively());
    QFile file(nowFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The ages lie a full day on either side of the 30-day limit, so the time the test itself
    // takes cannot move an entry across it.
    QVariantMap stored{{recent, now.addSecs(-60)},
                       {older, now.addDays(-29)},
                       {old, now.addDays(-31)},
                       {gone, now.addSecs(-30)},
                       {nowFile, now.addSecs(-20)},
                       {QStringLiteral("/tmp/left-over"), now.addSecs(-10)},
                       {base + QStringLiteral("/not-a-date"), QStringLiteral("today")}};
    defaults.set(QLatin1String(kRecentFoldersKey), stored);

    // This reader goes by the record alone: it drops old dates, temporary folders and values that
    // are no date, but keeps paths that are no longer folders.
    QStringList visited;
    for (const RecentFolderVisit &visit : recentFolderVisits(30))
        visited << platform::localPathOrEmpty(visit.url);
    EXPECT_EQ(visited, (QStringList{nowFile, gone, recent, older})) << "newest first, 31 days and /tmp left out";

    // This one also looks at the disk, so of the four visits above only Recent and Older become
    // items. Their last opened date is the stored visit.
    const QList<FileItem> items = recentFolderItems(30);
    ASSERT_EQ(items.size(), 2) << "the folder gone and the folder now a file give none";
    EXPECT_EQ(items[0].url, platform::fileUrl(recent));
    EXPECT_TRUE(items[0].isDirectory);
    EXPECT_EQ(items[0].lastOpenedDate, std::optional(stored.value(recent).toDateTime()));
    EXPECT_EQ(items[1].url, platform::fileUrl(older));
    EXPECT_EQ(visits(), stored) << "reading never changes the record";
}
