// The watcher against the real kernel: inotify on folders of a temp tree, real tools making
// the changes, and inotifywait as an oracle of what the kernel reported.

#include "model/DirectoryWatcher.h"

#include "model/MountTable.h"
#include "platform/FolderEventSource.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <QtTest/QTest>

using namespace wf;
using namespace std::chrono_literals;
using wf::test::run;
using wf::test::waitUntil;

namespace {

// Long enough for the kernel's event to reach the GUI thread and the 0.2 s debounce to end.
constexpr int kQuietMs = 700;

// A real watcher counting its reports.
struct Watched {
    // The environment defaults to the real system, so a test passes one only when it needs an
    // altered probe.
    explicit Watched(DirectoryWatcher::Environment env = DirectoryWatcher::Environment::system())
        : watcher(std::move(env))
    {
        // The callback keeps `this`, so a Watched has to stay at one address; the test that holds
        // several puts each behind a unique_ptr.
        watcher.setOnChange([this] { ++reports; });
    }

    // Blocks until the set-up on the worker threads has come back, so that a change made after
    // this call is seen. ASSERT_TRUE leaves only this helper on failure, not the test that called
    // it.
    void watch(const QStringList &paths)
    {
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls.append(QUrl::fromLocalFile(p));
        watcher.watch(urls);
        ASSERT_TRUE(waitUntil([&] { return !watcher.isSettingUp(); }));
    }

    // Waits out a quiet moment and gives the number of reports in it.
    int reportsAfterQuiet()
    {
        // Reports that came before the call are not counted, so a test makes its change right
        // before calling this, and the result also shows that no second report followed.
        const int before = reports;
        QTest::qWait(kQuietMs);
        return reports - before;
    }

    DirectoryWatcher watcher;
    int reports = 0;
};

// Gives 0 when stat fails. Tests compare it with the identity the watcher recorded for the same
// path.
quint64 inodeOf(const QString &path)
{
    struct stat st {};
    return ::stat(path.toUtf8().constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// The system's calls with one of them changed.
class ProbeOverride final : public DirectoryWatcher::Probe
{
public:
    // A hook left empty passes the call on to the real system probe, so a test replaces only the
    // call it wants to fail or hang.
    std::function<std::optional<Status>(const QString &)> onStat;
    std::function<std::expected<platform::FolderWatch, platform::PosixError>(const QString &)> onAddWatch;

    std::optional<Status> stat(const QString &path) override
    {
        return onStat ? onStat(path) : m_system->stat(path);
    }
    // The listener is not handed to `onAddWatch`, so a watch made by the hook could not deliver
    // events. The tests here use the hook only to return errors.
    std::expected<platform::FolderWatch, platform::PosixError>
    addWatch(const QString &path, platform::FolderEventSource::Listener listener) override
    {
        return onAddWatch ? onAddWatch(path) : m_system->addWatch(path, std::move(listener));
    }
    std::optional<VolumeTraits> volumeTraits(const QString &path) override { return m_system->volumeTraits(path); }

private:
    std::shared_ptr<Probe> m_system = Probe::system();
};

} // namespace

// Each step causes one or more kernel events, and the debounce has to fold them into exactly one
// report. A rename within the folder, for example, queues a moved-from and a moved-to event but
// still counts as one change.
TEST(DirectoryWatcherKernel, EachChangeGivesOneReportAfterAQuietMoment)
{
    wf::test::TempTree tree;
    const QString dir = tree.dir(QStringLiteral("watched"));
    tree.file(QStringLiteral("watched/old.txt"), "x");
    Watched w;
    w.watch({dir});
    ASSERT_EQ(w.watcher.sourceCount(), 1);
    EXPECT_TRUE(w.watcher.polled().isEmpty()) << "a local ext4 folder has only its kernel watch";

    struct Step {
        const char *name;
        QString program;
        QStringList arguments;
    };
    // The steps build on each other and have to run in this order: new.txt becomes renamed.txt,
    // which is moved out as out.txt, which is then copied over kept.txt.
    const Step steps[] = {
        {"touch a new file", QStringLiteral("touch"), {dir + QStringLiteral("/new.txt")}},
        {"mv within the folder", QStringLiteral("mv"), {dir + QStringLiteral("/new.txt"), dir + QStringLiteral("/renamed.txt")}},
        {"rm", QStringLiteral("rm"), {dir + QStringLiteral("/old.txt")}},
        {"mkdir", QStringLiteral("mkdir"), {dir + QStringLiteral("/sub")}},
        {"mv out of the folder", QStringLiteral("mv"), {dir + QStringLiteral("/renamed.txt"), tree(QStringLiteral("out.txt"))}},
        // No entry changes, yet what a view shows of the file does.
        {"a file rewritten in place", QStringLiteral("cp"), {tree(QStringLiteral("out.txt")), dir + QStringLiteral("/kept.txt")}},
        {"a file's time set", QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2001-02-03"), dir + QStringLiteral("/kept.txt")}},
    };
    // kept.txt is made before the loop and its own report is waited out here, so that the later
    // `cp` and `touch -d` act on an existing entry and their reports are not mixed with that of
    // its creation.
    tree.file(QStringLiteral("watched/kept.txt"), "a longer text than out.txt holds");
    ASSERT_EQ(w.reportsAfterQuiet(), 1);
    for (const Step &step : steps) {
        ASSERT_EQ(run(step.program, step.arguments).exitCode, 0) << step.name;
        EXPECT_EQ(w.reportsAfterQuiet(), 1) << step.name;
    }
    // The folder sub comes from the mkdir step. An inotify watch covers the entries of its own
    // folder and does not reach into subfolders.
    tree.file(QStringLiteral("watched/sub/inner.txt"), "y");
    EXPECT_EQ(w.reportsAfterQuiet(), 0) << "a change one level down is not the folder's";
}

// An inotify watch belongs to the inode and not to the path. After rm and mkdir the path names a
// folder that nothing watches, so a second watch() with the same list has to notice this and set a
// new watch.
TEST(DirectoryWatcherKernel, AFolderDeletedAndRecreatedIsWatchedAnewOnTheNextWatch)
{
    wf::test::TempTree tree;
    const QString dir = tree.dir(QStringLiteral("replaced"));
    Watched w;
    w.watch({dir});
    const quint64 oldInode = inodeOf(dir);

    ASSERT_EQ(run(QStringLiteral("rm"), {QStringLiteral("-rf"), dir}).exitCode, 0);
    ASSERT_EQ(run(QStringLiteral("mkdir"), {dir}).exitCode, 0);
    EXPECT_EQ(w.reportsAfterQuiet(), 1) << "the watched folder went away";
    // ext4 often gives the new folder the inode number just freed; the dropped watch tells the
    // two apart either way.
    RecordProperty("inode_reused", inodeOf(dir) == oldInode ? "yes" : "no");

    // The list is the same as before, so this would keep the old set-up if the watcher compared
    // paths alone. The recorded inode must now be that of the new folder.
    w.watch({dir});
    EXPECT_EQ(w.watcher.sourceCount(), 1);
    EXPECT_EQ(w.watcher.identities().value(QUrl::fromLocalFile(dir)).inode, inodeOf(dir));
    tree.file(QStringLiteral("replaced/after.txt"));
    EXPECT_EQ(w.reportsAfterQuiet(), 1) << "the new folder's entries are watched";
}

// Within one inotify instance a folder has a single watch descriptor, so the shared source has to
// keep it until the last of its users stops. Removing it at the first stop would leave the other
// watcher deaf.
TEST(DirectoryWatcherKernel, TwoWatchersShareOneKernelWatch)
{
    wf::test::TempTree tree;
    const QString dir = tree.dir(QStringLiteral("shared"));
    platform::FolderEventSource &source = platform::FolderEventSource::shared();
    // The source is shared by the whole process, so the counts are compared with this starting
    // value and not with zero.
    const int before = source.kernelWatchCount();
    Watched first, second;
    first.watch({dir});
    second.watch({dir});
    EXPECT_EQ(source.kernelWatchCount(), before + 1) << "one folder, one kernel watch";

    first.watcher.stop();
    EXPECT_EQ(source.kernelWatchCount(), before + 1) << "the other watcher still uses it";
    tree.file(QStringLiteral("shared/a"));
    EXPECT_EQ(second.reportsAfterQuiet(), 1);
    // The change was made after the first watcher stopped, so its counter stays at zero although
    // the kernel watch it used is still there.
    EXPECT_EQ(first.reports, 0);

    second.watcher.stop();
    EXPECT_EQ(source.kernelWatchCount(), before);
}

// When its queue is full the kernel drops events and does not say which folders they were for.
// Each watcher therefore has to assume that its own folder changed.
TEST(DirectoryWatcherKernel, QueueOverflowIsOneReportForEveryWatcher)
{
    wf::test::TempTree tree;
    Watched a, b;
    a.watch({tree.dir(QStringLiteral("a"))});
    b.watch({tree.dir(QStringLiteral("b"))});
    // The record is made by hand because a real overflow is hard to provoke. It is a bare header:
    // the name length stays zero, and descriptor -1 says that the event belongs to no single
    // watch.
    inotify_event overflow {};
    overflow.wd = -1;
    overflow.mask = IN_Q_OVERFLOW;
    platform::FolderEventSource::shared().deliverForTesting(
        QByteArrayView(reinterpret_cast<const char *>(&overflow), sizeof overflow));
    EXPECT_EQ(a.reportsAfterQuiet(), 1);
    // Both watchers got the overflow in one delivery, so the quiet moment waited out for `a` has
    // covered `b` as well.
    EXPECT_EQ(b.reports, 1);
}

// inotifywait watches the same folder: it prints every event the kernel queued, while the
// owner hears one report per quiet moment.
TEST(DirectoryWatcherKernel, ReportsBesideTheRawEventsOfInotifywait)
{
    if (!wf::test::hasProgram(QStringLiteral("inotifywait")))
        GTEST_SKIP() << "inotifywait is not installed (inotify-tools)";
    wf::test::TempTree tree;
    const QString dir = tree.dir(QStringLiteral("oracle"));
    QProcess oracle;
    // With -m the tool keeps running and prints one line per event. The -e list leaves out opens,
    // writes and closes, so making a file gives one line and a rename gives two.
    oracle.start(QStringLiteral("inotifywait"),
                 {QStringLiteral("-m"), QStringLiteral("--format"), QStringLiteral("%e %f"),
                  QStringLiteral("-e"), QStringLiteral("create,delete,moved_from,moved_to"), dir});
    ASSERT_TRUE(oracle.waitForStarted());
    // The tool prints this once its watches are in place. Changes made earlier would be absent
    // from its output and the count below would come out short.
    ASSERT_TRUE(waitUntil([&] { return oracle.readAllStandardError().contains("Watches established"); }, 5000));
    Watched w;
    w.watch({dir});

    // Four separate changes, five kernel events (a rename is two).
    tree.file(QStringLiteral("oracle/a"));
    // Each pause is longer than the debounce, so the change before it gets a report of its own.
    // Without the pauses neighbouring changes would merge into one report.
    QTest::qWait(kQuietMs);
    QDir().mkdir(dir + QStringLiteral("/b"));
    QTest::qWait(kQuietMs);
    QFile::rename(dir + QStringLiteral("/a"), dir + QStringLiteral("/c"));
    QTest::qWait(kQuietMs);
    QFile::remove(dir + QStringLiteral("/c"));
    QTest::qWait(kQuietMs);
    // Then a burst of 200 files in a moment.
    for (int i = 0; i < 200; ++i)
        tree.file(QStringLiteral("oracle/burst-%1").arg(i));
    QTest::qWait(kQuietMs);

    // Each read empties the process's buffer, so the pieces are added up until 205 lines are in:
    // create a, create b, two for the rename, delete c, and 200 creates for the burst. The result
    // of waitUntil is not checked, since the comparison below shows the output when it fails.
    QByteArray raw;
    waitUntil([&] {
        raw += oracle.readAllStandardOutput();
        return raw.count('\n') >= 205;
    }, 3000);
    oracle.kill();
    oracle.waitForFinished();
    EXPECT_EQ(raw.count('\n'), 205) << raw.left(400).constData();
    // Four spaced changes and the burst make five. The burst counts as one only while it ends
    // within the 1 s cap that the timing tests pin down.
    EXPECT_EQ(w.reports, 5) << "one report for each change, and one for the burst";
}

TEST(DirectoryWatcherKernel, ANetworkFolderIsPolledAndItsTimeChangeReportedAtTheNextPoll)
{
    wf::test::TempTree tree;
    const QString dir = tree.dir(QStringLiteral("share"));
    // The folder really lies on the local disk; only this table says that it is a cifs mount. Real
    // file times can thus be used while the watcher treats the folder as a network share.
    const QString mountInfo = tree.file(QStringLiteral("mountinfo"),
                                        "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                        "40 28 0:40 / " + dir.toUtf8() + " rw - cifs //nas/share rw\n");
    MountTable table(mountInfo);
    MountTable::setShared(&table);

    // Real disk, real kernel, fake clock: the poll comes when the test says.
    auto clock = std::make_shared<platform::ManualTimeSource>();
    DirectoryWatcher::Environment env = DirectoryWatcher::Environment::system();
    env.time = clock;
    // Jobs run on the spot in the calling thread, but their results still arrive as queued calls.
    // The set-up is therefore complete only after deliverQueuedCalls() below.
    env.runBlocking = [](std::function<void()> job) { job(); };
    env.runRemote = {}; // the share's jobs too
    std::vector<std::chrono::nanoseconds> reports;
    DirectoryWatcher watcher(env);
    watcher.setOnChange([&] { reports.push_back(clock->now()); });
    watcher.watch({QUrl::fromLocalFile(dir)});
    platform::ManualTimeSource::deliverQueuedCalls();

    EXPECT_EQ(watcher.sourceCount(), 1) << "a network folder keeps its kernel watch too";
    // value() gives an empty optional for an absent key as well, so has_value() shows both that
    // the folder is polled and that its time was read at set-up.
    ASSERT_TRUE(watcher.polled().value(QUrl::fromLocalFile(dir)).has_value());
    clock->advanceTo(2s);
    // The new time lies in the past. The poll has to report a time that differs, not only one that
    // is later.
    ASSERT_EQ(run(QStringLiteral("touch"), {QStringLiteral("-m"), QStringLiteral("-d"), QStringLiteral("2001-02-03 04:05:06"), dir}).exitCode, 0);
    clock->advanceTo(3s);
    EXPECT_EQ(reports, std::vector<std::chrono::nanoseconds>{3s}) << "found by the poll at 3 s";
    // By 40 s the polls from 6 s to 39 s have run too and found the time unchanged. Only the
    // rechecks add reports: 3 + 10 = 13 s and 3 + 35 = 38 s.
    clock->advanceTo(40s);
    EXPECT_EQ(reports, (std::vector<std::chrono::nanoseconds>{3s, 13s, 38s})) << "and rechecked 10 s and 35 s later";
    MountTable::setShared(nullptr);
}

// The folder's time is read at set-up even though its watch fails. That reading is what the first
// poll compares with, so an unchanged folder gives no report at 3 s.
TEST(DirectoryWatcherKernel, AFailedKernelWatchLeavesTheFolderPolledOnly)
{
    wf::test::TempTree tree;
    const QString dir = tree.dir(QStringLiteral("unwatchable"));
    auto probe = std::make_shared<ProbeOverride>();
    probe->onAddWatch = [](const QString &) {
        return std::unexpected(platform::PosixError::fromErrno(ENOSPC)); // the user's watch limit
    };
    auto clock = std::make_shared<platform::ManualTimeSource>();
    std::vector<std::chrono::nanoseconds> reports;
    DirectoryWatcher watcher({clock, probe, [](std::function<void()> job) { job(); }});
    watcher.setOnChange([&] { reports.push_back(clock->now()); });
    watcher.watch({QUrl::fromLocalFile(dir)});
    platform::ManualTimeSource::deliverQueuedCalls();

    EXPECT_EQ(watcher.sourceCount(), 0);
    EXPECT_TRUE(watcher.identities().isEmpty());
    ASSERT_TRUE(watcher.polled().contains(QUrl::fromLocalFile(dir)));
    EXPECT_TRUE(watcher.polled().value(QUrl::fromLocalFile(dir)).has_value()) << "the folder is readable";
    clock->advanceTo(3s);
    EXPECT_TRUE(reports.empty()) << "nothing changed by the first poll";

    clock->advanceTo(4s);
    tree.file(QStringLiteral("unwatchable/new"));
    // This waits in real time while the manual clock stays at 4 s, so no poll can run during it.
    QTest::qWait(kQuietMs); // a kernel event, had there been a watch, would be in by now
    clock->advanceTo(5s);
    EXPECT_TRUE(reports.empty()) << "nothing but the poll sees the folder";
    clock->advanceTo(6s);
    EXPECT_EQ(reports, std::vector<std::chrono::nanoseconds>{6s}) << "the new entry changed the folder's time: found at the next poll";
}

// The set-up has to run off the GUI thread. The test checks that watch() returns at once, that
// timers keep firing while stat hangs, and that the set-up still completes once stat answers.
TEST(DirectoryWatcherKernel, AHungMountDoesNotBlockTheGuiThread)
{
    wf::test::TempTree tree;
    const QString dir = tree.dir(QStringLiteral("hung"));
    // A stat that hangs like one on a dead NFS server: 5 s, or until the test lets it go.
    std::mutex lock;
    std::condition_variable released;
    bool letGo = false;
    auto probe = std::make_shared<ProbeOverride>();
    probe->onStat = [&](const QString &path) -> std::optional<DirectoryWatcher::Probe::Status> {
        std::unique_lock guard(lock);
        // The predicate is checked before sleeping, so a release that came earlier is not missed.
        // The 5 s bound lets the worker go on even if the test never sets the flag.
        released.wait_for(guard, 5s, [&] { return letGo; });
        return DirectoryWatcher::Probe::system()->stat(path);
    };
    DirectoryWatcher::Environment env = DirectoryWatcher::Environment::system();
    env.probe = probe;
    DirectoryWatcher watcher(env);

    QElapsedTimer elapsed;
    elapsed.start();
    watcher.watch({QUrl::fromLocalFile(dir)});
    EXPECT_LT(elapsed.elapsed(), 100) << "watch() returns at once";
    EXPECT_TRUE(watcher.isSettingUp());

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    QTest::qWait(500);
    // A 10 ms timer could fire about 50 times in 500 ms; asking for 10 leaves room for a loaded
    // machine.
    EXPECT_GE(ticks, 10) << "the GUI thread kept handling its events while stat hung";
    EXPECT_TRUE(watcher.isSettingUp());

    {
        // The flag is set under the mutex that the worker waits with, and the lock is dropped
        // before notify_all() so that the woken thread can take it at once.
        std::lock_guard guard(lock);
        letGo = true;
    }
    released.notify_all();
    EXPECT_TRUE(waitUntil([&] { return !watcher.isSettingUp(); }, 5000));
    EXPECT_EQ(watcher.sourceCount(), 1);
    EXPECT_EQ(watcher.identities().value(QUrl::fromLocalFile(dir)).inode, inodeOf(dir));
}

// Eight watchers stuck on a share that answers nothing for 3 s, then one on a local folder: the
// local one is set up and reports at once, as if the share did not exist.
TEST(DirectoryWatcherKernel, EightHungShareWatchersDoNotDelayALocalFolder)
{
    wf::test::TempTree tree;
    const QString share = tree.dir(QStringLiteral("share"));
    const QString here = tree.dir(QStringLiteral("here"));
    MountTable table(tree.file(QStringLiteral("mountinfo"),
                               "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                               "40 28 0:40 / " + share.toUtf8() + " rw - nfs4 nas:/export rw\n"));
    MountTable::setShared(&table);

    // Every call on the share hangs 3 s, or until the test lets it go.
    std::mutex lock;
    std::condition_variable released;
    bool letGo = false;
    // Only paths in the share hang. Both hooks go through here, so one folder can hold its thread
    // in stat as well as in addWatch.
    const auto hang = [&](const QString &path) {
        if (!platform::isSameOrInside(path, share))
            return;
        std::unique_lock guard(lock);
        released.wait_for(guard, 3s, [&] { return letGo; });
    };
    auto probe = std::make_shared<ProbeOverride>();
    probe->onStat = [&](const QString &path) {
        hang(path);
        return DirectoryWatcher::Probe::system()->stat(path);
    };
    probe->onAddWatch = [&](const QString &path) -> std::expected<platform::FolderWatch, platform::PosixError> {
        hang(path);
        // Once let go, the watch fails instead of being set, so the stuck watchers end their jobs
        // without touching the kernel.
        return std::unexpected(platform::PosixError::fromErrno(EIO));
    };
    DirectoryWatcher::Environment hungEnv = DirectoryWatcher::Environment::system();
    hungEnv.probe = probe;
    std::vector<std::unique_ptr<Watched>> stuck;
    for (int i = 0; i < 8; ++i) {
        stuck.push_back(std::make_unique<Watched>(hungEnv));
        // This calls the inner watcher directly, because Watched::watch() would wait here for a
        // set-up that is meant to hang.
        stuck.back()->watcher.watch({QUrl::fromLocalFile(tree.dir(QStringLiteral("share/d%1").arg(i)))});
    }
    QTest::qWait(100); // their jobs hold whatever threads they were given

    Watched local;
    QElapsedTimer elapsed;
    elapsed.start();
    local.watcher.watch({QUrl::fromLocalFile(here)});
    EXPECT_TRUE(waitUntil([&] { return !local.watcher.isSettingUp(); }, 1000)) << "set up within a second";
    EXPECT_LT(elapsed.elapsed(), 1000);
    EXPECT_EQ(local.watcher.sourceCount(), 1);
    ASSERT_EQ(run(QStringLiteral("touch"), {here + QStringLiteral("/new.txt")}).exitCode, 0);
    EXPECT_TRUE(waitUntil([&] { return local.reports > 0; }, 1000)) << "and reports a change in it";
    // This shows that the local folder was served during the hang and not after the 3 s had run
    // out.
    EXPECT_TRUE(stuck.front()->watcher.isSettingUp()) << "while the share still hangs";

    {
        std::lock_guard guard(lock);
        letGo = true;
    }
    released.notify_all();
    // The watchers go first, but their jobs may still be running, and the hooks use the mutex, the
    // flag and `share` by reference. Waiting for the workers here ends those jobs before the
    // locals go out of scope.
    stuck.clear();
    DirectoryWatcher::waitForSystemWorkers();
    MountTable::setShared(nullptr);
}
