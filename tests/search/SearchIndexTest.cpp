// The app's front of the file-name index: one store, made once the onboarding is done; the
// roots it indexes; re-scoping on a mount notice; snapshots that wait for the first walk.

#include "search/SearchIndex.h"

#include "RecordingIndexStore.h"

#include "model/MountTable.h"
#include "network/MountWatcher.h"
#include "model/locations/VolumeRoot.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "search/IndexCrawler.h"
#include "support/IndexRows.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"
#include "ui/OnboardingState.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace wf;
using namespace wf::test;
using namespace std::chrono_literals;

namespace {


// Puts the shared index on defaults, an onboarding state and a store factory that belong to the
// test. The factory counts the stores made and keeps their callback, so a test can play the
// store's part and report states itself. TearDown takes the fixture's objects out of the shared
// places before they are destroyed.
class SearchIndexFront : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        OnboardingState::setShared(&onboarding);
        SearchIndex::shared().resetForTesting();
        // Notes the scope asked for and keeps the callback. The front gets the shared pointer that
        // owns the store; the fixture keeps a raw one for looking at what the store was told.
        SearchIndex::shared().setStoreFactoryForTesting([this](const IndexScope &scope, IndexStore::StatusCallback onStatus) {
            made.append(scope);
            callback = std::move(onStatus);
            auto store = std::make_shared<RecordingIndexStore>();
            recording = store.get();
            return store;
        });
    }
    void TearDown() override
    {
        SearchIndex::shared().resetForTesting();
        OnboardingState::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
        MountTable::setShared(nullptr);
        setMediaRoots(std::nullopt);
    }

    // Declared before the onboarding state, which is built on it and must be destroyed first.
    platform::MemoryDefaultsStore defaults;
    OnboardingState onboarding{defaults};
    QList<IndexScope> made;
    IndexStore::StatusCallback callback;
    // Null until the factory has run, and valid only as long as the front holds the store.
    RecordingIndexStore *recording = nullptr;
};

} // namespace

TEST_F(SearchIndexFront, OneStoreOnceTheOnboardingIsDone)
{
    SearchIndex &front = SearchIndex::shared();
    front.start();
    // The second call checks that asking twice while the onboarding is open does not lead to two
    // stores later.
    front.start();
    EXPECT_TRUE(made.isEmpty()) << "nothing before the onboarding is completed";
    EXPECT_FALSE(front.store());
    EXPECT_FALSE(finish(front.snapshot())) << "no store: no index";

    // No further start is needed: the request made above is remembered and carried out by the
    // completion.
    onboarding.complete();
    ASSERT_EQ(made.size(), 1) << "started the moment it is completed";
    EXPECT_TRUE(front.store());
    front.start();
    onboarding.complete();
    EXPECT_EQ(made.size(), 1) << "and once only";

    // The store's reports reach the front on the GUI thread, changes only.
    int changes = 0;
    // Three reports make two changes: building, the same building again, which is dropped, and
    // then ready with 42.
    QObject::connect(&front, &SearchIndex::statusChanged, &front, [&] { ++changes; });
    callback(IndexStore::State::building, 0);
    callback(IndexStore::State::building, 0);
    callback(IndexStore::State::ready, 42);
    EXPECT_EQ(changes, 0) << "not inside the store's call";
    // The callback only queues the reports, so nothing reaches the front until the queue is run
    // here.
    platform::ManualTimeSource::deliverQueuedCalls();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(front.status(), (IndexStore::Status{IndexStore::State::ready, 42}));
}

// The launch starts the index once its first frame is out; a search asked for before that
// starts it itself rather than finding no index.
TEST_F(SearchIndexFront, ASnapshotBeforeTheLaunchStartsTheIndexStartsIt)
{
    auto time = std::make_shared<platform::ManualTimeSource>(5s);
    SearchIndex &front = SearchIndex::shared();
    front.setTimeSourceForTesting(time);
    // The onboarding is done but start was never called, so there is still no store and the
    // snapshot answers at once with a null pointer.
    onboarding.complete();
    EXPECT_FALSE(finish(front.snapshot())) << "no store: no index";
    EXPECT_TRUE(made.isEmpty()) << "a snapshot alone starts nothing";

    // This call only arms the index; the next snapshot request is what makes the store.
    front.startAtFirstSnapshot();
    EXPECT_TRUE(made.isEmpty()) << "nothing until asked";
    // Two levels of empty: no value means the request has not been answered, while a value holding
    // a null pointer means the answer was that there is no index.
    std::optional<SearchIndex::Snapshot> answered;
    // The lambda is a coroutine that uses its captures after it is suspended, so it must be a
    // named object that outlives the task. A temporary lambda would be gone by the time the answer
    // is stored.
    auto ask = [&]() -> QCoro::Task<> {
        QCoro::Task<SearchIndex::Snapshot> asking = front.snapshot();
        answered = co_await asking;
    };
    // A QCoro task runs at once up to its first suspension, which is why the store already exists
    // on the next line. The task is kept in a variable while it waits.
    QCoro::Task<> asking = ask();
    ASSERT_EQ(made.size(), 1) << "the first snapshot starts it";
    EXPECT_TRUE(front.store());
    EXPECT_FALSE(answered) << "and waits for it (a recording store never gets usable)";
    front.start();
    EXPECT_EQ(made.size(), 1) << "once only";
    // One second past the two minutes a snapshot waits, so the request ends although the store
    // never becomes usable.
    time->advanceBy(121s);
    EXPECT_TRUE(answered.has_value());
}

TEST_F(SearchIndexFront, TheRoots)
{
    TempTree tree;
    // The expected roots are compared as text, so the base is resolved first in case the temporary
    // folder is itself reached through a link.
    const QString base = platform::canonicalPath(tree.path());
    const QString media = tree.dir(QStringLiteral("media/ann"));
    const QString homeDisk = tree.dir(QStringLiteral("media/ann/HomeDisk"));
    const QString usb = tree.dir(QStringLiteral("media/ann/USB"));
    for (const char *name : {"media/ann/Remote", "media/ann/Fuse", "media/ann/NAS", "data/applications", "share1/applications", "share3"})
        tree.dir(QString::fromUtf8(name));
    tree.symlink(QStringLiteral("share2"), base + QStringLiteral("/share1"));
    // In each line the fifth field is the mount point and the file system type follows the dash.
    // The placeholders put one disk on the home folder, a second one on USB, and sshfs, gocryptfs
    // and NFS on the other three folders.
    const QString mountinfo = tree.file(QStringLiteral("mountinfo"),
        QStringLiteral("1 0 254:0 / / rw - ext4 /dev/vda rw\n"
                       "40 1 8:1 / %1 rw - ext4 /dev/sda1 rw\n"
                       "41 1 8:17 / %2 rw - vfat /dev/sdb1 rw\n"
                       "42 1 0:40 / %3 rw - fuse.sshfs ann@host:/ rw\n"
                       "43 1 0:41 / %4 rw - fuse.gocryptfs /dev/fuse rw\n"
                       "44 1 0:42 / %5 rw - nfs4 nas:/export rw\n")
            .arg(homeDisk, usb, media + QStringLiteral("/Remote"), media + QStringLiteral("/Fuse"), media + QStringLiteral("/NAS"))
            .toUtf8());
    // The table reads the file written above, so the mounts of the machine running the test play
    // no part.
    MountTable table(mountinfo);
    MountTable::setShared(&table);
    setMediaRoots(QStringList{media});
    ScopedEnvironment environment;
    environment.set("HOME", homeDisk);
    environment.set("XDG_DATA_HOME", base + QStringLiteral("/data"));
    // The list holds a real folder, a link to the same folder, a folder without "applications" and
    // a path that does not exist. Only the first of them adds a root.
    environment.set("XDG_DATA_DIRS", base + QStringLiteral("/share1:") + base + QStringLiteral("/share2:") + base
                                         + QStringLiteral("/share3:") + base + QStringLiteral("/missing"));

    // The roots come in a set order: home, the launchers of the user's data folder, those of the
    // shared data folders, then the other disks. The comparison fails if that order changes.
    const IndexScope scope = SearchIndex::currentScope();
    EXPECT_EQ(scope.roots, (QStringList{homeDisk, base + QStringLiteral("/data/applications"),
                                        base + QStringLiteral("/share1/applications"), usb}))
        << "the home folder is also a disk's mount point: one root; share2 is share1 by a link; share3 has no launchers; "
           "sshfs, other FUSE and NFS mounts are left out";
    EXPECT_FALSE(scope.includesEverything);
    // The scope reads the setting on each call, so the switch shows without restarting anything.
    defaults.setBool(QLatin1StringView(SearchIndex::kIndexEverythingKey), true);
    EXPECT_TRUE(SearchIndex::currentScope().includesEverything);

    // A mount notice re-scopes the store once, with the scope of that moment.
    onboarding.complete();
    SearchIndex::shared().start();
    ASSERT_TRUE(recording);
    platform::NotificationCenter::shared().post(QLatin1String(MountWatcher::kDidMount));
    // The notice does not reach the store inside post; the queued call has to run first.
    platform::ManualTimeSource::deliverQueuedCalls();
    ASSERT_EQ(recording->scopes.size(), 1);
    EXPECT_EQ(recording->scopes.first(), SearchIndex::currentScope());
}

TEST_F(SearchIndexFront, ASnapshotWaitsForTheFirstWalk)
{
    TempTree tree;
    tree.file(QStringLiteral("home/a.txt"));
    const QString home = platform::canonicalPath(tree(QStringLiteral("home")));
    auto time = std::make_shared<platform::ManualTimeSource>(5s);
    // The lock and the condition hold the crawl back, which keeps the store in its building state
    // for as long as the test needs.
    std::mutex lock;
    std::condition_variable released;
    bool hold = true;
    SearchIndex &front = SearchIndex::shared();
    front.setTimeSourceForTesting(time);
    // Replaces the fixture's factory with one that makes a real store. It ignores the scope the
    // front passes and indexes the temporary home alone, so the machine's own folders are never
    // walked.
    front.setStoreFactoryForTesting([&](const IndexScope &, IndexStore::StatusCallback onStatus) {
        IndexStore::Options options;
        // The store and the front share one manual clock, so advancing it moves the timers of
        // both.
        options.time = time;
        options.crawl = [&](const IndexScope &scope) {
            std::unique_lock guard(lock);
            released.wait(guard, [&] { return !hold; });
            return IndexCrawler::walk(scope, 1, {}, 0.4, {});
        };
        return std::make_shared<IndexStore>(IndexScope{{home}, false}, tree(QStringLiteral("names.wfindex")),
                                            std::move(onStatus), options);
    });
    onboarding.complete();
    front.start();
    // Without this wait the snapshot might be asked for before the walk has begun, and the test
    // would not cover the building state.
    ASSERT_TRUE(waitUntil([&] { return front.store()->status().state == IndexStore::State::building; }));

    std::optional<SearchIndex::Snapshot> answered;
    auto ask = [&]() -> QCoro::Task<> {
        QCoro::Task<SearchIndex::Snapshot> asking = front.snapshot();
        answered = co_await asking;
    };
    QCoro::Task<> asking = ask();
    time->advanceBy(10s);
    EXPECT_FALSE(answered) << "still building: the snapshot waits";
    {
        // The flag changes under the lock the crawl waits with. Otherwise the change could fall
        // between the crawl's check and its sleep, and the notification would be missed.
        std::lock_guard guard(lock);
        hold = false;
    }
    released.notify_all();
    // The walk ends in real time, so this has to be waited for; the manual clock cannot hurry it.
    ASSERT_TRUE(waitUntil([&] { return front.store()->status().state != IndexStore::State::building; }));
    // The waiting snapshot goes by the manual clock, so it answers only once that clock moves on
    // after the walk.
    time->advanceBy(30ms);
    ASSERT_TRUE(answered.has_value());
    // An answer alone is not enough, since giving up also answers; this tells a real index from a
    // null one.
    ASSERT_TRUE(*answered);
    EXPECT_TRUE((*answered)->row(home + QStringLiteral("/a.txt")));
}

TEST_F(SearchIndexFront, ASnapshotGivesUpAfterTwoMinutes)
{
    auto time = std::make_shared<platform::ManualTimeSource>(5s);
    SearchIndex &front = SearchIndex::shared();
    front.setTimeSourceForTesting(time);
    onboarding.complete();
    front.start(); // a recording store: it stays stopped, never usable
    std::optional<SearchIndex::Snapshot> answered;
    auto ask = [&]() -> QCoro::Task<> {
        QCoro::Task<SearchIndex::Snapshot> asking = front.snapshot();
        answered = co_await asking;
    };
    QCoro::Task<> asking = ask();
    // 119 seconds are just short of the limit, and the one second after them makes 120, so the
    // limit is pinned down to the second.
    time->advanceBy(119s);
    EXPECT_FALSE(answered);
    time->advanceBy(1s);
    ASSERT_TRUE(answered.has_value());
    EXPECT_FALSE(*answered);
}

// ---- snapshots a test supplies ---------------------------------------------------------------

namespace {

// Leaves the shared index as it found it: no snapshot for the next test.
class SearchIndexSnapshot : public ::testing::Test
{
protected:
    void TearDown() override { SearchIndex::shared().setSnapshotForTesting(nullptr); }
};

} // namespace

TEST_F(SearchIndexSnapshot, EveryRequestGetsTheSameIndex)
{
    // Holds one root and one file, built in memory: no store, crawl or onboarding is involved in
    // these requests.
    auto index = std::make_shared<FileIndex>(
        test::buildIndex({QStringLiteral("/home/ann")}, {{QStringLiteral("/home/ann/Videos/a.mkv"), false, 300}}));
    SearchIndex &shared = SearchIndex::shared();
    shared.setSnapshotForTesting(index);
    // The counter is not reset here and may already hold requests from earlier tests, so only the
    // difference is checked.
    const int before = shared.snapshotRequests();

    for (int request = 1; request <= 3; ++request) {
        SearchIndex::Snapshot answered = test::finish(shared.snapshot());
        ASSERT_TRUE(answered) << "request " << request << " found no index";
        // The same object must come back, not just an equal one: the index is shared and not
        // copied for each request.
        EXPECT_EQ(answered.get(), index.get()) << "request " << request;
        EXPECT_EQ(*answered, *index) << "request " << request;
    }
    EXPECT_EQ(shared.snapshotRequests(), before + 3);
}
