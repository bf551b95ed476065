// The recorder over the real activity database of the test's sandbox: ids, disk facts, the
// recent list, undo marks, retries, retention, the change notice and the page locations.

#include "ActivityStoreSupport.h"

#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"
#include "platform/DefaultsStore.h"
#include "platform/DistributedNotices.h"
#include "platform/FileSystemCalls.h"
#include "model/MountTable.h"
#include "platform/Paths.h"
#include "support/ChildTest.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <unistd.h>

using namespace wf;
using namespace wf::test;

namespace {

constexpr char kSharedDataVariable[] = "WF_ACTIVITY_TEST_DATA";
constexpr char kFloorVariable[] = "WF_ACTIVITY_TEST_FLOOR";

ActivityEntry moveOf(const QList<ActivityItem> &items)
{
    ActivityEntry entry;
    entry.date = QDateTime::currentDateTimeUtc();
    entry.kind = ActivityKind::move;
    entry.items = items;
    return entry;
}

ActivityItem named(const QString &name)
{
    ActivityItem item;
    item.name = name;
    item.to = QStringLiteral("/nonexistent-activity-test/") + name;
    return item;
}

/// An item moved out of "/src", failed when `failure` is given.
ActivityItem movedFrom(const QString &name, const std::optional<QString> &failure = std::nullopt)
{
    ActivityItem item = named(name);
    item.from = QStringLiteral("/src/") + name;
    item.failed = failure;
    return item;
}

qint64 nowMicroseconds() { return QDateTime::currentMSecsSinceEpoch() * 1000; }

class ActivityRecorderTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        ActivityLog::clearEntries();
        ActivityLog::setClockForTesting(nullptr);
    }
    void TearDown() override
    {
        ActivityLog::setClockForTesting(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }
    ActivityLog &log() { return ActivityLog::shared(); }
};

TEST_F(ActivityRecorderTest, IdsRiseInOneMicrosecondAndWhenTheClockGoesBack)
{
    const qint64 t = nowMicroseconds() + 3'600'000'000; // an hour ahead of every earlier id
    ActivityLog::setClockForTesting([t] { return t; });
    EXPECT_EQ(ActivityLog::record(moveOf({named("a")})).id, t);
    EXPECT_EQ(ActivityLog::record(moveOf({named("b")})).id, t + 1);
    ActivityLog::setClockForTesting([t] { return t - 60'000'000; });
    EXPECT_EQ(ActivityLog::record(moveOf({named("c")})).id, t + 2);

    // A new process seeds its ids from the file, whatever its clock says.
    ASSERT_EQ(ActivityLog::entries().size(), 3);
    qputenv(kSharedDataVariable, qgetenv("XDG_DATA_HOME"));
    qputenv(kFloorVariable, QByteArray::number(t + 2));
    expectChildTestPasses(QStringLiteral("ActivityRecorderChild.DISABLED_RecordsAboveTheStoredIds"));
    const QList<ActivityEntry> entries = ActivityLog::entries();
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries.at(3).id, t + 3);
    EXPECT_EQ(entries.at(3).items.first().name, QStringLiteral("d"));
    EXPECT_EQ(entries.at(4).id, t + 4);
}

TEST(ActivityRecorderChild, DISABLED_RecordsAboveTheStoredIds)
{
    qputenv("XDG_DATA_HOME", qgetenv(kSharedDataVariable));
    const qint64 floor = qgetenv(kFloorVariable).toLongLong();
    ASSERT_GT(floor, nowMicroseconds());
    // Recorded before the history was read (it opens on the writer thread): its clock's id
    // is taken, and the entry is stored above the file's ids all the same.
    EXPECT_LT(ActivityLog::record(moveOf({named("d")})).id, floor);
    const ActivityLog &log = ActivityLog::shared();
    ASSERT_TRUE(waitUntil([&] { return log.recent().size() == 4 && log.recent().first().id == floor + 1; }, 30000));
    EXPECT_EQ(ActivityLog::record(moveOf({named("e")})).id, floor + 2);
    ActivityLog::shared().store().waitForWrites();
}

TEST_F(ActivityRecorderTest, AnEmptyItemListRecordsNothing)
{
    const qint64 revision = log().revision();
    ActivityLog::log(ActivityKind::move, {});
    EXPECT_EQ(log().revision(), revision);
    EXPECT_TRUE(log().recent().isEmpty());
    EXPECT_TRUE(ActivityLog::entries().isEmpty());
}

TEST_F(ActivityRecorderTest, TheRecentListKeepsTheNewestFifty)
{
    QSignalSpy revisions(&log(), &ActivityLog::revisionChanged);
    QList<qint64> ids;
    for (int i = 0; i < 51; ++i)
        ids.append(ActivityLog::record(moveOf({named(QString::number(i))})).id);
    ASSERT_EQ(log().recent().size(), ActivityLog::kRecentCount);
    EXPECT_EQ(log().recent().first().id, ids.last());
    EXPECT_EQ(log().recent().last().id, ids.at(1)) << "the 51st pushes the oldest out";
    EXPECT_EQ(revisions.size(), 51);
    EXPECT_EQ(ActivityLog::entries().size(), 51) << "the history keeps them all";
}

TEST_F(ActivityRecorderTest, AnUndoMarksTheUndoneEntryEvenPastTheRecentList)
{
    const ActivityEntry old = ActivityLog::record(moveOf({named("old")}));
    for (int i = 0; i < 50; ++i)
        ActivityLog::record(moveOf({named(QString::number(i))}));
    log().store().waitForWrites();
    ASSERT_TRUE(std::none_of(log().recent().cbegin(), log().recent().cend(), [&](const ActivityEntry &e) { return e.id == old.id; }));

    const qint64 revision = log().revision();
    ActivityEntry undo = moveOf({named("old")});
    undo.undoes = old.id;
    const ActivityEntry recorded = ActivityLog::record(undo);
    EXPECT_EQ(log().revision(), revision + 2);
    EXPECT_EQ(log().recent().first().id, recorded.id);
    EXPECT_EQ(log().recent().size(), ActivityLog::kRecentCount);

    log().store().waitForWrites();
    const std::optional<ActivityEntry> marked = log().store().entry(old.id);
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->status, ActivityStatus::undone);
    EXPECT_EQ(marked->undoneBy, recorded.id);
    // sqlite3 sees the same row.
    EXPECT_EQ(sqlite(log().store().path(), QStringLiteral("SELECT status FROM actions WHERE id = %1;").arg(old.id)), QStringLiteral("undone"));
}

TEST_F(ActivityRecorderTest, AnUndoOfAnEntryInTheRecentListMarksItThere)
{
    const ActivityEntry done = ActivityLog::record(moveOf({named("a")}));
    ActivityEntry undo = moveOf({named("a")});
    undo.undoes = done.id;
    const ActivityEntry recorded = ActivityLog::record(undo);
    ASSERT_EQ(log().recent().size(), 2);
    EXPECT_EQ(log().recent().at(1).status, ActivityStatus::undone);
    EXPECT_EQ(log().recent().at(1).undoneBy, recorded.id);
    const QList<ActivityEntry> stored = ActivityLog::entries();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.first().status, ActivityStatus::undone);
}

TEST_F(ActivityRecorderTest, ARetryReplacesTheFailedItemsOfTheStoredEntry)
{
    ActivityEntry entry = moveOf({movedFrom("a", QStringLiteral("No space")), movedFrom("b")});
    entry.status = entry.derivedStatus();
    const ActivityEntry recorded = ActivityLog::record(entry);
    EXPECT_EQ(recorded.status, ActivityStatus::partial);

    const qint64 revision = log().revision();
    const ActivityItem retried = movedFrom("a");
    EXPECT_TRUE(ActivityLog::mergeRetry(recorded.id, {retried}));
    EXPECT_EQ(log().revision(), revision + 1);
    EXPECT_EQ(log().recent().first().status, ActivityStatus::done);
    EXPECT_EQ(ActivityLog::entries().first().items.first().failed, std::nullopt);

    EXPECT_FALSE(ActivityLog::mergeRetry(recorded.id + 12345, {retried}));
}

TEST_F(ActivityRecorderTest, RetriesOfOneEntryEndingTogetherBothCount)
{
    ActivityEntry entry = moveOf({movedFrom("a", QStringLiteral("No space")), movedFrom("b", QStringLiteral("No space"))});
    entry.status = entry.derivedStatus();
    const ActivityEntry recorded = ActivityLog::record(entry);
    ASSERT_EQ(ActivityLog::entries().size(), 1) << "the entry itself is written";

    // The first retry's save stays queued behind a held writer while the second one merges.
    // The writer goes on once both merges returned, or after a second should a merge wait for it.
    ActivityStore &store = log().store();
    store.setWriterHeldForTesting(true);
    std::promise<void> bothMerged;
    std::thread releaser([&store, merged = bothMerged.get_future()] {
        merged.wait_for(std::chrono::seconds(1));
        store.setWriterHeldForTesting(false);
    });
    const ActivityItem retriedFirst = movedFrom("a");
    const ActivityItem retriedSecond = movedFrom("b");
    EXPECT_TRUE(ActivityLog::mergeRetry(recorded.id, {retriedFirst}));
    EXPECT_TRUE(ActivityLog::mergeRetry(recorded.id, {retriedSecond}));
    bothMerged.set_value();
    releaser.join();

    const QList<ActivityEntry> stored = ActivityLog::entries();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().status, ActivityStatus::done) << "neither retry's items were lost";
    EXPECT_EQ(stored.first().items, (QList<ActivityItem>{retriedFirst, retriedSecond}));
    ASSERT_FALSE(log().recent().isEmpty());
    EXPECT_EQ(log().recent().first(), stored.first()) << "the list shows what the history holds";
}

TEST_F(ActivityRecorderTest, FactsAndIdentityComeFromTheDiskForTheFirst2000Items)
{
    TempTree tree;
    tree.file("file.txt", "hello");
    tree.dir("folder");
    ASSERT_EQ(::symlink("file.txt", QFile::encodeName(tree("link")).constData()), 0);
    QList<ActivityItem> items;
    for (int i = 0; i < 2500; ++i) {
        ActivityItem item;
        item.name = QStringLiteral("file.txt");
        item.to = tree(i % 3 == 0 ? "file.txt" : i % 3 == 1 ? "folder" : "link");
        items.append(item);
    }
    const ActivityEntry recorded = ActivityLog::record(moveOf(items));

    struct Oracle {
        const char *name;
        int index;
        bool folder;
    };
    for (const Oracle &o : {Oracle{"file.txt", 0, false}, Oracle{"folder", 1, true}, Oracle{"link", 1997, false}}) {
        SCOPED_TRACE(o.name);
        const ActivityItem &item = recorded.items.at(o.index);
        // stat without -L: the link's own facts.
        const QStringList facts = QString::fromUtf8(run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%i %d %Y %s"),
                                                                                 tree(o.name)}).out).trimmed().split(u' ');
        ASSERT_EQ(facts.size(), 4);
        EXPECT_EQ(item.folder, o.folder);
        EXPECT_EQ(item.fileID, facts[0].toULongLong());
        EXPECT_EQ(item.device, facts[1].toULongLong());
        ASSERT_TRUE(item.modified);
        EXPECT_EQ(qint64(*item.modified), facts[2].toLongLong());
        // A folder's own length is not what it holds: only its actor can size it.
        EXPECT_EQ(item.size, o.folder ? std::nullopt : std::optional(facts[3].toLongLong()));
    }
    for (int i = 2000; i < 2500; ++i) {
        ASSERT_EQ(recorded.items.at(i), items.at(i)) << "item " << i << " is left as it was";
    }

    // A size the caller gave with a date stays; the folder of a missing destination comes from
    // its source.
    ActivityItem gone;
    gone.name = QStringLiteral("gone");
    gone.from = tree("folder");
    gone.to = tree("gone");
    ActivityItem dated;
    dated.name = QStringLiteral("file.txt");
    dated.to = tree("file.txt");
    dated.modified = 12.5;
    dated.size = 99;
    const ActivityEntry second = ActivityLog::record(moveOf({gone, dated}));
    EXPECT_EQ(second.items.at(0).folder, true);
    EXPECT_EQ(second.items.at(0).fileID, std::nullopt);
    EXPECT_EQ(second.items.at(1).size, 99);
    EXPECT_EQ(second.items.at(1).modified, 12.5);
    EXPECT_TRUE(second.items.at(1).fileID);
}

TEST_F(ActivityRecorderTest, RetentionKeepsAYearOnlyForExactly365)
{
    struct Case {
        const char *name;
        std::optional<qint64> setting;
        int days;
    };
    for (const Case &c : {Case{"365", 365, 365}, Case{"364", 364, 30}, Case{"0", 0, 30}, Case{"absent", std::nullopt, 30}}) {
        SCOPED_TRACE(c.name);
        ActivityLog::clearEntries();
        if (c.setting)
            defaults.setInt(QStringLiteral("Wrenfold.settings.activityRetentionDays"), *c.setting);
        else
            defaults.remove(QStringLiteral("Wrenfold.settings.activityRetentionDays"));
        EXPECT_EQ(ActivityLog::retentionDays(), c.days);
        // Entries of 40 and 364 days ago, and one of now.
        for (const int daysAgo : {364, 40, 0}) {
            const QDateTime date = QDateTime::currentDateTimeUtc().addDays(-daysAgo);
            log().store().save(entryAt(date.toMSecsSinceEpoch() * 1000, {named("x")}));
        }
        log().retentionChanged();
        EXPECT_EQ(ActivityLog::entries().size(), c.days == 365 ? 3 : 1);
    }
}

TEST_F(ActivityRecorderTest, ClearingTheHistory)
{
    ActivityLog::record(moveOf({named("a")}));
    log().store().waitForWrites();
    const qint64 revision = log().revision();
    // What a reader woken by the new revision finds on disk.
    std::optional<QByteArray> countWhenRaised;
    // The last rise is the clearing's (an earlier one may still be the recording's).
    const QMetaObject::Connection counting = QObject::connect(&log(), &ActivityLog::revisionChanged, [&] {
        countWhenRaised = test::run(QStringLiteral("sqlite3"), {log().store().path(), QStringLiteral("SELECT count(*) FROM actions;")})
                              .out.trimmed();
    });
    log().clearHistory();
    EXPECT_TRUE(log().recent().isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return log().revision() > revision; }, 20000)) << log().revision() - revision;
    QObject::disconnect(counting);
    EXPECT_EQ(countWhenRaised, QByteArray("0")) << "the revision rose before the deletion was written";
    EXPECT_TRUE(ActivityLog::entries().isEmpty());
}

TEST_F(ActivityRecorderTest, APruneRaisesTheRevisionOnceItIsWritten)
{
    defaults.setInt(QStringLiteral("Wrenfold.settings.activityRetentionDays"), 30);
    for (const int daysAgo : {200, 2}) {
        const QDateTime date = QDateTime::currentDateTimeUtc().addDays(-daysAgo);
        log().store().save(entryAt(date.toMSecsSinceEpoch() * 1000, {named("x")}));
    }
    log().store().waitForWrites();
    const qint64 revision = log().revision();
    std::optional<QByteArray> countWhenRaised;
    const QMetaObject::Connection counting = QObject::connect(&log(), &ActivityLog::revisionChanged, [&] {
        if (!countWhenRaised)
            countWhenRaised = test::run(QStringLiteral("sqlite3"), {log().store().path(), QStringLiteral("SELECT count(*) FROM actions;")})
                                  .out.trimmed();
    });
    log().retentionChanged();
    ASSERT_TRUE(test::waitUntil([&] { return log().revision() > revision; }, 20000)) << "open pages would keep the removed entries";
    QObject::disconnect(counting);
    EXPECT_EQ(countWhenRaised, QByteArray("1"));
}

TEST_F(ActivityRecorderTest, LastUndoneSignalsOnlyAChange)
{
    QSignalSpy changes(&log(), &ActivityLog::lastUndoneChanged);
    const ActivityEntry entry = ActivityLog::record(moveOf({named("a")}));
    log().setLastUndone(entry);
    log().setLastUndone(entry);
    EXPECT_EQ(changes.size(), 1);
    log().setLastUndone(std::nullopt);
    EXPECT_EQ(changes.size(), 2);
}

TEST_F(ActivityRecorderTest, AnIdAnotherProcessTookIsRenumberedInTheRecentList)
{
    const qint64 t = nowMicroseconds() + 7'200'000'000;
    // Another process stored t after this one last read the file.
    ActivityEntry theirs = entryAt(t, {named("theirs")});
    sqlite(log().store().path(), QStringLiteral("INSERT INTO actions(id, time, kind, actor, status, names, data) VALUES(%1, 1,"
                                                "'move', 'user', 'done', '', %2);").arg(t).arg(blobLiteral(*theirs.toJson())));
    ActivityLog::setClockForTesting([t] { return t; });
    const qint64 revision = log().revision();
    const ActivityEntry ours = ActivityLog::record(moveOf({named("ours")}));
    EXPECT_EQ(ours.id, t);
    log().setLastUndone(ours);
    ASSERT_TRUE(waitUntil([&] { return log().recent().first().id == t + 1; }));
    EXPECT_EQ(log().lastUndone()->id, t + 1);
    EXPECT_EQ(log().revision(), revision + 2);
    const QList<ActivityEntry> stored = ActivityLog::entries();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.last().items.first().name, QStringLiteral("ours"));
}

TEST_F(ActivityRecorderTest, ANoticeFromAnotherProcessReloads)
{
    QSignalSpy revisions(&log(), &ActivityLog::revisionChanged);
    // Stored behind the recorder's back, as the other process would.
    log().store().save(entryAt(nowMicroseconds(), {named("theirs")}));
    log().store().waitForWrites();
    EXPECT_TRUE(log().recent().isEmpty());

    platform::DistributedNotices::shared().post(ActivityLog::kChangeNotice, QString::number(QCoreApplication::applicationPid()));
    platform::DistributedNotices::shared().post(ActivityLog::kChangeNotice, QStringLiteral("1"));
    ASSERT_TRUE(waitUntil([&] { return !revisions.isEmpty(); }));
    EXPECT_EQ(log().recent().size(), 1);
    // Our own notice changed nothing: only the foreign one counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(revisions.size(), 1);
}

TEST(ActivityLog, PageLocationsAndTheirFolders)
{
    EXPECT_EQ(ActivityLog::activityURL(), QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Activity")));
    EXPECT_EQ(ActivityLog::activityURL(QUrl::fromLocalFile(QStringLiteral("/home/x/Docs"))),
              QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Activity/home/x/Docs")));
    EXPECT_EQ(ActivityLog::folderPath(QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Activity/home/x/Docs"))), QStringLiteral("/home/x/Docs"));
    EXPECT_EQ(ActivityLog::folderPath(ActivityLog::activityURL()), std::nullopt);
    EXPECT_EQ(ActivityLog::folderPath(QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/ActivityLog/x"))), std::nullopt);
    EXPECT_EQ(ActivityLog::folderPath(ActivityLog::activityURL(QUrl::fromLocalFile(QStringLiteral("/")))), std::nullopt);
}

} // namespace

namespace {

/// Counts the status reads of paths below a folder, and lets every call through.
class CountingCalls : public platform::FileSystemCalls
{
public:
    explicit CountingCalls(QString root)
        : m_root(QFile::encodeName(std::move(root)))
    {
        platform::FileSystemCalls::setShared(this);
    }
    ~CountingCalls() override { platform::FileSystemCalls::setShared(nullptr); }
    std::expected<struct statx, int> statx(const QByteArray &path, int flags, unsigned mask) override
    {
        if (path.startsWith(m_root))
            m_paths.append(path);
        return FileSystemCalls::statx(path, flags, mask);
    }
    QList<QByteArray> m_paths;

private:
    QByteArray m_root;
};

TEST_F(ActivityRecorderTest, ItemsOnMountsThatMayBeRemoteAreNotLookedAt)
{
    TempTree tree;
    const QString root = platform::canonicalPath(tree.path());
    struct Row {
        const char *folder;
        const char *type;
        bool lookedAt;
    };
    const Row rows[] = {{"share", "nfs4", false}, {"sshfs", "fuse.sshfs", false}, {"fuse", "fuse", false}, {"disk", "ext4", true}};
    QByteArray mountInfo = "28 1 254:0 / / rw - ext4 /dev/vda rw\n";
    int id = 40;
    for (const Row &row : rows) {
        ++id;
        tree.file(QString::fromUtf8(row.folder) + QStringLiteral("/f.txt"), "bytes");
        mountInfo += QByteArray::number(id) + " 28 0:" + QByteArray::number(id) + " / " + (root + u'/' + QString::fromUtf8(row.folder)).toUtf8()
                     + " rw - " + row.type + " src rw\n";
    }
    MountTable table(tree.file(QStringLiteral("mountinfo"), mountInfo));
    MountTable::setShared(&table);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.folder);
        const QString folder = root + u'/' + QString::fromUtf8(row.folder);
        CountingCalls calls(folder);
        ActivityItem item;
        item.name = QStringLiteral("f.txt");
        item.from = folder + QStringLiteral("/gone.txt");
        item.to = folder + QStringLiteral("/f.txt");
        item.size = 7;
        const ActivityEntry recorded = ActivityLog::record(moveOf({item}));
        EXPECT_EQ(calls.m_paths.isEmpty(), !row.lookedAt);
        if (row.lookedAt) {
            EXPECT_EQ(recorded.items.first().size, 5);
            EXPECT_TRUE(recorded.items.first().fileID);
        } else {
            EXPECT_EQ(recorded.items.first(), item) << "the caller's fields stay as they were";
        }
    }
    MountTable::setShared(nullptr);
}

} // namespace
