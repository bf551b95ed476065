// The watcher's rules on a fake clock: a fake probe stands for the disk and the kernel, its
// jobs run at once, and the clock moves only when the test says so. Every table lists the
// instants of the input and the instants at which the owner hears a report.

#include "model/DirectoryWatcher.h"

#include "model/MountTable.h"
#include "model/VolumeTraits.h"
#include "platform/GvfsMounts.h"
#include "support/GvfsTable.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

using namespace wf;
using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using Event = platform::FolderEventSource::Event;

namespace {

// A disk and a kernel that the test describes: each folder's stat result, whether a watch
// can be set on it and its volume; events are fired by hand.
class FakeProbe final : public DirectoryWatcher::Probe
{
public:
    // By default a folder can be watched, lies on an internal ext4 volume and fails its stat. A
    // path missing from the map differs from that: it cannot be watched and has no volume either.
    struct Folder {
        std::optional<Status> status;
        bool watchable = true;
        std::optional<VolumeTraits> volume = VolumeTraits{true, true, QStringLiteral("ext4")};
    };

    std::map<QString, Folder> folders;
    // Failed attempts count too, so two folders set up twice give 4 even when neither can be
    // watched.
    int addWatchCalls = 0;
    int volumeReads = 0;
    std::vector<QString> watchPaths;                   // every addWatch, in order
    std::function<void(const QString &)> onAddWatch; // called before each addWatch answers
    std::vector<std::pair<nanoseconds, QString>> stats; // when each stat was made, for the poll cadence
    std::function<nanoseconds()> clock;

    std::optional<Status> stat(const QString &path) override
    {
        // The call is recorded before the lookup, so a stat that fails still shows in the poll
        // cadence.
        stats.emplace_back(clock ? clock() : 0ns, path);
        const auto it = folders.find(path);
        return it == folders.end() ? std::nullopt : it->second.status;
    }

    std::expected<platform::FolderWatch, platform::PosixError>
    addWatch(const QString &path, platform::FolderEventSource::Listener listener) override
    {
        ++addWatchCalls;
        watchPaths.push_back(path);
        if (onAddWatch)
            onAddWatch(path);
        const auto it = folders.find(path);
        // An unknown path fails with ENOENT, as a missing folder would, and a known but
        // unwatchable one with ENOSPC, as when the user's watch limit is reached.
        if (it == folders.end() || !it->second.watchable)
            return std::unexpected(platform::PosixError::fromErrno(it == folders.end() ? ENOENT : ENOSPC));
        // Each watch has its own id, so an old and a new watch on one path can exist side by side
        // and releasing one leaves the other. The release callback uses the probe, which therefore
        // has to outlive the watches it gave out.
        const int id = m_nextId++;
        m_listeners.emplace(id, std::pair(path, std::move(listener)));
        return platform::FolderWatch([this, id] { m_listeners.erase(id); });
    }

    std::optional<VolumeTraits> volumeTraits(const QString &path) override
    {
        ++volumeReads;
        const auto it = folders.find(path);
        return it == folders.end() ? std::nullopt : it->second.volume;
    }

    // Calls the listeners of each live watch on this path, and does nothing when there is none. A
    // listener may not release its own watch during the call, since the loop stands on that map
    // entry. Firing `watchEnded` does not remove the watch here; it stays counted until the
    // watcher lets it go.
    void fire(const QString &path, Event event = Event::changed)
    {
        for (const auto &[id, listener] : m_listeners) {
            if (listener.first == path)
                listener.second(event);
        }
    }

    int activeWatches() const { return int(m_listeners.size()); }

    // A folder as it stands; `serial` gives each state its own inode and time.
    void put(const QString &path, quint64 inode, nanoseconds modified = 1000s)
    {
        // Replaces the status only, so `watchable` and `volume` keep what a test set before. The
        // device is 42 for each folder; a test that needs a second volume changes it afterwards.
        folders[path].status = Status{{42, inode}, modified};
    }
    // Changes the time and leaves the identity alone. The folder must have a status already, from
    // put().
    void touch(const QString &path, nanoseconds modified) { folders[path].status->modified = modified; }

private:
    int m_nextId = 1;
    std::map<int, std::pair<QString, platform::FolderEventSource::Listener>> m_listeners;
};

// The watcher with its fake world, recording the instants of its reports.
struct Rig {
    // The clock and the probe are declared before the watcher and so are destroyed after it;
    // releasing its watches calls back into the probe.
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    std::shared_ptr<FakeProbe> probe = std::make_shared<FakeProbe>();
    std::vector<std::function<void()>> deferred; // jobs held back when `holdJobs` is set
    bool holdJobs = false;
    std::vector<std::function<void()>> remoteRuns; // what the remote pool was given, when held
    std::unique_ptr<DirectoryWatcher> watcher;
    std::vector<nanoseconds> reports;
    // Read inside the callback, so each entry holds what changedFolders() gave at the moment of
    // that report.
    std::vector<std::optional<QSet<QUrl>>> reported; // the folders each report named
    std::vector<std::unique_ptr<platform::Timer>> inputs;

    /// `holdRemote`: the remote pool runs nothing until the test runs what it was given.
    explicit Rig(bool holdRemote = false)
    {
        probe->clock = [c = clock] { return c->now(); };
        // A job runs inside the call that hands it over, unless `holdJobs` is set at that moment.
        // The flag can thus be switched on after the rig is made.
        DirectoryWatcher::Environment env{clock, probe, [this](std::function<void()> job) {
                                              if (holdJobs)
                                                  deferred.push_back(std::move(job));
                                              else
                                                  job();
                                          }};
        // Without `holdRemote` the remote runner stays empty and jobs for network folders go
        // through the function above, so the tests with a network mount need no extra step.
        if (holdRemote)
            env.runRemote = [this](std::function<void()> job) { remoteRuns.push_back(std::move(job)); };
        watcher = std::make_unique<DirectoryWatcher>(env);
        watcher->setOnChange([this] {
            reports.push_back(clock->now());
            reported.push_back(watcher->changedFolders());
        });
    }

    // Runs what the remote pool was given so far, as its threads would.
    void runRemote()
    {
        // The list is taken out before its jobs run. What a job hands to the pool meanwhile lands
        // in the emptied list and waits for the next call, and the loop never walks a vector that
        // is growing.
        for (auto runs = std::exchange(remoteRuns, {}); std::function<void()> &run : runs)
            run();
        platform::ManualTimeSource::deliverQueuedCalls();
    }

    void watch(const QStringList &paths)
    {
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        watcher->watch(urls);
        // Results come back as queued calls. With jobs running at once the set-up is complete when
        // this returns; with held jobs it is still pending.
        platform::ManualTimeSource::deliverQueuedCalls();
    }

    // Runs a held-back job as the worker would: once, then gone.
    void runDeferred(std::size_t index)
    {
        // The slot is emptied but not removed, so the indexes of the other jobs stay valid. The
        // job itself dies at the end of this function together with whatever it holds.
        const std::function<void()> job = std::exchange(deferred.at(index), nullptr);
        job();
    }

    // Schedules input at an instant; input scheduled before the watcher's own timers fires
    // first when both fall on one instant.
    void at(nanoseconds when, std::function<void()> input)
    {
        // The delay is counted from the clock's present instant, so `when` is an absolute time
        // even if the clock has already moved. The timer lives in `inputs` as long as the rig
        // does.
        inputs.push_back(clock->makeTimer());
        inputs.back()->start(when - clock->now(), std::move(input));
    }
};

QSet<QUrl> urls(const QStringList &paths)
{
    QSet<QUrl> out;
    for (const QString &path : paths)
        out.insert(QUrl::fromLocalFile(path));
    return out;
}

// Converts to nanoseconds so that the tables can be compared directly with the recorded instants.
std::vector<nanoseconds> ms(std::initializer_list<long> values)
{
    std::vector<nanoseconds> out;
    for (long v : values)
        out.push_back(milliseconds(v));
    return out;
}

// For failure messages only: the instants 200 ms and 1.2 s come out as "[200ms 1200ms ]", with
// parts of a millisecond cut off.
std::string describe(const std::vector<nanoseconds> &instants)
{
    std::string out = "[";
    for (nanoseconds t : instants)
        out += std::to_string(std::chrono::duration_cast<milliseconds>(t).count()) + "ms ";
    return out + "]";
}

// Installs a mount table for one test: `networkRoot` is a cifs share.
class NetworkMounts
{
public:
    explicit NetworkMounts(const QString &networkRoot)
    {
        // Paths under `networkRoot` fall under the cifs row and all others under the ext4 root.
        m_path = m_tree.file(QStringLiteral("mountinfo"),
                             "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                             "40 28 0:40 / " + networkRoot.toUtf8() + " rw - cifs //nas/share rw\n");
        m_table = std::make_unique<MountTable>(m_path);
        MountTable::setShared(m_table.get());
    }
    // The shared pointer is cleared before the members go, so nobody can reach a table that is
    // being destroyed.
    ~NetworkMounts() { MountTable::setShared(nullptr); }
    // The share goes away (the cached list notices at its next refresh).
    void unmount() { m_tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n"); }

private:
    wf::test::TempTree m_tree;
    QString m_path;
    std::unique_ptr<MountTable> m_table;
};

} // namespace

// A report comes 200 ms after the last event of a burst, but no later than 1 s after its first
// event. The first event after a report starts a new burst.
TEST(DirectoryWatcherTiming, KernelEventsAreDebouncedAndCappedPerBurst)
{
    struct Case {
        const char *name;
        std::vector<nanoseconds> events;
        std::vector<nanoseconds> reports;
    };
    // The events run from 0 to 2950 ms. The first burst is capped at 1000 ms and includes the
    // event of that instant; the next starts at 1050 and is capped at 2050; the last starts at
    // 2100 and is capped at 3100, just before its quiet time would end at 3150.
    std::vector<nanoseconds> stream;
    for (int i = 0; i < 60; ++i)
        stream.push_back(milliseconds(50 * i)); // every 50 ms for 3 s
    // In the last row the burst from 0 is capped at 1000 ms, before the quiet time after the event
    // at 950 is over. The event at 1140 then stands alone and is reported at 1340.
    const Case cases[] = {
        {"one event", ms({0}), ms({200})},
        {"five events 0.1 s apart", ms({0, 100, 200, 300, 400}), ms({600})},
        {"two events far apart", ms({0, 1000}), ms({200, 1200})},
        {"a steady stream gives about one report a second", stream, ms({1000, 2050, 3100})},
        {"events 0.19 s apart hit the 1 s cap", ms({0, 190, 380, 570, 760, 950, 1140}), ms({1000, 1340})},
    };
    for (const Case &c : cases) {
        Rig rig;
        rig.probe->put(QStringLiteral("/w/a"), 1);
        rig.watch({QStringLiteral("/w/a")});
        ASSERT_EQ(rig.watcher->sourceCount(), 1) << c.name;
        for (nanoseconds t : c.events)
            rig.at(t, [&] { rig.probe->fire(QStringLiteral("/w/a")); });
        // Runs well past the last expected report, so that a surplus one would show up in the
        // comparison.
        rig.clock->advanceTo(20s);
        EXPECT_EQ(rig.reports, c.reports) << c.name << ": got " << describe(rig.reports);
    }
}

// A change found by a poll is reported without the debounce. On a network mount it also starts two
// rechecks, 10 s and 35 s later, unless a kernel event came shortly before: one 2 s earlier
// suppresses them, one 5 s earlier does not.
TEST(DirectoryWatcherTiming, PollingReportsAtOnceAndRechecksNetworkFolders)
{
    // One folder, polled; its modification time changes at `changeAt`; kernel events at
    // `events`. The first poll is 3 s after watch(), then every 3 s.
    struct Case {
        const char *name;
        bool onNetwork;
        std::optional<nanoseconds> changeAt;
        std::vector<nanoseconds> events;
        std::vector<nanoseconds> reports;
    };
    // The polls fall on 3, 6, 9 s and so on, so a change at 4 s is found at 6 s and rechecked at
    // 16 s and 41 s. In the last two rows the kernel event also gives its own report 200 ms after
    // it.
    const Case cases[] = {
        {"unchanged: nothing", true, std::nullopt, {}, {}},
        {"changed on a local removable disk: at the next poll, no rechecks", false, 4s, {}, ms({6000})},
        {"changed on a network mount: now, 10 s and 35 s later", true, 4s, {}, ms({6000, 16000, 41000})},
        {"an event 2 s before the poll: no rechecks", true, 5s, ms({4000}), ms({4200, 6000})},
        {"an event 5 s before the poll: rechecks", true, 5s, ms({1000}), ms({1200, 6000, 16000, 41000})},
    };
    for (const Case &c : cases) {
        NetworkMounts mounts(QStringLiteral("/net"));
        Rig rig;
        const QString folder = c.onNetwork ? QStringLiteral("/net/share") : QStringLiteral("/media/usb");
        rig.probe->put(folder, 7, 1000s);
        // The second flag marks the disk as removable, which is what gets the local folder polled
        // in spite of its ext4 type. The network folder is polled for its mount alone.
        rig.probe->folders[folder].volume = VolumeTraits{true, false, QStringLiteral("ext4")};
        rig.watch({folder});
        ASSERT_TRUE(rig.watcher->polled().contains(QUrl::fromLocalFile(folder))) << c.name;
        if (c.changeAt)
            rig.at(*c.changeAt, [&] { rig.probe->touch(folder, 2000s); });
        for (nanoseconds t : c.events)
            rig.at(t, [&] { rig.probe->fire(folder); });
        rig.clock->advanceTo(60s);
        EXPECT_EQ(rig.reports, c.reports) << c.name << ": got " << describe(rig.reports);
    }
}

TEST(DirectoryWatcherTiming, PollCycleRunsEveryThreeSecondsFromWatch)
{
    Rig rig;
    rig.probe->put(QStringLiteral("/w/card"), 3);
    rig.probe->folders[QStringLiteral("/w/card")].volume = VolumeTraits{true, true, QStringLiteral("vfat")};
    // The clock is moved before watch() to show that the cadence counts from that call: 500 ms + 3
    // s = 3.5 s, and not 3 s.
    rig.clock->advanceTo(500ms);
    rig.watch({QStringLiteral("/w/card")});
    // The set-up does its own stat, which is left out here so that only the reads made by the
    // polls are compared.
    const std::size_t statsAtWatch = rig.probe->stats.size();
    rig.clock->advanceTo(10s);
    std::vector<nanoseconds> pollReads;
    for (std::size_t i = statsAtWatch; i < rig.probe->stats.size(); ++i)
        pollReads.push_back(rig.probe->stats[i].first);
    EXPECT_EQ(pollReads, ms({3500, 6500, 9500})) << describe(pollReads);
    EXPECT_TRUE(rig.reports.empty());
}

// A recheck reports without looking for a change: the folder here stays as it is, and the owner
// still hears at 10 s and 35 s.
TEST(DirectoryWatcherTiming, RecheckReplacesThePendingOneAndIgnoresLocalFolders)
{
    struct Case {
        const char *name;
        std::vector<nanoseconds> rechecks;
        bool unmountAt5s; // the share leaves the mount table before the second call
        std::vector<nanoseconds> reports;
    };
    const Case cases[] = {
        {"one call", ms({0}), false, ms({10000, 35000})},
        {"called again 5 s later: the first is cancelled", ms({0, 5000}), false, ms({15000, 40000})},
        {"no network folder at the second call: the first keeps running", ms({0, 5000}), true, ms({10000, 35000})},
    };
    for (const Case &c : cases) {
        NetworkMounts mounts(QStringLiteral("/net"));
        Rig rig;
        rig.probe->put(QStringLiteral("/net/share"), 9);
        rig.watch({QStringLiteral("/net/share")});
        for (nanoseconds t : c.rechecks) {
            // `t` is captured by value because the loop variable is gone when the timer fires; the
            // objects taken by reference live until after advanceTo().
            rig.at(t, [&, t] {
                if (c.unmountAt5s && t == 5s) {
                    mounts.unmount();
                    // The table keeps a cached list of mount points. Asking with `true` makes it
                    // read the rewritten file, so that the second call really finds no network
                    // folder.
                    MountTable::shared().networkMountPoints(true);
                }
                rig.watcher->recheckNetworkFolders();
            });
        }
        rig.clock->advanceTo(60s);
        EXPECT_EQ(rig.reports, c.reports) << c.name << ": got " << describe(rig.reports);
    }

    Rig local;
    local.probe->put(QStringLiteral("/w/a"), 1);
    local.probe->folders[QStringLiteral("/w/a")].volume = VolumeTraits{true, true, QStringLiteral("vfat")};
    local.watch({QStringLiteral("/w/a")});
    local.watcher->recheckNetworkFolders();
    EXPECT_FALSE(local.watcher->hasRechecksPending()) << "a polled folder off the network has no rechecks";
}

TEST(DirectoryWatcher, SameFoldersUnchangedKeepTheirWatchesAndPollLoop)
{
    Rig rig;
    rig.probe->put(QStringLiteral("/w/a"), 1);
    rig.probe->put(QStringLiteral("/w/b"), 2);
    // Volume traits are read once per device, so with the same device number this folder would be
    // given the ext4 traits of the other and would not be polled.
    rig.probe->folders[QStringLiteral("/w/b")].status->identity.device = 43; // another volume
    rig.probe->folders[QStringLiteral("/w/b")].volume = VolumeTraits{true, true, QStringLiteral("exfat")};
    rig.watch({QStringLiteral("/w/a"), QStringLiteral("/w/b")});
    ASSERT_EQ(rig.probe->addWatchCalls, 2);

    rig.clock->advanceTo(2s);
    // Duplicates and another spelling of the same folders collapse into the same set.
    rig.watch({QStringLiteral("/w/b/"), QStringLiteral("/w/a"), QStringLiteral("/w/./a")});
    EXPECT_EQ(rig.probe->addWatchCalls, 2) << "no watch was set again";
    EXPECT_EQ(rig.probe->activeWatches(), 2);
    EXPECT_EQ(rig.watcher->sourceCount(), 2);

    // The change at 2.5 s tells the two cadences apart: a loop running since the first watch()
    // polls at 3 s, while one restarted by the second call at 2 s would poll at 5 s.
    rig.at(2500ms, [&] { rig.probe->touch(QStringLiteral("/w/b"), 3000s); });
    rig.clock->advanceTo(5s);
    EXPECT_EQ(rig.reports, ms({3000})) << "the poll loop kept its 3 s cadence from the first watch";
}

// A folder counts as the same while its device and inode match and its watch has not ended. Its
// modification time plays no part, or each new file in it would cause a rebuild.
TEST(DirectoryWatcher, RebuildsWhenAFolderIsNoLongerTheSame)
{
    struct Case {
        const char *name;
        std::function<void(Rig &)> change;
        bool rebuilds;
    };
    const QString a = QStringLiteral("/w/a");
    const Case cases[] = {
        {"nothing changed", [](Rig &) {}, false},
        {"replaced by another folder", [&](Rig &r) { r.probe->put(a, 99); }, true},
        {"deleted", [&](Rig &r) { r.probe->folders.erase(a); }, true},
        {"on another device", [&](Rig &r) { r.probe->folders[a].status->identity.device = 43; }, true},
        // ext4 hands a freed inode number to the next folder made: the identity alone would
        // keep a dead watch.
        {"recreated with the old inode number after the kernel dropped the watch",
         [&](Rig &r) { r.probe->fire(a, Event::watchEnded); }, true},
        {"modified only", [&](Rig &r) { r.probe->touch(a, 5000s); }, false},
    };
    for (const Case &c : cases) {
        Rig rig;
        rig.probe->put(a, 1);
        rig.watch({a});
        c.change(rig);
        // Gives the report of the ended watch time to go out before the folders are watched again.
        rig.clock->advanceBy(1s);
        rig.watch({a});
        // The deleted folder counts 2 as well: setting its watch is tried again and fails. The
        // rebuild also has to release the old watch, which is why at most one is active below.
        EXPECT_EQ(rig.probe->addWatchCalls, c.rebuilds ? 2 : 1) << c.name;
        const bool exists = rig.probe->folders.contains(a);
        EXPECT_EQ(rig.probe->activeWatches(), exists ? 1 : 0) << c.name;
        // For the deleted folder value() falls back to an empty identity, so the comparison shows
        // that the old one was removed.
        EXPECT_EQ(rig.watcher->identities().value(QUrl::fromLocalFile(a)),
                  exists ? rig.probe->folders[a].status->identity : FileIdentity{}) << c.name;
    }
}

TEST(DirectoryWatcher, FoldersThatCannotBeWatchedArePolledAndRebuiltEachTime)
{
    Rig rig;
    rig.probe->put(QStringLiteral("/w/locked"), 5, 1000s);
    rig.probe->folders[QStringLiteral("/w/locked")].watchable = false; // the watch limit, say
    rig.watch({QStringLiteral("/w/locked"), QStringLiteral("/w/missing")});
    EXPECT_EQ(rig.watcher->sourceCount(), 0);
    EXPECT_TRUE(rig.watcher->identities().isEmpty());
    // The two failures differ in what the polls start from: the unwatchable folder has a known
    // time, the missing one has none.
    const QHash<QUrl, DirectoryWatcher::ModificationDate> expected = {
        {QUrl::fromLocalFile(QStringLiteral("/w/locked")), 1000s}, // readable, though not watchable
        {QUrl::fromLocalFile(QStringLiteral("/w/missing")), std::nullopt},
    };
    EXPECT_EQ(rig.watcher->polled(), expected);

    // Without any watch the same set is set up again, and the poll loop starts afresh.
    rig.clock->advanceTo(2s);
    rig.watch({QStringLiteral("/w/locked"), QStringLiteral("/w/missing")});
    EXPECT_EQ(rig.probe->addWatchCalls, 4);
    rig.at(6s, [&] { rig.probe->touch(QStringLiteral("/w/locked"), 2000s); });
    // Going from no time to a known one counts as a change. The second watch() came at 2 s, so the
    // polls fall on 5, 8, 11 and 14 s: the change at 6 s is found at 8 s and the folder that
    // appears at 12 s at 14 s.
    rig.at(12s, [&] { rig.probe->put(QStringLiteral("/w/missing"), 6); });
    rig.clock->advanceTo(20s);
    EXPECT_EQ(rig.reports, ms({8000, 14000})) << "each at the poll after it: " << describe(rig.reports);
}

// An owner reloads on every report and watches the same folders again: a folder that can be
// read but not watched must not make that a loop.
TEST(DirectoryWatcher, AnOwnerReloadingOnEachReportDoesNotLoop)
{
    Rig rig;
    rig.probe->put(QStringLiteral("/w/locked"), 5);
    rig.probe->folders[QStringLiteral("/w/locked")].watchable = false;
    // This takes the place of the rig's own callback, so the instant is recorded by hand. Each
    // watch() from here sets the folder up anew and reads its current time, so the next poll
    // compares 2000 s with 2000 s and stays quiet.
    rig.watcher->setOnChange([&] {
        rig.reports.push_back(rig.clock->now());
        rig.watch({QStringLiteral("/w/locked")});
    });
    rig.watch({QStringLiteral("/w/locked")});
    rig.at(4s, [&] { rig.probe->touch(QStringLiteral("/w/locked"), 2000s); });
    rig.clock->advanceTo(60s);
    EXPECT_EQ(rig.reports, ms({6000})) << describe(rig.reports);
}

TEST(DirectoryWatcher, StatFailingAfterTheWatchLeavesNoIdentity)
{
    Rig rig;
    rig.probe->folders[QStringLiteral("/w/a")] = {}; // watchable, but stat fails
    rig.watch({QStringLiteral("/w/a")});
    EXPECT_EQ(rig.watcher->sourceCount(), 1);
    EXPECT_TRUE(rig.watcher->identities().isEmpty());
    // No identity before and none now counts as the same folder, so the live watch is kept. Once
    // stat gives an identity, it differs from the missing one and the folder is set up again.
    rig.watch({QStringLiteral("/w/a")});
    EXPECT_EQ(rig.probe->addWatchCalls, 1) << "stat fails again: still the same";
    rig.probe->put(QStringLiteral("/w/a"), 4);
    rig.watch({QStringLiteral("/w/a")});
    EXPECT_EQ(rig.probe->addWatchCalls, 2) << "stat works now: rebuilt";
}

// The network mount decides first, whatever is known of the volume. Otherwise an unreadable volume
// is not polled, a removable or FUSE one is, and for the rest the type name decides regardless of
// case.
TEST(DirectoryWatcher, NeedsPollingDecision)
{
    struct Case {
        const char *name;
        bool onNetwork;
        std::optional<VolumeTraits> volume;
        bool polled;
    };
    const Case cases[] = {
        {"network mount, whatever the volume", true, VolumeTraits{true, true, QStringLiteral("ext4")}, true},
        {"network mount, unreadable volume", true, std::nullopt, true},
        {"unreadable volume", false, std::nullopt, false},
        {"internal ext4", false, VolumeTraits{true, true, QStringLiteral("ext4")}, false},
        {"internal Btrfs, any case", false, VolumeTraits{true, true, QStringLiteral("BTRFS")}, false},
        {"overlay", false, VolumeTraits{true, true, QStringLiteral("overlay")}, false},
        {"tmpfs", false, VolumeTraits{true, true, QStringLiteral("tmpfs")}, false},
        {"removable ext4 disk", false, VolumeTraits{true, false, QStringLiteral("ext4")}, true},
        {"FUSE", false, VolumeTraits{false, true, QStringLiteral("fuse.sshfs")}, true},
        {"internal exFAT", false, VolumeTraits{true, true, QStringLiteral("exfat")}, true},
        {"internal NTFS", false, VolumeTraits{true, true, QStringLiteral("ntfs3")}, true},
        {"no type name", false, VolumeTraits{true, true, std::nullopt}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DirectoryWatcher::needsPolling(c.onNetwork, c.volume), c.polled) << c.name;
}

TEST(DirectoryWatcher, NothingIsReportedAfterStopOrRelease)
{
    for (const bool release : {false, true}) {
        Rig rig;
        rig.probe->put(QStringLiteral("/w/a"), 1);
        // The vfat type makes the folder polled, so two sources of reports are on their way when
        // the watcher ends: the debounced event due at 200 ms and the changed time that the poll
        // at 3 s would find.
        rig.probe->folders[QStringLiteral("/w/a")].volume = VolumeTraits{true, true, QStringLiteral("vfat")};
        rig.watch({QStringLiteral("/w/a")});
        rig.probe->fire(QStringLiteral("/w/a"));
        rig.probe->touch(QStringLiteral("/w/a"), 7000s);
        rig.clock->advanceBy(100ms); // the event is in, its report pending
        if (release)
            rig.watcher.reset();
        else
            rig.watcher->stop();
        EXPECT_EQ(rig.probe->activeWatches(), 0);
        // An event after the end must reach nobody, since the listener went with the watch.
        rig.probe->fire(QStringLiteral("/w/a"));
        rig.clock->advanceTo(60s);
        EXPECT_TRUE(rig.reports.empty()) << (release ? "released" : "stopped") << ": got " << describe(rig.reports);
        // After a release the pointer is empty, so the watcher's own state can be asked only after
        // a stop.
        if (!release) {
            EXPECT_TRUE(rig.watcher->watchedURLs().isEmpty());
            EXPECT_TRUE(rig.watcher->polled().isEmpty());
            EXPECT_FALSE(rig.watcher->isPolling());
        }
    }
}

TEST(DirectoryWatcher, EmptyListStops)
{
    Rig rig;
    rig.probe->put(QStringLiteral("/w/a"), 1);
    rig.watch({QStringLiteral("/w/a")});
    // An empty list works as a stop: it releases the watches already set and leaves no set behind.
    rig.watch({});
    EXPECT_EQ(rig.watcher->sourceCount(), 0);
    EXPECT_EQ(rig.probe->activeWatches(), 0);
    EXPECT_TRUE(rig.watcher->watchedURLs().isEmpty());
}

TEST(DirectoryWatcher, ANewerWatchVoidsAnOlderResult)
{
    Rig rig;
    rig.holdJobs = true;
    rig.probe->put(QStringLiteral("/w/a"), 1);
    rig.probe->put(QStringLiteral("/w/b"), 2);
    rig.watch({QStringLiteral("/w/a")});
    EXPECT_TRUE(rig.watcher->isSettingUp());
    rig.watch({QStringLiteral("/w/a")}); // the set-up on its way covers it
    EXPECT_EQ(rig.deferred.size(), 1u);
    // Another set needs a job of its own, although the first has not run yet. The older job stays
    // in the queue, but its result no longer counts.
    rig.watch({QStringLiteral("/w/b")});
    ASSERT_EQ(rig.deferred.size(), 2u);

    // The worker finishes both, the older one last; its watch ends with its void result, and
    // an event on it arriving meanwhile is not reported.
    rig.runDeferred(1);
    rig.runDeferred(0);
    // The older job has set a real watch, which lives in its undelivered result. Only the delivery
    // below discards that result, and the watch with it, which leaves one active watch.
    rig.probe->fire(QStringLiteral("/w/a"));
    platform::ManualTimeSource::deliverQueuedCalls();
    EXPECT_FALSE(rig.watcher->isSettingUp());
    EXPECT_EQ(rig.watcher->watchedURLs(), QSet<QUrl>{QUrl::fromLocalFile(QStringLiteral("/w/b"))});
    EXPECT_EQ(rig.watcher->sourceCount(), 1);
    EXPECT_EQ(rig.probe->activeWatches(), 1);
    rig.clock->advanceTo(5s);
    EXPECT_TRUE(rig.reports.empty()) << describe(rig.reports);

    // A stop voids a result too.
    rig.watch({QStringLiteral("/w/a")});
    rig.watcher->stop();
    // Finished jobs leave their slots behind, so the newest job is the last entry and not the
    // first.
    rig.runDeferred(rig.deferred.size() - 1);
    platform::ManualTimeSource::deliverQueuedCalls();
    EXPECT_EQ(rig.watcher->sourceCount(), 0);
    EXPECT_EQ(rig.probe->activeWatches(), 0);
}

TEST(DirectoryWatcher, OwnerMayStopOrReleaseTheWatcherFromItsCallback)
{
    // With the folder on a network mount, a watcher that carried on after the callback would show
    // itself by rechecks at 13 s and 38 s.
    NetworkMounts mounts(QStringLiteral("/net"));
    for (const bool release : {false, true}) {
        Rig rig;
        rig.probe->put(QStringLiteral("/net/a"), 1);
        rig.watch({QStringLiteral("/net/a")});
        // A release here destroys the watcher while it is still inside its own call to the owner.
        // After that call it must not touch its members, start the rechecks or arm the next poll.
        rig.watcher->setOnChange([&] {
            rig.reports.push_back(rig.clock->now());
            if (release)
                rig.watcher.reset();
            else
                rig.watcher->stop();
        });
        rig.at(1s, [&] { rig.probe->touch(QStringLiteral("/net/a"), 9000s); });
        rig.clock->advanceTo(60s);
        EXPECT_EQ(rig.reports, ms({3000})) << (release ? "released" : "stopped") << ": no rechecks, no next poll";
    }
}

// Re-aiming (a pane unfolding or folding a folder) keeps what both sets share: the kernel
// watches, and the report of an event that came just before.
TEST(DirectoryWatcher, ReaimingKeepsSharedWatchesAndDeliversThePendingReport)
{
    const QString p = QStringLiteral("/w/p"), s = QStringLiteral("/w/p/s"), t = QStringLiteral("/w/p/t");
    // `watchesAfter` counts the attempts of both calls together. Going from {p, s} to {p, t} gives
    // 2 + 1 = 3, as p is kept and only t is new.
    struct Case {
        const char *name;
        QStringList before, after;
        int watchesAfter;
    };
    const Case cases[] = {
        {"unfold: one folder more", {p}, {p, s}, 2},
        {"fold: one folder less", {p, s}, {p}, 2},
        {"another subfolder: one in, one out", {p, s}, {p, t}, 3},
    };
    for (const Case &c : cases) {
        // The gaps are all shorter than the 200 ms debounce, so the report of the event is still
        // pending when the set changes.
        for (const long gapMs : {20L, 100L, 150L}) {
            SCOPED_TRACE(std::string(c.name) + ", re-aimed " + std::to_string(gapMs) + " ms after the event");
            Rig rig;
            // The length of the path serves as the inode: 4 for p and 6 for both s and t. In the
            // third case only the path tells the two subfolders apart.
            for (const QString &folder : {p, s, t})
                rig.probe->put(folder, quint64(folder.size()));
            rig.watch(c.before);
            rig.at(0ms, [&] { rig.probe->fire(p); });
            rig.at(milliseconds(gapMs), [&] { rig.watch(c.after); });
            rig.clock->advanceTo(5s);
            // The time counts from the event and not from the re-aim, so the report stays at 200
            // ms for each gap. It names p alone; a folder that just joined the set is no change.
            EXPECT_EQ(rig.reports, ms({200})) << describe(rig.reports);
            EXPECT_EQ(rig.reported, (std::vector<std::optional<QSet<QUrl>>>{urls({p})}));
            EXPECT_EQ(rig.probe->addWatchCalls, c.watchesAfter) << "only the new folders are set up";
            EXPECT_EQ(rig.probe->activeWatches(), c.after.size());
            EXPECT_EQ(rig.watcher->watchedURLs(), urls(c.after));
        }
    }
}

// While a live watch follows a folder that is no longer at its path, changes at that path go
// unseen. Setting the folder up again therefore brings one report at once, at 1 s, naming that
// folder only.
TEST(DirectoryWatcher, AFolderSetUpAgainIsReportedOnceWhenItsLiveWatchWasLetGo)
{
    const QString a = QStringLiteral("/w/a"), b = QStringLiteral("/w/b");
    struct Case {
        const char *name;
        std::function<void(Rig &)> change;
        std::vector<nanoseconds> reports;
        std::vector<std::optional<QSet<QUrl>>> named;
    };
    const Case cases[] = {
        // Renamed away and replaced: the watch still follows the old folder.
        {"replaced while its watch lived", [&](Rig &r) { r.probe->put(a, 99); }, ms({1000}), {urls({a})}},
        {"deleted while its watch lived", [&](Rig &r) { r.probe->folders.erase(a); }, ms({1000}), {urls({a})}},
        // The kernel said the watch ended, and that event was reported already.
        {"its watch ended by the kernel", [&](Rig &r) { r.probe->fire(a, Event::watchEnded); }, ms({200}), {urls({a})}},
        {"nothing changed", [](Rig &) {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.probe->put(a, 1);
        rig.probe->put(b, 2);
        rig.watch({a, b});
        c.change(rig);
        rig.clock->advanceTo(1s);
        rig.watch({a, b});
        rig.clock->advanceTo(10s);
        EXPECT_EQ(rig.reports, c.reports) << describe(rig.reports);
        EXPECT_EQ(rig.reported, c.named);
        // The setting-up is done per folder, so b is not watched a second time when a is replaced.
        EXPECT_EQ(std::ranges::count(rig.probe->watchPaths, b), 1) << "the other folder kept its watch";
    }
}

TEST(DirectoryWatcher, VolumeTraitsAreReadOncePerDevice)
{
    Rig rig;
    QStringList folders;
    for (int i = 0; i < 50; ++i) {
        folders.append(QStringLiteral("/w/f%1").arg(i));
        rig.probe->put(folders.last(), quint64(100 + i));
    }
    rig.probe->put(QStringLiteral("/w/usb"), 7);
    // The fifty folders share device 42 and this one is on 43, so 51 set-ups need two reads of
    // volume traits.
    rig.probe->folders[QStringLiteral("/w/usb")].status->identity.device = 43;
    rig.probe->folders[QStringLiteral("/w/usb")].volume = VolumeTraits{true, false, QStringLiteral("vfat")};
    rig.watch(folders + QStringList{QStringLiteral("/w/usb")});
    EXPECT_EQ(rig.watcher->sourceCount(), 51);
    EXPECT_EQ(rig.probe->volumeReads, 2) << "one per device";
    EXPECT_EQ(rig.watcher->polled().keys(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/w/usb"))});

    // Only /w/late is new to the set. Its stat fails, so there is no device whose traits could be
    // read.
    rig.watch(folders + QStringList{QStringLiteral("/w/usb"), QStringLiteral("/w/late")});
    EXPECT_EQ(rig.probe->volumeReads, 2) << "the kept folders are not set up again; a missing one has no volume";
}

// Folders on a network mount are served one job at a time on their own pool; what a re-aim or
// stop made void is let go without running.
TEST(DirectoryWatcher, RemoteFoldersQueueApartAndVoidWorkIsLetGo)
{
    NetworkMounts mounts(QStringLiteral("/net"));
    const QString local = QStringLiteral("/w/local");
    // The remote pool is held so that the test can look at the queue; jobs for the local folder
    // still run at once.
    Rig rig(true);
    rig.probe->put(local, 1);
    for (const char *name : {"a", "b", "c", "d", "1", "2", "3", "4"})
        rig.probe->put(QStringLiteral("/net/") + QLatin1String(name), 11);

    rig.watch({QStringLiteral("/net/a"), local});
    EXPECT_EQ(rig.watcher->sourceCount(), 1) << "the local folder did not wait";
    EXPECT_TRUE(rig.watcher->isSettingUp());
    EXPECT_TRUE(rig.watcher->isOnRemoteLane(QUrl::fromLocalFile(QStringLiteral("/net/a"))));
    EXPECT_FALSE(rig.watcher->isOnRemoteLane(QUrl::fromLocalFile(local)));
    // Each call replaces the remote folder while the first run is still waiting. The watcher has
    // handed over one run only, and when that comes it takes up the latest set, so a and b are
    // never touched.
    rig.watch({QStringLiteral("/net/b"), local});
    rig.watch({QStringLiteral("/net/c"), local});
    EXPECT_EQ(rig.remoteRuns.size(), 1u) << "one job at a time per watcher";
    rig.runRemote();
    EXPECT_EQ(rig.probe->watchPaths, (std::vector<QString>{local, QStringLiteral("/net/c")}));
    EXPECT_FALSE(rig.watcher->isSettingUp());
    // The local folder kept its watch through all three calls, so the two sources are that one and
    // /net/c.
    EXPECT_EQ(rig.watcher->sourceCount(), 2);

    rig.probe->watchPaths.clear();
    rig.watch({QStringLiteral("/net/d")});
    // The run is already with the pool and cannot be taken back, so it has to find out for itself
    // that its work is void.
    rig.watcher->stop();
    rig.runRemote();
    EXPECT_TRUE(rig.probe->watchPaths.empty()) << "a stopped watcher's queued set-up never runs";

    // A job superseded while it runs stops at its next folder.
    rig.watch({QStringLiteral("/net/1"), QStringLiteral("/net/2"), QStringLiteral("/net/3"), QStringLiteral("/net/4")});
    // The hook runs after the path was recorded, so a size of 2 means the job is at /net/2. The
    // new set is given to the watcher from inside the job; its local folder is set up on the spot
    // as the third entry, and the job then goes on to neither /net/3 nor /net/4.
    rig.probe->onAddWatch = [&](const QString &path) {
        if (path.startsWith(QStringLiteral("/net/")) && rig.probe->watchPaths.size() == 2)
            rig.watcher->watch({QUrl::fromLocalFile(local)});
    };
    rig.runRemote();
    EXPECT_EQ(rig.probe->watchPaths.size(), 3u) << "two remote folders, then the local one";
    EXPECT_EQ(rig.watcher->watchedURLs(), urls({local}));
    // The watches already set on /net/1 and /net/2 have to go with the void result and must not
    // stay behind in the probe.
    EXPECT_EQ(rig.probe->activeWatches(), 1) << "the superseded job's watches ended with its result";
}

// A share GVfs serves is a row of the table of its own, with the FUSE type it is served with: a
// folder in it keeps to the lane of folders that may be remote, and counts as on a network mount.
TEST(DirectoryWatcher, AFolderInAGvfsShareIsServedOnTheRemoteLane)
{
    wf::test::GvfsTable gvfs(QStringLiteral("/g"));
    MountTable &table = gvfs.table();
    const platform::GvfsMounts::Mount share = gvfs.smbShare(QStringLiteral("nas"), QStringLiteral("docs"));
    ASSERT_TRUE(gvfs.setShares({share}));
    const QString folder = QStringLiteral("/g/smb-share:server=nas,share=docs/reports");
    const std::vector<MountEntry> entries = table.entries();
    const MountEntry *holding = MountTable::entryHolding(entries, folder);
    ASSERT_NE(holding, nullptr);
    // The row found is that of the share itself and not of the root it lies under, and it carries
    // both the GVfs type and a file system type that may be remote.
    EXPECT_EQ(holding->gvfsType, QStringLiteral("smb-share"));
    EXPECT_TRUE(VolumeTraits::mayBeRemote(holding->fileSystemType));
    // The mount point is the share's own directory, so two shares below one root count as separate
    // mounts.
    EXPECT_EQ(table.networkMountPointOfPath(folder), QStringLiteral("/g/smb-share:server=nas,share=docs"));

    // Holding the remote pool shows which lane the set-up took: the single entry in `remoteRuns`
    // could not come from a job that ran at once.
    Rig rig(true);
    rig.probe->put(folder, 7);
    rig.watch({folder});
    EXPECT_TRUE(rig.watcher->isOnRemoteLane(QUrl::fromLocalFile(folder)));
    EXPECT_EQ(rig.remoteRuns.size(), 1u) << "its set-up went to the remote pool";
    // Lets the held set-up run to its end while the table is still in place.
    rig.runRemote();
}
