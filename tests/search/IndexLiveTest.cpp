// Keeping the file-name index current: changes in watched folders (and, as root, on whole
// disks), changes elsewhere found by the sweep, the catch-up after the app was away, a lost
// event, the watch set following the recent folders, a dead share never touched, compaction
// and the sample check.

#include "search/IndexStore.h"

#include "FindFacts.h"
#include "model/MountTable.h"
#include "platform/DefaultsStore.h"
#include "platform/FileSystemCalls.h"
#include "platform/FolderEventSource.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "platform/VolumeIdentity.h"
#include "search/IndexCrawler.h"
#include "model/RecentFolders.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>

#include <mutex>
#include <thread>

using namespace wf;
using namespace wf::test;
using namespace std::chrono_literals;
using State = IndexStore::State;

namespace {

void touchFile(const QString &path, const QByteArray &contents = {})
{
    QDir().mkpath(platform::deletingLastPathComponent(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(contents);
}

void setTime(const QString &path, qint64 seconds)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

qint64 timeOf(const QString &path)
{
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mtim.tv_sec;
}

class IndexLiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        // The tree may lie under /tmp (a checkout there), which recent folders leave out.
        setTemporaryFolderPathsForTesting(QStringList());
        root = makeTree(QStringLiteral("root"));
        file = tree(QStringLiteral("names.wfindex"));
    }
    void TearDown() override
    {
        store.reset();
        setTemporaryFolderPathsForTesting(std::nullopt);
        platform::DefaultsStore::setShared(nullptr);
        platform::FileSystemCalls::setShared(nullptr);
        MountTable::setShared(nullptr);
    }

    /// A small tree of folders and files, and a hidden folder.
    QString makeTree(const QString &name)
    {
        for (const char *path : {"a/one.txt", "a/two.txt", "b/c/three.txt", "u/1/2/3/4/5/deep.txt", "keep/k.txt", ".hidden/h.txt"})
            touchFile(tree(name + u'/' + QString::fromUtf8(path)), "x");
        // Made a minute ago, as far as the folders' dates tell: folders changed in the last
        // seconds are listed again until they settle, which is not what these tests look at.
        const QString folder = platform::canonicalPath(tree(name));
        run(QStringLiteral("find"), {folder, QStringLiteral("-type"), QStringLiteral("d"), QStringLiteral("-exec"), QStringLiteral("touch"),
                                     QStringLiteral("-m"), QStringLiteral("-d"), QStringLiteral("@%1").arg(QDateTime::currentSecsSinceEpoch() - 60),
                                     QStringLiteral("{}"), QStringLiteral("+")});
        return folder;
    }

    IndexStore::Options options()
    {
        IndexStore::Options o;
        o.time = time;
        o.crawl = [this](const IndexScope &scope) {
            if (holdWalks) {
                std::unique_lock guard(lock);
                released.wait(guard, [this] { return !holdWalks; });
            }
            return IndexCrawler::walk(scope, 2, {}, 0.4, {});
        };
        o.wholeDisks = wholeDisks;
        o.alwaysWalkBelow = alwaysWalkBelow;
        return o;
    }

    /// A store of the root, started and caught up.
    void startStore()
    {
        statuses.clear();
        store = std::make_unique<IndexStore>(IndexScope{{root}, false}, file,
                                             [this](State state, qint64 count) { statuses.append({state, count}); }, options());
        finish(store->start());
        ASSERT_TRUE(waitUntil([&] { return store->status().state == State::ready; }, 30000));
        ASSERT_TRUE(waitUntil([&] { return store->sweepsEnded() > 0; }, 30000));
    }

    /// Waits for what a source saw to reach the store, then lets the batch's second pass.
    void applyBatch(int minimumChanges = 1)
    {
        // A source whose queue overflowed (the whole-disk one hears every program on the file
        // system: a tree of thousands removed elsewhere fills it) lost the events and hands
        // what they said to a sweep instead; the checks that follow wait for its result.
        const int sweeps = store->sweepsEnded();
        ASSERT_TRUE(waitUntil([&] { return store->changesWaiting() >= minimumChanges || store->sweepsEnded() > sweeps; }, 5000))
            << "no change arrived";
        if (store->changesWaiting() < minimumChanges)
            return;
        // Events of one change can come in several reads: give them a moment to gather.
        waitUntil([] { return false; }, 100);
        const int before = store->batchesApplied();
        time->advanceBy(1s);
        ASSERT_GT(store->batchesApplied(), before);
    }

    /// Runs a sweep (the periodic one when `period` is set) to its end.
    void sweep(bool period = false)
    {
        const int before = store->sweepsEnded();
        if (period)
            time->advanceBy(10min);
        else
            store->sweepNow();
        ASSERT_TRUE(waitUntil([&] { return store->sweepsEnded() > before; }, 30000));
    }

    /// Applies every batch that still comes until `done` holds: on a busy machine the events
    /// of one change can arrive well after its first ones. The clock moves a batch's delay
    /// whenever changes wait. False when `done` never held.
    bool applyBatchesUntil(const std::function<bool()> &done)
    {
        return waitUntil([&] {
            if (done())
                return true;
            if (store->changesWaiting() > 0)
                time->advanceBy(1s);
            return done();
        }, 20000);
    }
    bool indexIsAsFind() { return indexFacts(*store->snapshot()) == findFacts(platform::nativePath(root).value(), false); }

    void expectIndexAsFind()
    {
        expectSameFacts(indexFacts(*store->snapshot()), findFacts(platform::nativePath(root).value(), false));
    }

    std::set<std::pair<QByteArray, char>> indexed() const { return kinds(indexFacts(*store->snapshot())); }
    bool holds(const QString &path) const { return store->snapshot()->row(path).has_value(); }

    platform::MemoryDefaultsStore defaults;
    TempTree tree;
    QString root;
    QString file;
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>(1000s);
    std::unique_ptr<IndexStore> store;
    QList<IndexStore::Status> statuses;
    bool wholeDisks = false;
    qint64 alwaysWalkBelow = 0;
    bool holdWalks = false;
    std::mutex lock;
    std::condition_variable released;
};

struct Step {
    const char *name;
    std::function<void(const TempTree &tree, const QString &root)> change;
};

const Step kChanges[] = {
    {"a new file", [](const TempTree &, const QString &root) { touchFile(root + QStringLiteral("/new.txt")); }},
    {"a rename",
     [](const TempTree &, const QString &root) {
         ASSERT_TRUE(QFile::rename(root + QStringLiteral("/a/one.txt"), root + QStringLiteral("/a/uno.txt")));
     }},
    {"a delete", [](const TempTree &, const QString &root) { ASSERT_TRUE(QFile::remove(root + QStringLiteral("/a/two.txt"))); }},
    {"mkdir -p with files",
     [](const TempTree &, const QString &root) {
         ASSERT_EQ(run(QStringLiteral("mkdir"), {QStringLiteral("-p"), root + QStringLiteral("/m/n/o")}).exitCode, 0);
         touchFile(root + QStringLiteral("/m/n/o/p.txt"));
         touchFile(root + QStringLiteral("/m/q.txt"));
     }},
    {"rm -r of a folder",
     [](const TempTree &, const QString &root) {
         ASSERT_EQ(run(QStringLiteral("rm"), {QStringLiteral("-r"), root + QStringLiteral("/b")}).exitCode, 0);
     }},
    {"a folder replaced by a file",
     [](const TempTree &, const QString &root) {
         ASSERT_EQ(run(QStringLiteral("rm"), {QStringLiteral("-r"), root + QStringLiteral("/keep")}).exitCode, 0);
         touchFile(root + QStringLiteral("/keep"), "now a file");
     }},
    {"a decomposed name beside its composed twin",
     [](const TempTree &, const QString &root) {
         touchFile(root + QStringLiteral("/caf\u00e9"));
         touchFile(root + QStringLiteral("/cafe\u0301"));
     }},
};

} // namespace

TEST_F(IndexLiveTest, ChangesInAWatchedFolderAreSearchableAfterTheBatch)
{
    for (const bool disks : {false, true}) {
        SCOPED_TRACE(disks ? "whole disks" : "watched folders");
        wholeDisks = disks;
        QFile::remove(file);
        if (disks)
            root = makeTree(QStringLiteral("root-disks"));
        startStore();
        if (disks && store->liveSource() != IndexStore::LiveSource::wholeDisks) {
            std::printf("fanotify is refused here: the whole-disk source is not tried\n");
            continue;
        }
        if (!disks) {
            ASSERT_EQ(store->liveSource(), IndexStore::LiveSource::watchedFolders);
        }
        for (const Step &step : kChanges) {
            SCOPED_TRACE(step.name);
            // The changes land in folders the watched-folder source watches: the root, and the
            // folders listed as recently visited.
            defaults.set(QLatin1StringView(kRecentFoldersKey),
                         QVariantMap{{root + QStringLiteral("/a"), QDateTime::currentDateTimeUtc()},
                                     {root + QStringLiteral("/m"), QDateTime::currentDateTimeUtc()},
                                     {root + QStringLiteral("/m/n/o"), QDateTime::currentDateTimeUtc()}});
            time->advanceBy(2s);
            step.change(tree, root);
            applyBatch();
            if (QString(step.name) == u"mkdir -p with files") {
                // The files of the new folders were made after the first batch listed them.
                time->advanceBy(2s);
            }
            applyBatchesUntil([&] { return indexIsAsFind(); });
            expectIndexAsFind();
        }
        EXPECT_TRUE(holds(root + QStringLiteral("/caf\u00e9")));
        EXPECT_TRUE(holds(root + QStringLiteral("/cafe\u0301")));
        EXPECT_NE(*store->snapshot()->row(root + QStringLiteral("/caf\u00e9")), *store->snapshot()->row(root + QStringLiteral("/cafe\u0301")))
            << "two files, two rows";
        if (disks) {
            // A file's own date changes no folder: only a whole-disk source hears it.
            const QString one = root + QStringLiteral("/a/uno.txt");
            ASSERT_EQ(run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2020-02-02 02:02"), one}).exitCode, 0);
            // The source hears the whole file system, so changes of other programs may be
            // waiting already: the batch that carries this one can be a later one.
            const auto storedTime = [&] { return qint64(store->snapshot()->modified[*store->snapshot()->row(one)]); };
            applyBatch();
            applyBatchesUntil([&] { return storedTime() == timeOf(one); });
            EXPECT_EQ(storedTime(), timeOf(one));
        }
        store.reset();
    }
}

TEST_F(IndexLiveTest, ABatchListsEachFolderOnce)
{
    startStore();
    const int before = store->foldersListed();
    store->deliverChanges({{root + QStringLiteral("/b/"), 0}, {root + QStringLiteral("/b"), IndexStore::mustScan},
                           {root + QStringLiteral("/b/c"), 0}, {root + QStringLiteral("/b"), 0}});
    time->advanceBy(1s);
    EXPECT_EQ(store->foldersListed() - before, 2) << "b, and c below it, once each";
}

TEST_F(IndexLiveTest, ChangesElsewhereWaitForTheSweep)
{
    startStore();
    const QString deep = root + QStringLiteral("/u/1/2/3/4/5");
    touchFile(deep + QStringLiteral("/later.txt"));
    waitUntil([] { return false; }, 200);
    time->advanceBy(9min);
    EXPECT_FALSE(holds(deep + QStringLiteral("/later.txt"))) << "nothing watches there";
    const int before = store->sweepsEnded();
    time->advanceBy(1min);
    ASSERT_TRUE(waitUntil([&] { return store->sweepsEnded() > before; }, 30000));
    EXPECT_TRUE(holds(deep + QStringLiteral("/later.txt"))) << "the sweep every 10 minutes finds it";
    expectIndexAsFind();

    // A second change within the same whole second as the one a sweep just listed leaves the
    // folder's date as it was; the next sweep lists the folder again all the same.
    touchFile(deep + QStringLiteral("/first.txt"));
    const qint64 second = timeOf(deep);
    sweep();
    ASSERT_TRUE(holds(deep + QStringLiteral("/first.txt")));
    touchFile(deep + QStringLiteral("/second.txt"));
    setTime(deep, second);
    sweep(true);
    EXPECT_TRUE(holds(deep + QStringLiteral("/second.txt")));
}

TEST_F(IndexLiveTest, TheCatchUpFindsWhatChangedWhileTheAppWasAway)
{
    startStore();
    store->stop();
    store.reset();
    ASSERT_TRUE(QFile::exists(file));
    // Changed with the app stopped: a move, a removed tree, new trees, a folder replaced by a file.
    ASSERT_TRUE(QFile::rename(root + QStringLiteral("/b/c"), root + QStringLiteral("/u/c-moved")));
    ASSERT_EQ(run(QStringLiteral("rm"), {QStringLiteral("-r"), root + QStringLiteral("/a")}).exitCode, 0);
    touchFile(tree(QStringLiteral("root/new/tree/leaf.txt")));
    touchFile(tree(QStringLiteral("root/u/1/2/3/4/5/deeper/x.txt")));
    ASSERT_EQ(run(QStringLiteral("rm"), {QStringLiteral("-r"), root + QStringLiteral("/keep")}).exitCode, 0);
    touchFile(root + QStringLiteral("/keep"));

    startStore();
    EXPECT_EQ(statuses.first().state, State::catchingUp);
    EXPECT_EQ(statuses.last().state, State::ready);
    EXPECT_EQ(store->crawlsStarted(), 0) << "caught up, not walked";
    expectIndexAsFind();
    EXPECT_EQ(kinds(indexFacts(*store->snapshot())), kinds(findFacts(platform::nativePath(root).value(), false)));
}

TEST_F(IndexLiveTest, ALostEventListsTheWatchedFoldersAndSweeps)
{
    startStore();
    const QString deep = root + QStringLiteral("/u/1/2/3/4/5");
    touchFile(deep + QStringLiteral("/unseen.txt"));
    waitUntil([] { return false; }, 200);
    const int sweeps = store->sweepsEnded();
    inotify_event overflow {};
    overflow.wd = -1;
    overflow.mask = IN_Q_OVERFLOW;
    platform::FolderEventSource::shared().deliverForTesting(QByteArrayView(reinterpret_cast<const char *>(&overflow), sizeof overflow));
    ASSERT_TRUE(waitUntil([&] { return store->sweepsEnded() > sweeps; }, 30000)) << "an overflow sweeps at once";
    EXPECT_TRUE(holds(deep + QStringLiteral("/unseen.txt")));
    ASSERT_TRUE(waitUntil([&] { return store->changesWaiting() >= 1; })) << "and lists the watched folders";
}

TEST_F(IndexLiveTest, TheWatchSetFollowsTheRecentFolders)
{
    startStore();
    const QString folder = root + QStringLiteral("/u/1/2");
    touchFile(folder + QStringLiteral("/made-before.txt"));
    const int watches = platform::FolderEventSource::shared().kernelWatchCount();
    defaults.set(QLatin1StringView(kRecentFoldersKey), QVariantMap{{folder, QDateTime::currentDateTimeUtc()}});
    ASSERT_TRUE(waitUntil([&] { return store->watchedFolders().contains(folder); }));
    EXPECT_EQ(platform::FolderEventSource::shared().kernelWatchCount(), watches + 1);
    applyBatch();
    EXPECT_TRUE(holds(folder + QStringLiteral("/made-before.txt"))) << "a folder watched from now on is listed at once";

    defaults.set(QLatin1StringView(kRecentFoldersKey), QVariantMap{});
    ASSERT_TRUE(waitUntil([&] { return !store->watchedFolders().contains(folder); }));
    EXPECT_EQ(platform::FolderEventSource::shared().kernelWatchCount(), watches) << "the kernel's watch is released";
}

namespace {

/// Blocks every status read below `slow` for 3 s and notes it.
class SlowShare : public platform::FileSystemCalls
{
public:
    explicit SlowShare(QByteArray slow) : m_slow(std::move(slow)) { }
    std::expected<struct statx, int> statx(const QByteArray &path, int flags, unsigned mask) override
    {
        if (path == m_slow || path.startsWith(m_slow + '/')) {
            {
                std::lock_guard guard(m_lock);
                m_touched.append(path);
            }
            std::this_thread::sleep_for(3s);
        }
        return platform::FileSystemCalls::statx(path, flags, mask);
    }
    QList<QByteArray> touched()
    {
        std::lock_guard guard(m_lock);
        return m_touched;
    }

private:
    QByteArray m_slow;
    std::mutex m_lock;
    QList<QByteArray> m_touched;
};

} // namespace

TEST_F(IndexLiveTest, ADeadShareIsNeverTouched)
{
    touchFile(tree(QStringLiteral("root/nas/sub/report.txt")));
    startStore();
    const QString mountinfo = tree.file(QStringLiteral("mountinfo"),
        QStringLiteral("1 0 254:0 / / rw - ext4 /dev/vda rw\n"
                       "40 1 0:60 / %1 rw - nfs4 nas:/export rw\n").arg(root + QStringLiteral("/nas")).toUtf8());
    MountTable table(mountinfo);
    MountTable::setShared(&table);
    SlowShare share(platform::nativePath(root + QStringLiteral("/nas")).value());
    platform::FileSystemCalls::setShared(&share);

    store->deliverChanges({{root + QStringLiteral("/nas"), IndexStore::mustScan}, {root + QStringLiteral("/nas/sub"), 0}});
    time->advanceBy(1s);
    sweep();
    EXPECT_TRUE(share.touched().isEmpty()) << share.touched().join(' ').constData();
}

TEST_F(IndexLiveTest, TombstonesAreCompactedPastAQuarter)
{
    // Tombstones beyond 10,000 and a quarter of all rows make the next batch compact.
    struct Case {
        const char *name;
        int liveFiles;
        bool compacts;
    };
    const Case cases[] = {{"10,001 removed of 40,000", 29'998, true}, {"10,001 removed of 40,004", 30'002, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree many;
        const QString folder = platform::canonicalPath(many.dir(QStringLiteral("many")));
        for (int i = 0; i < c.liveFiles; ++i)
            QFile(folder + QStringLiteral("/f%1").arg(i)).open(QIODevice::WriteOnly);
        FileIndex index = IndexCrawler::walk(IndexScope{{folder}, false}, 2, {}, 0.4, {});
        for (int i = 0; i < 10'001; ++i) {
            const FileIndex::Row gone = index.append("gone-" + QByteArray::number(i), index.roots.first(), 0, 0, 0);
            index.link(gone, index.roots.first());
            index.remove(gone);
        }
        ASSERT_EQ(index.count(), c.liveFiles + 1 + 10'001u);
        FileIndexFile::Metadata metadata;
        metadata.scope = IndexScope{{folder}, false};
        metadata.savedAt = QDateTime::currentDateTimeUtc();
        metadata.walkedAt = metadata.savedAt;
        metadata.eventIDs.insert(QStringLiteral("host"), 1);
        metadata.fold = FileIndexFile::currentFoldVersion();
        if (const std::optional<QString> identity = platform::volumeIdentity(folder))
            metadata.volumeLogs.insert(folder, *identity);
        ASSERT_TRUE(FileIndexFile::write(index, metadata, file));
        root = folder;
        startStore(); // the catch-up lists the root, whose row has no date of its own
        EXPECT_EQ(store->snapshot()->removedCount, c.compacts ? 0 : 10'001);
        store.reset();
    }
}

TEST_F(IndexLiveTest, TheSampleCheckTrustsWhatJustChanged)
{
    startStore();
    const int crawls = store->crawlsStarted();
    // A folder whose date differs from its row: 5 s ago it may still be settling; 11 s ago the
    // index missed it, and the index is walked again.
    const QString folder = root + QStringLiteral("/u/1");
    setTime(folder, QDateTime::currentSecsSinceEpoch() - 5);
    finish(store->checkSampleForTesting());
    EXPECT_EQ(store->crawlsStarted(), crawls);
    setTime(folder, QDateTime::currentSecsSinceEpoch() - 11);
    finish(store->checkSampleForTesting());
    EXPECT_EQ(store->crawlsStarted(), crawls + 1);
}

TEST_F(IndexLiveTest, TheCatchUpWaitsForARefreshWalk)
{
    startStore();
    store->stop();
    store.reset();
    alwaysWalkBelow = 1'000'000; // the next start walks as well
    holdWalks = true;
    statuses.clear();
    store = std::make_unique<IndexStore>(IndexScope{{root}, false}, file,
                                         [this](State state, qint64 count) { statuses.append({state, count}); }, options());
    auto starting = store->start();
    ASSERT_TRUE(waitUntil([&] { return store->sweepsEnded() > 0; }, 30000)) << "the catch-up sweep ended";
    EXPECT_EQ(store->status().state, State::catchingUp) << "while the walk runs, still catching up";
    {
        std::lock_guard guard(lock);
        holdWalks = false;
    }
    released.notify_all();
    finish(std::move(starting));
    EXPECT_EQ(store->status().state, State::ready);
}

TEST_F(IndexLiveTest, WholeDisksLeaveOutWhatTheIndexDoesNotHold)
{
    wholeDisks = true;
    startStore();
    if (store->liveSource() != IndexStore::LiveSource::wholeDisks)
        GTEST_SKIP() << "fanotify is refused here";
    const int listed = store->foldersListed();
    touchFile(root + QStringLiteral("/.hidden/more.txt")); // a hidden folder, not walked
    touchFile(tree(QStringLiteral("outside/x.txt")));       // beside the root, on its file system
    waitUntil([] { return false; }, 500);
    time->advanceBy(1s);
    EXPECT_EQ(store->foldersListed(), listed);
    touchFile(root + QStringLiteral("/a/seen.txt"));
    applyBatch();
    EXPECT_TRUE(applyBatchesUntil([&] { return holds(root + QStringLiteral("/a/seen.txt")); }));
}

TEST_F(IndexLiveTest, ANewFolderIsListedAgainUntilItSettles)
{
    startStore();
    // A copy into a watched folder lands in a new folder that nothing watches.
    touchFile(root + QStringLiteral("/copy/first.txt"));
    applyBatch();
    ASSERT_TRUE(holds(root + QStringLiteral("/copy/first.txt")));
    touchFile(root + QStringLiteral("/copy/later.txt"));
    time->advanceBy(1s);
    EXPECT_TRUE(holds(root + QStringLiteral("/copy/later.txt"))) << "the next batch lists the folder being written again";

    setTime(root + QStringLiteral("/copy"), QDateTime::currentSecsSinceEpoch() - 60); // settled
    time->advanceBy(1s);
    const int listed = store->foldersListed();
    time->advanceBy(5s);
    EXPECT_EQ(store->foldersListed(), listed) << "a settled folder is not listed again";
}
