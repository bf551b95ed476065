#pragma once

#include "model/FileIdentity.h"
#include "model/VolumeTraits.h"
#include "platform/FolderEventSource.h"
#include "platform/TimeSource.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <array>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace wf {

/// Tells its owner that something changed in one of a small set of folders, so that the
/// owner lists them again. It says in which folders (changedFolders()), never what changed.
///
/// Two mechanisms work side by side. Every folder that can be watched gets a kernel watch
/// (entries added, removed or renamed; files in it written or their status changed; the folder
/// deleted or moved). Folders that the kernel cannot be trusted to report on (network mounts,
/// FUSE, removable disks, file systems other than the common local ones) and folders that
/// cannot be watched at all are polled: their modification time is read again every 3 s, which
/// tells of entries only.
///
/// Kernel events come in bursts; a burst is reported once, 0.2 s after its last event and
/// never later than 1 s after it began. A change found by polling is reported at once, and
/// on a network mount again 10 s and 35 s later unless a kernel event came in the last 4 s
/// (the share's own cache may hide changes for a while).
///
/// GUI thread only; the callback runs there. Every call that may block on a dead mount
/// (stat, the kernel watch's path lookup, the volume reads) runs on a worker, so watch()
/// returns at once and its result is applied when it comes back. Folders that may be remote
/// (network or FUSE, by the mount table) are served one job at a time on a pool of their own,
/// so that a hung share holds one thread per watcher and local folders never wait behind it.
/// Re-aiming keeps the watches of folders in both sets and sets up or ends only the
/// difference; a pending report survives it. Each owner has its own watcher.
class DirectoryWatcher : public QObject
{
    Q_OBJECT
public:
    using Identity = FileIdentity;
    /// A folder's own modification time (it changes when entries are added, removed or
    /// renamed, not when a file inside is rewritten), in nanoseconds since 1970.
    using ModificationDate = std::optional<std::chrono::nanoseconds>;
    using Callback = std::function<void()>;

    /// The calls that may block, behind one seam so that tests can make them fail or hang.
    /// Any thread.
    class Probe
    {
    public:
        struct Status {
            Identity identity;
            std::chrono::nanoseconds modified{};
        };

        virtual ~Probe() = default;
        /// `stat` of the path, links followed.
        virtual std::optional<Status> stat(const QString &path) = 0;
        /// A kernel watch of the folder; its listener is called on another thread.
        virtual std::expected<platform::FolderWatch, platform::PosixError>
        addWatch(const QString &path, platform::FolderEventSource::Listener listener) = 0;
        /// The traits of the volume holding the folder; nothing when they cannot be read.
        virtual std::optional<VolumeTraits> volumeTraits(const QString &path) = 0;

        /// The system's calls and the process's folder event source.
        static std::shared_ptr<Probe> system();
    };

    /// What the watcher runs on. Tests give a ManualTimeSource, a fake probe and a
    /// `runBlocking` that runs its job at once.
    struct Environment {
        std::shared_ptr<platform::TimeSource> time;
        std::shared_ptr<Probe> probe;
        /// Runs a job for local folders off the GUI thread; by default on the watchers' pool.
        std::function<void(std::function<void()>)> runBlocking;
        /// Runs a job for folders that may be remote; by default on the pool kept for them.
        /// Each watcher hands it one job at a time. Empty: `runBlocking`.
        std::function<void(std::function<void()>)> runRemote = {};

        static Environment system();
    };

    /// Waits until the system environment's worker pools have finished every job (tests: before
    /// the fakes those jobs read, such as a mount table, go away).
    static void waitForSystemWorkers();

    static constexpr std::chrono::milliseconds kDebounceDelay{200};
    static constexpr std::chrono::seconds kBurstLimit{1};
    static constexpr std::chrono::seconds kPollInterval{3};
    /// A kernel event this recent means the share's changes are reaching us: no rechecks.
    static constexpr std::chrono::seconds kRecentEventWindow{4};
    /// Delays of the rechecks after a change on a network mount: 10 s, then 25 s more.
    static constexpr std::array<std::chrono::seconds, 2> kSettleDelays{std::chrono::seconds(10), std::chrono::seconds(25)};

    explicit DirectoryWatcher(QObject *parent = nullptr);
    explicit DirectoryWatcher(Environment environment, QObject *parent = nullptr);
    /// Ends every watch; nothing pending is reported.
    ~DirectoryWatcher() override;

    /// Called when a change is reported; may be replaced or cleared at any time. It may
    /// call watch() or stop(), or destroy the watcher.
    void setOnChange(Callback onChange) { m_onChange = std::move(onChange); }
    /// While the callback runs: the watched folders the report is about (whose kernel watch
    /// fired or whose time changed); nothing when any of them may have changed.
    const std::optional<QSet<QUrl>> &changedFolders() const { return m_reported; }

    /// Makes the watch cover exactly these folders (file URLs; duplicates collapse). Cheap
    /// when nothing changed, so owners call it on every load: the same folders, still the
    /// same on disk, keep their watches and poll loop. Another set keeps the watches of the
    /// folders it shares with the current one and sets up only the new folders. A folder whose
    /// live watch had to be set up again is reported once afterwards (anything may have changed
    /// meanwhile). An empty list stops the watcher.
    void watch(const QList<QUrl> &folders);
    /// Ends the current watch: nothing is reported until the next watch().
    void stop();
    /// Schedules two further reports, 10 s and 35 s from now, when a polled folder lies on a
    /// network mount (replacing rechecks already scheduled); does nothing otherwise.
    void recheckNetworkFolders();

    /// Whether the polling decision holds for a folder: on a network mount, on a volume that
    /// is not local or not internal, or on a file system other than the common local ones.
    /// Volume traits that cannot be read mean no polling (the kernel watch alone). Pure.
    static bool needsPolling(bool onNetworkMount, const std::optional<VolumeTraits> &volume);

    // What the watch holds, for owners and tests.
    const QSet<QUrl> &watchedURLs() const { return m_watchedURLs; }
    const QHash<QUrl, Identity> &identities() const { return m_identities; }
    const QHash<QUrl, ModificationDate> &polled() const { return m_polled; }
    /// Folders with a kernel watch.
    int sourceCount() const { return int(m_sources.size()); }
    /// Whether a watch() or its check is still waiting for the worker.
    bool isSettingUp() const { return !m_pending.isEmpty() || !m_checks.empty(); }
    /// Whether a folder's calls run apart from those of local folders (it may be remote).
    bool isOnRemoteLane(const QUrl &folder) const { return m_remote.contains(folder); }
    bool isPolling() const;
    bool hasRechecksPending() const;

private:
    class Relay;
    class Lane;
    struct Job;
    struct BuildResult;
    struct UrlHash {
        std::size_t operator()(const QUrl &url) const { return qHash(url); }
    };

    void setUp(const QList<QUrl> &folders);
    void release(const QUrl &folder);
    using WorkMaker = std::function<std::function<void()>(std::shared_ptr<Job>, QList<QUrl>)>;
    /// Queues one job per lane for these folders, each made by `work`; how many were queued.
    int dispatch(const QList<QUrl> &folders, std::vector<std::shared_ptr<Job>> &jobs, const WorkMaker &work);
    void applyBuild(BuildResult &result);
    void startCheck(const QList<QUrl> &folders);
    void applyCheck(const std::shared_ptr<Job> &job, const QHash<QUrl, std::optional<Identity>> &identities);
    void takeRelayedEvents();
    void scheduleDebounce();
    void notePolled(const QUrl &folder, ModificationDate date);
    void startPolling();
    void scheduleNextPoll();
    void pollCycle(quint64 serial);
    void applyPoll(quint64 serial, quint64 revision, const QHash<QUrl, ModificationDate> &dates);
    void settleStep(quint64 serial, std::size_t step);
    void report(std::optional<QSet<QUrl>> folders);
    void voidPendingResults();

    Environment m_env;
    Callback m_onChange;
    std::shared_ptr<Relay> m_relay;
    std::shared_ptr<Lane> m_localLane;
    std::shared_ptr<Lane> m_remoteLane;

    std::unordered_map<QUrl, platform::FolderWatch, UrlHash> m_sources;
    QSet<QUrl> m_watchedURLs;
    QHash<QUrl, Identity> m_identities;
    QHash<QUrl, ModificationDate> m_polled;
    /// Folders served on the remote lane, decided when each is set up.
    QSet<QUrl> m_remote;
    /// Folders whose kernel watch the kernel ended (deleted, unmounted): they fail the
    /// sameness check of watch(), even when a new folder got the old inode number.
    QSet<QUrl> m_droppedWatches;
    /// Folders waiting for their set-up, with the job that sets them up.
    QHash<QUrl, std::shared_ptr<Job>> m_pending;
    /// Folders whose live watch was let go to be set up again: reported once they are back.
    QSet<QUrl> m_reportWhenBack;
    std::vector<std::shared_ptr<Job>> m_checks;
    std::vector<std::shared_ptr<Job>> m_pollJobs;

    std::optional<std::chrono::nanoseconds> m_lastEventAt;
    std::optional<std::chrono::nanoseconds> m_burstStart;
    /// Folders named by the events of the pending debounced report.
    QSet<QUrl> m_fired;
    std::optional<QSet<QUrl>> m_reported;

    std::unique_ptr<platform::Timer> m_debounceTimer;
    std::unique_ptr<platform::Timer> m_pollTimer;
    std::unique_ptr<platform::Timer> m_settleTimer;

    /// Bumped by stop(): events of the watches it ended are void.
    quint64 m_generation = 0;
    /// Bumped by every new poll loop and stop(): reads of an older loop are void.
    quint64 m_pollSerial = 0;
    /// Bumped whenever a folder enters or leaves `m_polled`: a read begun before is void (a
    /// folder set up meanwhile has a newer date than the read).
    quint64 m_polledRevision = 0;
    int m_pollReads = 0;
    quint64 m_settleSerial = 0;
};

} // namespace wf
