#include "model/DirectoryWatcher.h"

#include "network/MountTable.h"
#include "platform/Paths.h"

#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <algorithm>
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
        return FolderEventSource::shared().addWatch(path, std::move(listener));
    }

    std::optional<VolumeTraits> volumeTraits(const QString &path) override { return VolumeTraits::read(path); }
};

// The watchers' own pool, apart from the app's utility pool: a dead mount can hold a
// thread for minutes, and must not starve the rest of the app's background work.
QThreadPool *workerPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setObjectName(QStringLiteral("folderWatchers"));
        p->setThreadPriority(QThread::LowPriority);
        p->setMaxThreadCount(8);
        p->setExpiryTimeout(30000);
        return p;
    }();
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
    workerPool()->waitForDone();
}

DirectoryWatcher::Environment DirectoryWatcher::Environment::system()
{
    return {platform::TimeSource::system(), Probe::system(),
            [](std::function<void()> job) { workerPool()->start(std::move(job)); }};
}

// Carries kernel events and worker results back to the GUI thread. Listeners and jobs hold
// it, not the watcher: once the watcher detaches it on destruction, nothing more is posted,
// and what was posted already is dropped by Qt with the watcher.
//
// Events are folded: however many arrive, one call is queued until the GUI thread has taken
// them. Events of a watch other than the current one (by generation) are dropped.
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
        QSet<QUrl> ended;
    };

    Taken take()
    {
        std::lock_guard guard(m_lock);
        m_scheduled = false;
        return {m_generation, std::exchange(m_ended, {})};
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
    , m_debounceTimer(m_env.time->makeTimer())
    , m_pollTimer(m_env.time->makeTimer())
    , m_settleTimer(m_env.time->makeTimer())
{
}

DirectoryWatcher::~DirectoryWatcher()
{
    m_relay->detach();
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
    return m_pollTimer->isActive() || m_pollReading;
}

bool DirectoryWatcher::hasRechecksPending() const
{
    return m_settleTimer->isActive();
}

void DirectoryWatcher::watch(const QList<QUrl> &folders)
{
    QSet<QUrl> wanted;
    for (const QUrl &url : folders)
        wanted.insert(platform::canonicalUrl(url));

    if (wanted == m_watchedURLs && (!m_sources.empty() || m_building)) {
        // A set-up for these folders is on its way and reads the disk after this call.
        if (m_building || m_checking)
            return;
        if (!m_droppedWatches.isEmpty()) {
            rebuild(wanted);
            return;
        }
        startCheck();
        return;
    }
    rebuild(wanted);
}

void DirectoryWatcher::voidPendingResults()
{
    ++m_generation;
    m_relay->setGeneration(m_generation);
    m_building = false;
    m_checking = false;
}

void DirectoryWatcher::stop()
{
    m_debounceTimer->stop();
    m_burstStart.reset();
    m_sources.clear();
    m_watchedURLs.clear();
    m_identities.clear();
    m_polled.clear();
    m_droppedWatches.clear();
    m_pollTimer->stop();
    ++m_pollSerial;
    m_pollReading = false;
    m_settleTimer->stop();
    ++m_settleSerial;
    m_lastEventAt.reset();
    voidPendingResults();
}

void DirectoryWatcher::rebuild(QSet<QUrl> wanted)
{
    stop();
    m_watchedURLs = wanted;
    if (wanted.isEmpty())
        return;
    m_building = true;

    // Which folders lie on network mounts is known from the mount table alone (/proc, never
    // the folder), so it is decided here; everything that touches a folder goes to the worker.
    auto result = std::make_shared<BuildResult>();
    result->generation = m_generation;
    MountTable &mounts = MountTable::shared();
    bool refresh = true;
    for (const QUrl &url : wanted) {
        BuildResult::Folder folder;
        folder.url = url;
        folder.onNetworkMount = mounts.networkMountPoint(url, std::exchange(refresh, false)).has_value();
        result->folders.push_back(std::move(folder));
    }

    m_env.runBlocking([result, probe = m_env.probe, relay = m_relay] {
        for (BuildResult::Folder &folder : result->folders) {
            const QString path = platform::localPath(folder.url).value_or(QString());
            auto watch = probe->addWatch(path, relay->listenerFor(result->generation, folder.url));
            folder.status = probe->stat(path);
            if (!watch)
                continue;
            folder.watched = true;
            folder.watch = std::move(*watch);
            if (!folder.onNetworkMount)
                folder.volume = probe->volumeTraits(path);
        }
        relay->post([result](DirectoryWatcher &watcher) { watcher.applyBuild(*result); });
    });
}

void DirectoryWatcher::applyBuild(BuildResult &result)
{
    if (result.generation != m_generation || !m_building)
        return; // voided: the result's watches end with it
    m_building = false;
    for (BuildResult::Folder &folder : result.folders) {
        if (!folder.watched) {
            // Cannot be watched (missing, no permission, not a folder, the watch limit): only
            // polled. Unlike a failed open, a failed kernel watch says nothing about whether
            // the folder can be read, so it starts from the date it has now; with no date, the
            // first poll would report a change that did not happen, the owner would reload and
            // watch again, and so on every 3 s.
            m_polled.insert(folder.url, folder.status ? ModificationDate(folder.status->modified) : std::nullopt);
            continue;
        }
        if (folder.status)
            m_identities.insert(folder.url, folder.status->identity);
        if (needsPolling(folder.onNetworkMount, folder.volume))
            m_polled.insert(folder.url, folder.status ? ModificationDate(folder.status->modified) : std::nullopt);
        m_sources.push_back({folder.url, std::move(folder.watch)});
    }
    if (!m_polled.isEmpty())
        startPolling();
}

void DirectoryWatcher::startCheck()
{
    m_checking = true;
    m_env.runBlocking([folders = m_watchedURLs, generation = m_generation, probe = m_env.probe, relay = m_relay] {
        QHash<QUrl, std::optional<Identity>> found;
        for (const QUrl &url : folders) {
            const std::optional<QString> path = platform::localPath(url);
            const auto status = path ? probe->stat(*path) : std::nullopt;
            found.insert(url, status ? std::optional(status->identity) : std::nullopt);
        }
        relay->post([generation, found](DirectoryWatcher &watcher) { watcher.applyCheck(generation, found); });
    });
}

void DirectoryWatcher::applyCheck(quint64 generation, const QHash<QUrl, std::optional<Identity>> &found)
{
    if (generation != m_generation || !m_checking)
        return;
    m_checking = false;
    const bool same = m_droppedWatches.isEmpty() && std::ranges::all_of(m_watchedURLs, [&](const QUrl &url) {
        const std::optional<Identity> now = found.value(url);
        const auto known = m_identities.constFind(url);
        if (!now)
            return known == m_identities.cend();
        return known != m_identities.cend() && *known == *now;
    });
    if (!same)
        rebuild(m_watchedURLs);
}

void DirectoryWatcher::takeRelayedEvents()
{
    const Relay::Taken taken = m_relay->take();
    if (taken.generation != m_generation)
        return;
    m_droppedWatches.unite(taken.ended);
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
        report();
    });
}

void DirectoryWatcher::startPolling()
{
    ++m_pollSerial;
    m_pollReading = false;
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
    m_pollReading = true;
    m_env.runBlocking([folders = m_polled.keys(), serial, probe = m_env.probe, relay = m_relay] {
        QHash<QUrl, ModificationDate> dates;
        for (const QUrl &url : folders) {
            const std::optional<QString> path = platform::localPath(url);
            const auto status = path ? probe->stat(*path) : std::nullopt;
            dates.insert(url, status ? ModificationDate(status->modified) : std::nullopt);
        }
        relay->post([serial, dates](DirectoryWatcher &watcher) { watcher.applyPoll(serial, dates); });
    });
}

void DirectoryWatcher::applyPoll(quint64 serial, const QHash<QUrl, ModificationDate> &dates)
{
    if (serial != m_pollSerial)
        return;
    m_pollReading = false;
    const QList<QUrl> polledNow = m_polled.keys();
    if (QSet<QUrl>(polledNow.begin(), polledNow.end()) != QSet<QUrl>(dates.keyBegin(), dates.keyEnd())) {
        scheduleNextPoll();
        return;
    }
    bool changed = false;
    for (auto it = dates.cbegin(); it != dates.cend(); ++it) {
        ModificationDate &stored = m_polled[it.key()];
        if (stored != it.value()) {
            stored = it.value();
            changed = true;
        }
    }
    if (changed) {
        const bool recent = m_lastEventAt && m_env.time->now() - *m_lastEventAt < kRecentEventWindow;
        const QPointer<DirectoryWatcher> self(this);
        report();
        if (!self || serial != m_pollSerial)
            return; // the owner stopped, re-aimed or released the watcher
        if (!recent)
            recheckNetworkFolders();
    }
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
        report();
        if (self && serial == m_settleSerial && step + 1 < kSettleDelays.size())
            settleStep(serial, step + 1);
    });
}

void DirectoryWatcher::report()
{
    if (m_onChange) {
        const Callback onChange = m_onChange;
        onChange();
    }
}

} // namespace wf
