#include "model/DirectoryWatcher.h"

#include "model/MountTable.h"
#include "platform/Paths.h"

#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

#include <sys/stat.h>

namespace wf {

using std::chrono::nanoseconds;
using platform::FolderEventSource;

namespace {

class SystemProbe final : public DirectoryWatcher::Probe
{
public:
    std::optional<Status> stat(const QString &path) override
    {
        const std::optional<QByteArray> native = platform::nativePath(path);
        struct stat st {};
        if (!native || ::stat(native->constData(), &st) != 0)
            return std::nullopt;
        return Status{{quint64(st.st_dev), quint64(st.st_ino)},
                      std::chrono::seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec)};
    }

    std::expected<platform::FolderWatch, platform::PosixError>
    addWatch(const QString &path, FolderEventSource::Listener listener) override
    {
        // A file another program rewrites in place changes no entry, yet its size, its date
        // and its picture shown change.
        return FolderEventSource::shared().addWatch(path, std::move(listener), FolderEventSource::Interest::entriesAndContents);
    }

    std::optional<VolumeTraits> volumeTraits(const QString &path) override { return VolumeTraits::read(path); }
};

// The watchers' own pools, apart from the app's utility pool. Local folders answer at once;
// a dead mount can hold a thread for minutes, so the calls for folders that may be remote
// have a bounded pool of their own, where each watcher queues one job at a time.
QThreadPool *makePool(const QString &name, int threads)
{
    auto *p = new QThreadPool;
    p->setObjectName(name);
    p->setThreadPriority(QThread::LowPriority);
    p->setMaxThreadCount(threads);
    p->setExpiryTimeout(30000);
    return p;
}

QThreadPool *localPool()
{
    static QThreadPool *pool = makePool(QStringLiteral("folderWatchers"), 4);
    return pool;
}

QThreadPool *remotePool()
{
    static QThreadPool *pool = makePool(QStringLiteral("remoteFolderWatchers"), 8);
    return pool;
}

} // namespace

std::shared_ptr<DirectoryWatcher::Probe> DirectoryWatcher::Probe::system()
{
    static const std::shared_ptr<Probe> probe = std::make_shared<SystemProbe>();
    return probe;
}

void DirectoryWatcher::waitForSystemWorkers()
{
    remotePool()->waitForDone();
    localPool()->waitForDone();
}

DirectoryWatcher::Environment DirectoryWatcher::Environment::system()
{
    return {platform::TimeSource::system(), Probe::system(),
            [](std::function<void()> job) { localPool()->start(std::move(job)); },
            [](std::function<void()> job) { remotePool()->start(std::move(job)); }};
}

// One piece of work for a set of folders, shared between the GUI thread and its worker.
struct DirectoryWatcher::Job {
    /// Set on the GUI thread when the work is void (stopped, or none of its folders wanted any
    /// more); the worker looks before every folder, so a superseded job stops at the next one.
    std::atomic<bool> cancelled{false};
    /// Folders of a set-up still wanted (GUI thread only).
    int wanted = 0;

    bool skips(const QUrl &folder)
    {
        if (cancelled.load(std::memory_order_relaxed))
            return true;
        std::lock_guard guard(m_lock);
        return m_dropped.contains(folder);
    }

    /// The folder left the watch before its set-up (GUI thread).
    void drop(const QUrl &folder)
    {
        {
            std::lock_guard guard(m_lock);
            m_dropped.insert(folder);
        }
        if (--wanted <= 0)
            cancelled = true;
    }

private:
    std::mutex m_lock;
    QSet<QUrl> m_dropped;
};

// Where a watcher's jobs run. The local lane hands each job to the pool; the remote lane runs
// one job at a time, so that a hung share holds at most one thread per watcher, and forgets
// queued jobs that became void without waiting for their turn.
class DirectoryWatcher::Lane : public std::enable_shared_from_this<Lane>
{
public:
    using Runner = std::function<void(std::function<void()>)>;

    Lane(Runner run, bool serial) : m_run(std::move(run)), m_serial(serial) { }

    void push(std::shared_ptr<Job> job, std::function<void()> work)
    {
        if (!m_serial) {
            m_run([job = std::move(job), work = std::move(work)] {
                if (!job->cancelled)
                    work();
            });
            return;
        }
        {
            std::lock_guard guard(m_lock);
            m_queue.push_back({std::move(job), std::move(work)});
            if (m_running)
                return;
            m_running = true;
        }
        m_run([lane = shared_from_this()] { lane->drain(); });
    }

    /// Lets go of the queued jobs that became void.
    void dropVoid()
    {
        std::lock_guard guard(m_lock);
        std::erase_if(m_queue, [](const Entry &entry) { return entry.job->cancelled.load(); });
    }

private:
    struct Entry {
        std::shared_ptr<Job> job;
        std::function<void()> work;
    };

    void drain()
    {
        for (;;) {
            Entry next;
            {
                std::lock_guard guard(m_lock);
                if (m_queue.empty()) {
                    m_running = false;
                    return;
                }
                next = std::move(m_queue.front());
                m_queue.pop_front();
            }
            if (!next.job->cancelled)
                next.work();
        }
    }

    const Runner m_run;
    const bool m_serial;
    std::mutex m_lock;
    std::deque<Entry> m_queue;
    bool m_running = false;
};

// Carries kernel events and worker results back to the GUI thread. Listeners and jobs hold
// it, not the watcher: once the watcher detaches it on destruction, nothing more is posted,
// and what was posted already is dropped by Qt with the watcher.
//
// Events are folded: however many arrive, one call is queued until the GUI thread has taken
// them, with the folders they came from. Events of a watch ended by stop() (an older
// generation) are dropped.
class DirectoryWatcher::Relay : public std::enable_shared_from_this<Relay>
{
public:
    explicit Relay(DirectoryWatcher *target) : m_target(target) { }

    void detach()
    {
        std::lock_guard guard(m_lock);
        m_target = nullptr;
    }

    void setGeneration(quint64 generation)
    {
        std::lock_guard guard(m_lock);
        m_generation = generation;
        m_fired.clear();
        m_ended.clear();
    }

    FolderEventSource::Listener listenerFor(quint64 generation, const QUrl &folder)
    {
        return [relay = shared_from_this(), generation, folder](FolderEventSource::Event event) {
            relay->noteEvent(generation, folder, event);
        };
    }

    struct Taken {
        quint64 generation;
        QSet<QUrl> fired;
        QSet<QUrl> ended;
    };

    Taken take()
    {
        std::lock_guard guard(m_lock);
        m_scheduled = false;
        return {m_generation, std::exchange(m_fired, {}), std::exchange(m_ended, {})};
    }

    /// Queues `fn(watcher)` on the GUI thread; does nothing once detached.
    template<typename Fn>
    void post(Fn fn)
    {
        std::lock_guard guard(m_lock);
        if (m_target)
            QMetaObject::invokeMethod(m_target, [target = m_target, fn] { fn(*target); }, Qt::QueuedConnection);
    }

private:
    void noteEvent(quint64 generation, const QUrl &folder, FolderEventSource::Event event)
    {
        std::lock_guard guard(m_lock);
        if (!m_target || generation != m_generation)
            return;
        m_fired.insert(folder); // an overflow, too, is a change of every folder
        if (event == FolderEventSource::Event::watchEnded)
            m_ended.insert(folder);
        if (!m_scheduled) {
            m_scheduled = true;
            QMetaObject::invokeMethod(m_target, [target = m_target] { target->takeRelayedEvents(); }, Qt::QueuedConnection);
        }
    }

    std::mutex m_lock;
    DirectoryWatcher *m_target;
    quint64 m_generation = 0;
    bool m_scheduled = false;
    QSet<QUrl> m_fired;
    QSet<QUrl> m_ended;
};

struct DirectoryWatcher::BuildResult {
    struct Folder {
        QUrl url;
        bool onNetworkMount = false;
        bool watched = false;
        platform::FolderWatch watch;
        std::optional<Probe::Status> status;
        std::optional<VolumeTraits> volume;
    };
    std::shared_ptr<Job> job;
    quint64 generation = 0;
    std::vector<Folder> folders;
};

DirectoryWatcher::DirectoryWatcher(QObject *parent) : DirectoryWatcher(Environment::system(), parent)
{
}

DirectoryWatcher::DirectoryWatcher(Environment environment, QObject *parent)
    : QObject(parent)
    , m_env(std::move(environment))
    , m_relay(std::make_shared<Relay>(this))
    , m_localLane(std::make_shared<Lane>(m_env.runBlocking, false))
    , m_remoteLane(std::make_shared<Lane>(m_env.runRemote ? m_env.runRemote : m_env.runBlocking, true))
    , m_debounceTimer(m_env.time->makeTimer())
    , m_pollTimer(m_env.time->makeTimer())
    , m_settleTimer(m_env.time->makeTimer())
{
}

DirectoryWatcher::~DirectoryWatcher()
{
    m_relay->detach();
    voidPendingResults();
    m_sources.clear();
}

bool DirectoryWatcher::needsPolling(bool onNetworkMount, const std::optional<VolumeTraits> &volume)
{
    if (onNetworkMount)
        return true;
    if (!volume)
        return false;
    if (!volume->isLocal || !volume->isInternal)
        return true;
    if (!volume->typeName)
        return false;
    static const QStringList kTrusted = {
        QStringLiteral("ext2"), QStringLiteral("ext3"), QStringLiteral("ext4"), QStringLiteral("xfs"),
        QStringLiteral("btrfs"), QStringLiteral("f2fs"), QStringLiteral("tmpfs"), QStringLiteral("zfs"),
        QStringLiteral("overlay"),
    };
    return !kTrusted.contains(volume->typeName->toLower());
}

bool DirectoryWatcher::isPolling() const
{
    return m_pollTimer->isActive() || m_pollReads > 0;
}

bool DirectoryWatcher::hasRechecksPending() const
{
    return m_settleTimer->isActive();
}

void DirectoryWatcher::watch(const QList<QUrl> &folders)
{
    // A folder watched already is in canonical form: only the others are put in it (owners
    // hand over a thousand unfolded folders on every unfold).
    QSet<QUrl> wanted;
    wanted.reserve(folders.size());
    for (const QUrl &url : folders)
        wanted.insert(m_watchedURLs.contains(url) ? url : platform::canonicalUrl(url));
    if (wanted.isEmpty()) {
        stop();
        return;
    }

    if (wanted == m_watchedURLs) {
        // A set-up or check on its way reads the disk after this call.
        if (!m_pending.isEmpty() || !m_checks.empty())
            return;
        // Folders without a kernel watch (none could be set, or the kernel ended it) are set
        // up afresh; the others are checked for being still the same folders.
        QList<QUrl> again, kept;
        for (const QUrl &url : std::as_const(wanted))
            (!m_sources.contains(url) || m_droppedWatches.contains(url) ? again : kept).append(url);
        for (const QUrl &url : std::as_const(again))
            release(url);
        setUp(again);
        startCheck(kept);
        return;
    }

    // Another set: what both share keeps its watch, its poll entry and any pending report.
    QList<QUrl> added;
    for (const QUrl &url : std::as_const(m_watchedURLs)) {
        if (!wanted.contains(url))
            release(url);
        else if (m_droppedWatches.contains(url)) {
            release(url);
            added.append(url);
        }
    }
    for (const QUrl &url : std::as_const(wanted)) {
        if (!m_watchedURLs.contains(url))
            added.append(url);
    }
    m_watchedURLs = std::move(wanted);
    m_remoteLane->dropVoid();
    setUp(added);
}

void DirectoryWatcher::release(const QUrl &folder)
{
    m_sources.erase(folder);
    m_identities.remove(folder);
    if (m_polled.remove(folder)) {
        ++m_polledRevision;
        if (m_polled.isEmpty()) {
            m_pollTimer->stop();
            ++m_pollSerial;
            m_pollReads = 0;
            for (const std::shared_ptr<Job> &job : std::exchange(m_pollJobs, {}))
                job->cancelled = true;
        }
    }
    m_remote.remove(folder);
    m_droppedWatches.remove(folder);
    m_reportWhenBack.remove(folder);
    if (const std::shared_ptr<Job> job = m_pending.take(folder))
        job->drop(folder);
}

void DirectoryWatcher::voidPendingResults()
{
    ++m_generation;
    m_relay->setGeneration(m_generation);
    for (const std::shared_ptr<Job> &job : std::as_const(m_pending))
        job->cancelled = true;
    m_pending.clear();
    for (const std::vector<std::shared_ptr<Job>> *jobs : {&m_checks, &m_pollJobs}) {
        for (const std::shared_ptr<Job> &job : *jobs)
            job->cancelled = true;
    }
    m_checks.clear();
    m_pollJobs.clear();
    m_remoteLane->dropVoid();
}

void DirectoryWatcher::stop()
{
    m_debounceTimer->stop();
    m_burstStart.reset();
    m_fired.clear();
    m_sources.clear();
    m_watchedURLs.clear();
    m_identities.clear();
    m_polled.clear();
    ++m_polledRevision;
    m_remote.clear();
    m_droppedWatches.clear();
    m_reportWhenBack.clear();
    m_pollTimer->stop();
    ++m_pollSerial;
    m_pollReads = 0;
    m_settleTimer->stop();
    ++m_settleSerial;
    m_lastEventAt.reset();
    voidPendingResults();
}

int DirectoryWatcher::dispatch(const QList<QUrl> &folders, std::vector<std::shared_ptr<Job>> &jobs, const WorkMaker &work)
{
    QList<QUrl> local, remote;
    for (const QUrl &url : folders)
        (m_remote.contains(url) ? remote : local).append(url);
    int queued = 0;
    for (const auto &[part, lane] : {std::pair(&local, m_localLane.get()), std::pair(&remote, m_remoteLane.get())}) {
        if (part->isEmpty())
            continue;
        auto job = std::make_shared<Job>();
        jobs.push_back(job);
        ++queued;
        lane->push(job, work(job, *part));
    }
    return queued;
}

void DirectoryWatcher::setUp(const QList<QUrl> &folders)
{
    if (folders.isEmpty())
        return;
    // Which folders lie on network or FUSE mounts is known from the mount table alone (/proc,
    // never the folder): read once for the whole set, it decides here where each folder's
    // calls run. Everything that touches a folder goes to a worker.
    MountTable &mounts = MountTable::shared();
    const std::vector<MountEntry> entries = mounts.entries(true);
    auto local = std::make_shared<BuildResult>();
    auto remote = std::make_shared<BuildResult>();
    for (const QUrl &url : folders) {
        const QString path = platform::localPath(url).value_or(QString());
        const MountEntry *holding = MountTable::entryHolding(entries, path);
        // An unreadable table tells nothing: the folder is taken to be remote.
        const bool onRemote = !holding || VolumeTraits::mayBeRemote(holding->fileSystemType);
        BuildResult::Folder folder;
        folder.url = url;
        folder.onNetworkMount = mounts.networkMountPointOfPath(path).has_value();
        (onRemote ? remote : local)->folders.push_back(std::move(folder));
        if (onRemote)
            m_remote.insert(url);
    }
    for (const std::shared_ptr<BuildResult> &result : {local, remote}) {
        if (result->folders.empty())
            continue;
        result->job = std::make_shared<Job>();
        result->job->wanted = int(result->folders.size());
        result->generation = m_generation;
        for (const BuildResult::Folder &folder : result->folders)
            m_pending.insert(folder.url, result->job);
        Lane &lane = result == remote ? *m_remoteLane : *m_localLane;
        lane.push(result->job, [result, probe = m_env.probe, relay = m_relay] {
            // The volume traits are the file system's: read once per device, not per folder.
            std::vector<std::pair<quint64, std::optional<VolumeTraits>>> volumes;
            for (BuildResult::Folder &folder : result->folders) {
                if (result->job->skips(folder.url))
                    continue;
                const QString path = platform::localPath(folder.url).value_or(QString());
                auto watch = probe->addWatch(path, relay->listenerFor(result->generation, folder.url));
                folder.status = probe->stat(path);
                if (!watch)
                    continue;
                folder.watched = true;
                folder.watch = std::move(*watch);
                if (folder.onNetworkMount)
                    continue;
                if (!folder.status) {
                    folder.volume = probe->volumeTraits(path);
                    continue;
                }
                const quint64 device = folder.status->identity.device;
                const auto known = std::ranges::find(volumes, device, &std::pair<quint64, std::optional<VolumeTraits>>::first);
                if (known != volumes.end()) {
                    folder.volume = known->second;
                } else {
                    folder.volume = probe->volumeTraits(path);
                    volumes.emplace_back(device, folder.volume);
                }
            }
            relay->post([result](DirectoryWatcher &watcher) { watcher.applyBuild(*result); });
        });
    }
}

void DirectoryWatcher::applyBuild(BuildResult &result)
{
    QSet<QUrl> back;
    for (BuildResult::Folder &folder : result.folders) {
        const auto pending = m_pending.constFind(folder.url);
        if (pending == m_pending.cend() || *pending != result.job)
            continue; // left the watch or set up anew meanwhile: the result's watch ends with it
        m_pending.erase(pending);
        if (m_reportWhenBack.remove(folder.url))
            back.insert(folder.url);
        if (!folder.watched) {
            // Cannot be watched (missing, no permission, not a folder, the watch limit): only
            // polled. Unlike a failed open, a failed kernel watch says nothing about whether
            // the folder can be read, so it starts from the date it has now; with no date, the
            // first poll would report a change that did not happen, the owner would reload and
            // watch again, and so on every 3 s.
            notePolled(folder.url, folder.status ? ModificationDate(folder.status->modified) : std::nullopt);
            continue;
        }
        if (folder.status)
            m_identities.insert(folder.url, folder.status->identity);
        if (needsPolling(folder.onNetworkMount, folder.volume))
            notePolled(folder.url, folder.status ? ModificationDate(folder.status->modified) : std::nullopt);
        m_sources.insert_or_assign(folder.url, std::move(folder.watch));
    }
    // A live watch was let go and set again: what changed in between was never reported.
    if (!back.isEmpty())
        report(back);
}

void DirectoryWatcher::startCheck(const QList<QUrl> &folders)
{
    if (folders.isEmpty())
        return;
    dispatch(folders, m_checks, [probe = m_env.probe, relay = m_relay](std::shared_ptr<Job> job, QList<QUrl> folders) {
        return [job, folders, probe, relay] {
            QHash<QUrl, std::optional<Identity>> found;
            for (const QUrl &url : folders) {
                if (job->skips(url))
                    break;
                const std::optional<QString> path = platform::localPath(url);
                const auto status = path ? probe->stat(*path) : std::nullopt;
                found.insert(url, status ? std::optional(status->identity) : std::nullopt);
            }
            relay->post([job, found](DirectoryWatcher &watcher) { watcher.applyCheck(job, found); });
        };
    });
}

void DirectoryWatcher::applyCheck(const std::shared_ptr<Job> &job, const QHash<QUrl, std::optional<Identity>> &found)
{
    const auto it = std::ranges::find(m_checks, job);
    if (it == m_checks.end())
        return; // voided by stop()
    m_checks.erase(it);
    QList<QUrl> again;
    for (auto entry = found.cbegin(); entry != found.cend(); ++entry) {
        const QUrl &url = entry.key();
        // Folders that left the watch or are being set up anew meanwhile are not this check's.
        if (!m_watchedURLs.contains(url) || m_pending.contains(url))
            continue;
        const std::optional<Identity> &now = entry.value();
        const auto known = m_identities.constFind(url);
        const bool same = !m_droppedWatches.contains(url)
            && (now ? known != m_identities.cend() && *known == *now : known == m_identities.cend());
        if (!same)
            again.append(url);
    }
    for (const QUrl &url : std::as_const(again)) {
        const bool live = m_sources.contains(url) && !m_droppedWatches.contains(url);
        release(url);
        if (live)
            m_reportWhenBack.insert(url);
    }
    setUp(again);
}

void DirectoryWatcher::takeRelayedEvents()
{
    const Relay::Taken taken = m_relay->take();
    if (taken.generation != m_generation)
        return;
    // Events of a watch let go meanwhile are no longer this watch's; those of a set-up on its
    // way are (its kernel watch is live already).
    QSet<QUrl> fired;
    for (const QUrl &url : taken.fired) {
        if (m_sources.contains(url) || m_pending.contains(url))
            fired.insert(url);
    }
    if (fired.isEmpty())
        return;
    for (const QUrl &url : taken.ended) {
        if (fired.contains(url))
            m_droppedWatches.insert(url);
    }
    m_fired.unite(fired);
    m_lastEventAt = m_env.time->now();
    scheduleDebounce();
}

void DirectoryWatcher::scheduleDebounce()
{
    const nanoseconds now = m_env.time->now();
    if (!m_burstStart)
        m_burstStart = now;
    const nanoseconds remaining = std::max(*m_burstStart + kBurstLimit - now, nanoseconds::zero());
    m_debounceTimer->start(std::min<nanoseconds>(remaining, kDebounceDelay), [this] {
        m_burstStart.reset();
        report(std::exchange(m_fired, {}));
    });
}

void DirectoryWatcher::notePolled(const QUrl &folder, ModificationDate date)
{
    if (!m_polled.contains(folder))
        ++m_polledRevision;
    m_polled.insert(folder, date);
    if (!isPolling())
        startPolling();
}

void DirectoryWatcher::startPolling()
{
    ++m_pollSerial;
    m_pollReads = 0;
    scheduleNextPoll();
}

void DirectoryWatcher::scheduleNextPoll()
{
    m_pollTimer->start(kPollInterval, [this, serial = m_pollSerial] { pollCycle(serial); });
}

void DirectoryWatcher::pollCycle(quint64 serial)
{
    if (serial != m_pollSerial)
        return;
    m_pollJobs.clear();
    m_pollReads = dispatch(m_polled.keys(), m_pollJobs,
                           [serial, revision = m_polledRevision, probe = m_env.probe, relay = m_relay](std::shared_ptr<Job> job, QList<QUrl> folders) {
        return [job, folders, serial, revision, probe, relay] {
            QHash<QUrl, ModificationDate> dates;
            for (const QUrl &url : folders) {
                if (job->skips(url))
                    return;
                const std::optional<QString> path = platform::localPath(url);
                const auto status = path ? probe->stat(*path) : std::nullopt;
                dates.insert(url, status ? ModificationDate(status->modified) : std::nullopt);
            }
            relay->post([serial, revision, dates](DirectoryWatcher &watcher) { watcher.applyPoll(serial, revision, dates); });
        };
    });
    if (m_pollReads == 0)
        scheduleNextPoll();
}

void DirectoryWatcher::applyPoll(quint64 serial, quint64 revision, const QHash<QUrl, ModificationDate> &dates)
{
    if (serial != m_pollSerial)
        return;
    --m_pollReads;
    // A folder set up after the read began has a newer date than the read: compare none.
    QSet<QUrl> changed;
    if (revision == m_polledRevision) {
        for (auto it = dates.cbegin(); it != dates.cend(); ++it) {
            const auto stored = m_polled.find(it.key());
            if (stored != m_polled.end() && *stored != it.value()) {
                *stored = it.value();
                changed.insert(it.key());
            }
        }
    }
    if (!changed.isEmpty()) {
        const bool recent = m_lastEventAt && m_env.time->now() - *m_lastEventAt < kRecentEventWindow;
        const QPointer<DirectoryWatcher> self(this);
        report(changed);
        if (!self || serial != m_pollSerial)
            return; // the owner stopped, re-aimed or released the watcher
        if (!recent)
            recheckNetworkFolders();
    }
    if (m_pollReads == 0)
        scheduleNextPoll();
}

void DirectoryWatcher::recheckNetworkFolders()
{
    if (m_polled.isEmpty())
        return;
    const QStringList points = MountTable::shared().networkMountPoints();
    const bool anyOnNetwork = std::ranges::any_of(m_polled.keys(), [&](const QUrl &url) {
        const std::optional<QString> path = platform::localPath(url);
        return path && std::ranges::any_of(points, [&](const QString &point) {
            return platform::isSameOrInside(MountTable::normalizedPath(*path), point);
        });
    });
    if (!anyOnNetwork)
        return;
    settleStep(++m_settleSerial, 0);
}

void DirectoryWatcher::settleStep(quint64 serial, std::size_t step)
{
    m_settleTimer->start(kSettleDelays[step], [this, serial, step] {
        const QPointer<DirectoryWatcher> self(this);
        report(std::nullopt); // the share's cache may have hidden a change anywhere
        if (self && serial == m_settleSerial && step + 1 < kSettleDelays.size())
            settleStep(serial, step + 1);
    });
}

void DirectoryWatcher::report(std::optional<QSet<QUrl>> folders)
{
    if (m_onChange) {
        m_reported = std::move(folders);
        const Callback onChange = m_onChange;
        onChange();
    }
}

} // namespace wf
