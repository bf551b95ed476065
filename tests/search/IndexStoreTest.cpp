// The owner of the file-name index: a first launch, starts from a saved file (kept, refreshed or
// built anew), scope changes, the timing of saves on a manual clock, a stop during a walk, a
// full disk and a stop called from another thread.

#include "search/IndexStore.h"

#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "search/IndexCrawler.h"
#include "search/IndexSearch.h"
#include "support/ChildTest.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace wf;
using namespace wf::test;
using namespace std::chrono_literals;
using State = IndexStore::State;
using Status = IndexStore::Status;

namespace {

/// The wall clock of a test, in whole seconds: the folders' dates are real, and the sweeps
/// compare them with it.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), QTimeZone::utc());

/// A walk the test lets finish when it likes.
class HeldWalks
{
public:
    void hold()
    {
        std::lock_guard guard(m_lock);
        m_held = true;
    }
    void release()
    {
        {
            std::lock_guard guard(m_lock);
            m_held = false;
        }
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock guard(m_lock);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(guard, [this] { return !m_held; });
        --m_waiting;
    }
    bool someoneWaits()
    {
        std::lock_guard guard(m_lock);
        return m_waiting > 0;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false;
    int m_waiting = 0;
};

class IndexStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A home of about 3,000 entries: 30 folders of 99 files.
        for (int i = 0; i < 30; ++i) {
            const QString folder = tree.dir(QStringLiteral("home/d%1").arg(i));
            for (int k = 0; k < 99; ++k)
                QFile(folder + QStringLiteral("/f%1.txt").arg(k)).open(QIODevice::WriteOnly);
        }
        home = platform::canonicalPath(tree(QStringLiteral("home")));
        other = platform::canonicalPath(tree.dir(QStringLiteral("other")));
        tree.file(QStringLiteral("other/elsewhere.txt"));
        file = tree(QStringLiteral("cache/SearchIndex/names.wfindex"));
    }

    IndexStore::Options options()
    {
        IndexStore::Options o;
        o.time = time;
        o.crawl = [this](const IndexScope &scope) {
            if (holdWalks)
                held.wait();
            return IndexCrawler::walk(scope, 2, {}, 0.4, {});
        };
        o.wallClock = [this] { return wallNow; };
        o.volumeIdentity = [this](const QString &root) -> std::optional<QString> {
            if (identities.contains(root))
                return identities.value(root);
            return std::nullopt;
        };
        o.alwaysWalkBelow = alwaysWalkBelow;
        o.wholeDisks = wholeDisks;
        o.largeIndexRows = largeIndexRows;
        return o;
    }

    std::unique_ptr<IndexStore> makeStore(const IndexScope &scope)
    {
        statuses.clear();
        return std::make_unique<IndexStore>(scope, file,
                                            [this](State state, qint64 count) { statuses.append({state, count}); }, options());
    }

    /// Writes the file a store of `scope` would have saved, walked `age` seconds ago.
    FileIndex writeFile(const IndexScope &scope, qint64 age, const std::function<void(FileIndexFile::Metadata &)> &change = {})
    {
        const FileIndex index = IndexCrawler::walk(scope, 2, {}, 0.4, {});
        FileIndexFile::Metadata metadata;
        metadata.scope = scope;
        metadata.savedAt = wallNow;
        metadata.eventIDs.insert(QStringLiteral("host"), 7);
        for (const QString &root : scope.roots) {
            if (identities.contains(root))
                metadata.volumeLogs.insert(root, identities.value(root));
        }
        metadata.walkedAt = wallNow.addSecs(-age);
        metadata.fold = FileIndexFile::currentFoldVersion();
        if (change)
            change(metadata);
        EXPECT_TRUE(FileIndexFile::write(index, metadata, file));
        return index;
    }

    static qint64 live(const FileIndex &index) { return qint64(index.count()) - index.removedCount; }

    TempTree tree;
    QString home;
    QString other;
    QString file;
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>(1000s);
    QDateTime wallNow = kNow;
    QMap<QString, QString> identities;
    qint64 alwaysWalkBelow = 3000;
    qint64 largeIndexRows = 5000;
    bool holdWalks = false;
    bool wholeDisks = false; ///< the watched folders unless a test asks for fanotify
    HeldWalks held;
    QList<Status> statuses;
};

} // namespace

TEST_F(IndexStoreTest, AFirstLaunchWalksAndSaves)
{
    const auto store = makeStore(IndexScope{{home}, false});
    finish(store->start());
    ASSERT_TRUE(waitUntil([&] { return store->status().state == State::ready; })) << "once the first sweep ends";
    const qint64 walked = live(IndexCrawler::walk(IndexScope{{home}, false}, 2, {}, 0.4, {}));
    ASSERT_GT(walked, 3000);
    EXPECT_EQ(statuses, (QList<Status>{{State::building, 0}, {State::catchingUp, walked}, {State::ready, walked}}));
    EXPECT_EQ(store->crawlsStarted(), 1);
    const auto saved = FileIndexFile::read(file);
    ASSERT_TRUE(saved) << "the build is saved at once";
    EXPECT_EQ(live(saved->index), walked);
    EXPECT_EQ(saved->metadata.walkedAt, kNow);
    EXPECT_EQ(saved->metadata.fold, FileIndexFile::currentFoldVersion());
    EXPECT_EQ(store->snapshot()->count(), saved->index.count());
}

TEST_F(IndexStoreTest, ASavedIndexIsKeptOrRefreshed)
{
    const IndexScope scope{{home}, false};
    const qint64 rows = qint64(IndexCrawler::walk(scope, 2, {}, 0.4, {}).count());
    struct Case {
        const char *name;
        qint64 alwaysWalkBelow;
        qint64 age;
        bool walks;
    };
    const Case cases[] = {
        {"as many rows as the threshold, walked within the day", rows, 3600, false},
        {"one row fewer than the threshold", rows + 1, 3600, true},
        {"walked 86,401 s ago", rows, 86'401, true},
        {"walked 86,399 s ago", rows, 86'399, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        alwaysWalkBelow = c.alwaysWalkBelow;
        const FileIndex saved = writeFile(scope, c.age);
        const auto store = makeStore(scope);
        finish(store->start());
        EXPECT_EQ(store->crawlsStarted(), c.walks ? 1 : 0);
        EXPECT_EQ(statuses.first(), (Status{State::catchingUp, live(saved)})) << "usable at once, from the file";
        EXPECT_TRUE(waitUntil([&] { return store->status().state == State::ready; }));
        EXPECT_EQ(store->walksUnderWay(), 0);
        EXPECT_EQ(FileIndexFile::read(file)->metadata.walkedAt, c.walks ? kNow : kNow.addSecs(-c.age));
    }
}

TEST_F(IndexStoreTest, UnusableFilesAreBuiltAnew)
{
    const IndexScope scope{{home}, false};
    identities.insert(home, QStringLiteral("0A1B2C3D-0000-4000-8000-000000000001"));
    const auto bytes = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    const auto store = [&](const QByteArray &content) {
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
    };
    struct Case {
        const char *name;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"missing", [&] { QFile::remove(file); }},
        {"truncated", [&] { store(bytes().left(100)); }},
        {"a checksum off", [&] { QByteArray b = bytes(); b.back() = char(b.back() ^ 1); store(b); }},
        {"version 3", [&] { QByteArray b = bytes(); b[8] = 3; store(b); }},
        {"no fold's version", [&] { writeFile(scope, 60, [](auto &m) { m.fold.reset(); }); }},
        {"another fold's version", [&] { writeFile(scope, 60, [](auto &m) { m.fold = 1; }); }},
        {"the other everything switch", [&] { writeFile(scope, 60, [](auto &m) { m.scope.includesEverything = true; }); }},
        {"another volume at the root", [&] { writeFile(scope, 60, [&](auto &m) { m.volumeLogs[home] = QStringLiteral("another"); }); }},
        {"a volume identity that is gone", [&] { writeFile(scope, 60, [&](auto &m) { m.volumeLogs.remove(home); }); }},
        {"no change counter", [&] { writeFile(scope, 60, [](auto &m) { m.eventIDs.clear(); }); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        alwaysWalkBelow = 0; // a usable file would not be walked
        writeFile(scope, 60);
        c.spoil();
        const auto made = makeStore(scope);
        finish(made->start());
        ASSERT_FALSE(statuses.isEmpty());
        EXPECT_EQ(statuses.first().state, State::building);
        EXPECT_EQ(made->crawlsStarted(), 1);
        EXPECT_TRUE(waitUntil([&] { return made->status().state == State::ready; }));
        EXPECT_TRUE(FileIndexFile::read(file)) << "after the build the file reads";
    }
    // The same file untouched is caught up, not built.
    writeFile(scope, 60);
    const auto kept = makeStore(scope);
    finish(kept->start());
    EXPECT_EQ(kept->crawlsStarted(), 0);
}

TEST_F(IndexStoreTest, ScopeChanges)
{
    const QString inner = home + QStringLiteral("/d3");
    struct Case {
        const char *name;
        IndexScope from;
        IndexScope to;
        bool stopped;
        int crawls;             ///< after the change
        bool rebuilt;
        QStringList indexedRoots; ///< the root rows afterwards
    };
    const Case cases[] = {
        {"roots only", {{home, other}, false}, {{other, tree.dir(QStringLiteral("third"))}, false}, false, 1, false,
         {other, platform::canonicalPath(tree(QStringLiteral("third")))}},
        {"a new root inside a root", {{home}, false}, {{home, inner}, false}, false, 0, false, {home}},
        {"the switch", {{home}, false}, {{home}, true}, false, 1, true, {home}},
        {"equal", {{home, other}, false}, {{home, other}, false}, false, 0, false, {home, other}},
        {"the same roots in another order", {{home, other}, false}, {{other, home}, false}, false, 0, false, {home, other}},
        {"while stopped", {{home}, false}, {{other}, false}, true, 0, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        const auto store = makeStore(c.from);
        if (!c.stopped) {
            finish(store->start());
            ASSERT_TRUE(waitUntil([&] { return store->status().state == State::ready; })) << "caught up";
        }
        const int crawlsBefore = store->crawlsStarted();
        const qsizetype reportsBefore = statuses.size();
        finish(store->setScope(c.to));
        EXPECT_EQ(store->scope(), c.to);
        EXPECT_EQ(store->crawlsStarted() - crawlsBefore, c.crawls);
        EXPECT_EQ(statuses.mid(reportsBefore).contains(Status{State::building, statuses.value(reportsBefore - 1).count}), c.rebuilt);
        const std::shared_ptr<const FileIndex> index = store->snapshot();
        QStringList roots;
        if (index) {
            for (const FileIndex::Row row : index->roots)
                roots << index->name(row);
            EXPECT_EQ(index->removedCount, 0) << "compacted";
        }
        roots.sort();
        QStringList expected = c.indexedRoots;
        expected.sort();
        EXPECT_EQ(roots, expected);
        if (QString(c.name) == u"the same roots in another order") {
            EXPECT_GT(statuses.size(), reportsBefore) << "a change, noted";
        }
        if (QString(c.name) == u"equal") {
            EXPECT_EQ(statuses.size(), reportsBefore) << "nothing at all";
        }
    }
}

TEST_F(IndexStoreTest, SavesWaitAndGather)
{
    const IndexScope scope{{home}, false};
    alwaysWalkBelow = 0;
    writeFile(scope, 60);
    const auto store = makeStore(scope);
    finish(store->start());
    ASSERT_EQ(store->savesTried(), 0) << "a file caught up is not saved again";

    // The first change after the start is saved 2 s later; ten changes make one save.
    for (int i = 0; i < 10; ++i)
        store->noteChange();
    time->advanceBy(1999ms);
    EXPECT_EQ(store->savesTried(), 0);
    time->advanceBy(1ms);
    EXPECT_EQ(store->savesTried(), 1);
    time->advanceBy(60s);
    EXPECT_EQ(store->savesTried(), 1);

    // Then a change waits for the rest of 30 s after the last save, at least 2 s.
    store->noteChange();
    time->advanceBy(1999ms);
    EXPECT_EQ(store->savesTried(), 1) << "60 s after the last save: 2 s";
    time->advanceBy(1ms);
    EXPECT_EQ(store->savesTried(), 2);
    time->advanceBy(10s);
    store->noteChange();
    time->advanceBy(19'999ms);
    EXPECT_EQ(store->savesTried(), 2);
    time->advanceBy(1ms);
    EXPECT_EQ(store->savesTried(), 3) << "10 s after the last save: the other 20 s";

    // Above the large-index mark the interval is 600 s.
    largeIndexRows = 100;
    const auto large = makeStore(scope);
    finish(large->start());
    large->noteChange();
    time->advanceBy(2s);
    ASSERT_EQ(large->savesTried(), 1);
    time->advanceBy(10s);
    large->noteChange();
    time->advanceBy(589'999ms);
    EXPECT_EQ(large->savesTried(), 1);
    time->advanceBy(1ms);
    EXPECT_EQ(large->savesTried(), 2);

    // Stop saves what is unsaved.
    large->noteChange();
    large->stop();
    EXPECT_EQ(large->savesTried(), 3);
    EXPECT_EQ(statuses.last().state, State::stopped);
}

TEST_F(IndexStoreTest, AStopDuringARefreshWalkDropsTheWalk)
{
    const IndexScope scope{{home}, false};
    alwaysWalkBelow = 1'000'000; // every start refreshes
    const FileIndex old = writeFile(scope, 60);
    tree.file(QStringLiteral("home/new-after-the-save.txt"));
    holdWalks = true;
    held.hold();
    const auto store = makeStore(scope);
    bool started = false;
    auto run = [&](QCoro::Task<> task) -> QCoro::Task<> {
        co_await std::move(task);
        started = true;
    };
    QCoro::Task<> driving = run(store->start());
    ASSERT_TRUE(waitUntil([&] { return held.someoneWaits(); }));
    EXPECT_EQ(store->walksUnderWay(), 1);
    store->noteChange();
    store->stop();
    EXPECT_EQ(store->status().state, State::stopped);
    held.release();
    ASSERT_TRUE(waitUntil([&] { return started; }, 30000));
    EXPECT_EQ(store->walksUnderWay(), 0);
    const auto saved = FileIndexFile::read(file);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->index.columns(), old.columns()) << "the file holds the old index";
    EXPECT_FALSE(store->snapshot()->row(home + QStringLiteral("/new-after-the-save.txt"))) << "the walk was dropped";
}

TEST_F(IndexStoreTest, AStopFromAnotherThreadSavesOnTheStoresThread)
{
    const IndexScope scope{{home}, false};
    alwaysWalkBelow = 0;
    writeFile(scope, 60);
    tree.file(QStringLiteral("home/changed.txt"));
    QThread thread;
    thread.start();
    auto *store = new IndexStore(scope, file, {}, [&] {
        IndexStore::Options o = options();
        o.time = platform::TimeSource::system();
        return o;
    }());
    store->moveToThread(&thread);
    std::atomic<bool> ready = false;
    QMetaObject::invokeMethod(store, [&] {
        [](IndexStore *s, std::atomic<bool> *done) -> QCoro::Task<> {
            QCoro::Task<> starting = s->start();
            co_await starting;
            s->noteChange(); // unsaved: the save would wait 2 s
            *done = true;
        }(store, &ready);
    });
    ASSERT_TRUE(waitUntil([&] { return ready.load(); }, 30000));
    wallNow = kNow.addSecs(5); // what the save at stop writes
    std::thread stopping([store] { store->stop(); });
    stopping.join();
    EXPECT_EQ(store->status().state, State::stopped);
    EXPECT_EQ(FileIndexFile::read(file)->metadata.savedAt, kNow.addSecs(5)) << "the unsaved change was written";
    QMetaObject::invokeMethod(store, [store] { delete store; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

TEST_F(IndexStoreTest, DISABLED_AFullDiskKeepsTheOldFileAndTheStoreRunning)
{
    const QString folder = platform::deletingLastPathComponent(file);
    QDir().mkpath(folder);
    ASSERT_TRUE(mountTmpfs(folder, QStringLiteral("size=256k")));
    const auto unmount = qScopeGuard([&] { run(QStringLiteral("umount"), {folder}); });
    // An old index of one small folder, then a filler that takes the rest of the disk.
    writeFile(IndexScope{{other}, false}, 60);
    const QByteArray old = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const QString filler = folder + QStringLiteral("/filler");
    run(QStringLiteral("dd"), {QStringLiteral("if=/dev/zero"), QStringLiteral("of=") + filler, QStringLiteral("bs=4k")});

    // Another root: the old one goes, the new one is walked, and the save 2 s later fails.
    const auto store = makeStore(IndexScope{{home}, false});
    finish(store->start());
    time->advanceBy(2s);
    EXPECT_EQ(store->savesTried(), 1);
    EXPECT_EQ(run(QStringLiteral("cmp"), {file, QStringLiteral("-")}, 30000, old).exitCode, 0) << "the old file, byte for byte";
    EXPECT_TRUE(waitUntil([&] { return store->status().state == State::ready; })) << "the store runs on";
    IndexSearch::Request request;
    request.query = SearchQuery::parse(QStringLiteral("f42"));
    request.limit = 10;
    EXPECT_EQ(IndexSearch::search(request, *store->snapshot()).total, 30) << "and answers searches";

    QFile::remove(filler);
    store->noteChange();
    time->advanceBy(30s);
    EXPECT_EQ(store->savesTried(), 2);
    const auto saved = FileIndexFile::read(file);
    ASSERT_TRUE(saved) << "with room again, the next change saves";
    EXPECT_EQ(saved->metadata.scope, (IndexScope{{home}, false}));
}

TEST_F(IndexStoreTest, AFullDisk)
{
    const QString refused = runWithPrivateMounts(QStringLiteral("IndexStoreTest.DISABLED_AFullDiskKeepsTheOldFileAndTheStoreRunning"));
    if (!refused.isEmpty())
        GTEST_SKIP() << qPrintable(refused);
}
