/*
 * Tells a callback on the GUI thread that something changed in a local volume, by keeping inotify
 * watches on its folder tree. The constructor hands the first walk to a pool thread, and
 * finishSetUp() brings its result back to the GUI thread. Listeners queue folders that came or
 * went for drain(), which walks or drops them, while tellChange() posts to noteChange(), which
 * spaces the callbacks out. The shared Core may outlive the watcher while pool work runs, so
 * stop() first clears its owner pointer and then ends the watches.
 */
#include "network/VolumeChangeWatcher.h"

#include "model/MountTable.h"
#include "network/VolumeHousekeeping.h"
#include "platform/FolderEventSource.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaObject>
#include <QtCore/QSet>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

Q_LOGGING_CATEGORY(lcVolumeWatch, "com.fenwickery.wrenfold.volumewatch", QtInfoMsg)

using platform::FolderEventSource;

} // namespace

/// What the watch listeners, the pool's set-up work and the watcher share. The listeners run
/// on the event source's thread while it holds its lock: they take no lock of this object but
/// the queue's, and never call into the source. Watches are added and ended with no lock of
/// this object held, since ending one takes the source's lock.
struct VolumeChangeWatcher::Core : std::enable_shared_from_this<Core> {
    struct Held {
        // Tells successive watches of one folder apart. Real ids start at 1, which leaves 0 free
        // to mean "no particular watch" in drop().
        quint64 id = 0;
        platform::FolderWatch watch;
    };
    enum class Step { walk, drop, dropEnded };
    struct Work {
        Step step;
        std::string folder; ///< relative to the root, "" for the root
        quint64 id = 0;     ///< dropEnded: the watch that ended
    };

    // Written, like networkPoints, by the set-up work before its first walk. No listener exists
    // until then, so both are read later without a lock.
    std::string root; ///< the root's canonical native path
    std::unordered_set<std::string> networkPoints; ///< native, where the walk stops
    VolumeChangeWatcher *owner = nullptr; ///< GUI thread only
    std::atomic<bool> stopped{false};
    std::atomic<bool> posted{false};
    std::atomic<bool> limitLogged{false};
    std::atomic<int> count{0};

    // Guards watches and nextId. The set-up walk does not go through the queue, so it can overlap
    // with drain() on another pool thread.
    std::mutex mapLock;
    std::unordered_map<std::string, Held> watches;
    quint64 nextId = 1;

    std::mutex queueLock;
    std::deque<Work> queue;
    // True from the moment a drain is scheduled until it finds the queue empty. It changes only
    // under queueLock, so new work is either seen by the running drain or starts another.
    bool draining = false;

    bool isIgnored(std::string_view name) const
    {
        return isVolumeHousekeeping(QString::fromUtf8(name.data(), qsizetype(name.size())));
    }

    std::string pathOf(const std::string &folder) const { return folder.empty() ? root : root + '/' + folder; }

    static std::string joined(const std::string &folder, std::string_view name)
    {
        return folder.empty() ? std::string(name) : folder + '/' + std::string(name);
    }

    /// Tells the GUI thread that a change came; one call in flight at a time.
    void tellChange()
    {
        if (stopped || posted.exchange(true))
            return;
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        // Posted to the application object, since the watcher may be destroyed on the GUI thread
        // at any moment; owner is looked at only once the call runs there.
        QMetaObject::invokeMethod(app, [weak = weak_from_this()] {
            const std::shared_ptr<Core> core = weak.lock();
            if (!core)
                return;
            // Cleared before noteChange(), so a change that arrives during the callback posts a
            // call of its own.
            core->posted = false;
            if (core->owner)
                core->owner->noteChange();
        }, Qt::QueuedConnection);
    }

    void enqueue(Work work)
    {
        {
            std::lock_guard guard(queueLock);
            queue.push_back(std::move(work));
            if (draining)
                return;
            draining = true;
        }
        // In order, one step at a time: a folder removed and made again under the same name
        // is dropped before it is walked.
        platform::ThreadPools::utility()->start([core = shared_from_this()] { core->drain(); });
    }

    void drain()
    {
        for (;;) {
            Work work;
            {
                std::lock_guard guard(queueLock);
                if (queue.empty() || stopped) {
                    queue.clear();
                    draining = false;
                    return;
                }
                // Taken out under the lock but run without it: walk() calls into the event source,
                // whose thread may at that moment be waiting for queueLock in a listener.
                work = std::move(queue.front());
                queue.pop_front();
            }
            if (work.step == Step::walk)
                walk(work.folder);
            else
                drop(work.folder, work.step == Step::dropEnded ? work.id : 0);
        }
    }

    FolderEventSource::NamedListener listenerFor(const std::string &folder, quint64 id)
    {
        return [weak = weak_from_this(), folder, id](FolderEventSource::Event event,
                                                     const std::vector<FolderEventSource::EntryEvent> &entries) {
            const std::shared_ptr<Core> core = weak.lock();
            if (!core || core->stopped)
                return;
            // An event of another kind than "changed" counts even when it carries no entries.
            bool relevant = event != FolderEventSource::Event::changed;
            for (const FolderEventSource::EntryEvent &entry : entries) {
                const std::string_view name(entry.name.constData(), std::size_t(entry.name.size()));
                if (name.empty()) {
                    relevant = true; // the folder itself
                    continue;
                }
                if (core->isIgnored(name))
                    continue;
                relevant = true;
                // A renamed folder is a drop and a walk: moving "docs/a" to "docs/b" queues a drop
                // of "docs/a" and a walk of "docs/b". An inotify watch follows the folder and not
                // its name, so without the drop the old watch would go on reporting under the old
                // path.
                if (entry.mask & IN_ISDIR) {
                    if (entry.mask & (IN_DELETE | IN_MOVED_FROM))
                        core->enqueue({Step::drop, joined(folder, name)});
                    if (entry.mask & (IN_CREATE | IN_MOVED_TO))
                        core->enqueue({Step::walk, joined(folder, name)});
                }
            }
            // Only queued, because the watch cannot be ended here, under the source's lock. The id
            // goes along because a new watch may have taken the folder's place before the work
            // runs.
            if (event == FolderEventSource::Event::watchEnded)
                core->enqueue({Step::dropEnded, folder, id});
            if (relevant)
                core->tellChange();
        };
    }

    /// Watches `start` and every folder below it; false when `start` could not be watched.
    bool walk(const std::string &start)
    {
        FolderEventSource &source = FolderEventSource::shared();
        // A stack of folders still to visit instead of recursion, so a deep tree does not use up
        // the thread's call stack.
        std::vector<std::string> todo{start};
        bool startWatched = false;
        while (!todo.empty()) {
            if (stopped)
                return startWatched;
            const std::string folder = std::move(todo.back());
            todo.pop_back();
            const std::string path = pathOf(folder);
            // The root is exempt, having been checked against the mount table during set-up.
            // Stopping at the others keeps the walk from touching a share that may hang.
            if (!folder.empty() && networkPoints.contains(path))
                continue;
            quint64 id = 0;
            {
                std::lock_guard guard(mapLock);
                // Numbered before the watch is added, since the listener carries the id and may be
                // called at once.
                id = nextId++;
            }
            // Watched before it is read: a folder made in between is either read or heard.
            const QByteArray native(path.data(), qsizetype(path.size()));
            auto watch = source.addNamedWatch(platform::pathFromNative(native), listenerFor(folder, id),
                                              FolderEventSource::Interest::entriesAndContents, false);
            if (!watch) {
                // Further folders would fail the same way, so the walk ends here. Watches already
                // made stay, and a volume watched in part still counts as watched.
                if (watch.error().code == ENOSPC) {
                    if (!limitLogged.exchange(true))
                        qCWarning(lcVolumeWatch) << "the inotify watch limit is reached (fs.inotify.max_user_watches):"
                                                 << count.load() << "folders of a volume are watched, the rest are not";
                    return startWatched;
                }
                continue; // gone meanwhile, a link, or not ours to read
            }
            if (folder == start)
                startWatched = true;
            platform::FolderWatch ended;
            {
                std::lock_guard guard(mapLock);
                // endAll() sets stopped before it takes mapLock. Either this check sees the flag,
                // or the watch is in the map in time for endAll() to take it out; no watch is left
                // behind.
                if (stopped) {
                    ended = std::move(*watch);
                } else {
                    Held &held = watches[folder];
                    if (!held.watch.isActive())
                        ++count;
                    ended = std::exchange(held.watch, std::move(*watch));
                    held.id = id;
                }
            }
            ended.reset(); // outside the lock: it takes the source's
            const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                continue;
            // On success the stream owns the descriptor and closedir() closes both; on failure it
            // is still ours to close.
            DIR *dir = ::fdopendir(fd);
            if (!dir) {
                ::close(fd);
                continue;
            }
            while (const dirent *entry = ::readdir(dir)) {
                const std::string_view name(entry->d_name);
                if (name == "." || name == ".." || isIgnored(name))
                    continue;
                bool folderEntry = entry->d_type == DT_DIR;
                // Some file systems do not report the type of an entry. The status is taken
                // without following links, so a link to a folder is not walked and cannot lead
                // into a loop.
                if (entry->d_type == DT_UNKNOWN) {
                    struct stat status {};
                    folderEntry = ::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
                }
                if (folderEntry)
                    todo.push_back(joined(folder, name));
            }
            ::closedir(dir);
        }
        return startWatched;
    }

    /// Ends the watches of `folder` and below; with `id`, only that ended watch of `folder`.
    void drop(const std::string &folder, quint64 id)
    {
        std::vector<platform::FolderWatch> ended;
        {
            std::lock_guard guard(mapLock);
            if (id) {
                const auto found = watches.find(folder);
                // If watch 7 of a folder ended and a walk has since stored watch 12, the late work
                // for 7 finds another id and leaves the new watch alone.
                if (found != watches.end() && found->second.id == id) {
                    ended.push_back(std::move(found->second.watch));
                    watches.erase(found);
                }
            } else {
                // The slash keeps siblings out: dropping "docs" takes "docs/a" but not "docs2".
                // The map has no order, so it is searched whole.
                const std::string below = folder + '/';
                for (auto it = watches.begin(); it != watches.end();) {
                    if (it->first == folder || it->first.starts_with(below)) {
                        ended.push_back(std::move(it->second.watch));
                        it = watches.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
            count -= int(ended.size());
        }
        ended.clear();
    }

    void endAll()
    {
        // Set before the lock is taken; walk() relies on this order.
        stopped = true;
        std::unordered_map<std::string, Held> ended;
        {
            std::lock_guard guard(mapLock);
            ended.swap(watches);
            count = 0;
        }
        ended.clear();
    }
};

VolumeChangeWatcher::VolumeChangeWatcher(const QUrl &url, std::function<void()> onChange,
                                         std::shared_ptr<platform::TimeSource> time, QObject *parent)
    : QObject(parent)
    , m_core(std::make_shared<Core>())
    , m_onChange(std::move(onChange))
    , m_time(std::move(time))
    , m_window(m_time->makeTimer())
{
    m_core->owner = this;
    const std::optional<QString> path = platform::localPath(url);
    // By the table alone, before anything touches the path: a dead share would hang the walk.
    if (!path || MountTable::shared().networkMountPointOfPath(MountTable::normalizedPath(*path)).has_value()) {
        m_state = State::notWatched;
        // Queued, so that the signal comes after the constructor returns and the caller has had a
        // chance to connect to it.
        QMetaObject::invokeMethod(this, &VolumeChangeWatcher::setUpFinished, Qt::QueuedConnection);
        return;
    }
    const QString given = *path;
    // Captures the Core and not the watcher, which may be gone before the work ends.
    platform::ThreadPools::utility()->start([core = m_core, given] {
        bool watching = false;
        const std::optional<QByteArray> native = platform::nativePath(given);
        char *resolved = native ? ::realpath(native->constData(), nullptr) : nullptr;
        if (resolved) {
            const QString canonical = platform::pathFromNative(QByteArray(resolved));
            core->root = resolved;
            ::free(resolved);
            MountTable &table = MountTable::shared();
            // Asked again for the resolved path, since a link on a local disk can lead to a
            // network mount.
            if (!table.networkMountPointOfPath(canonical, true).has_value()) {
                for (const QString &point : table.networkMountPoints()) {
                    if (const std::optional<QByteArray> bytes = platform::nativePath(point))
                        core->networkPoints.insert(bytes->toStdString());
                }
                watching = core->walk(std::string());
            }
        }
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(app, [weak = std::weak_ptr<Core>(core), watching] {
            if (const std::shared_ptr<Core> alive = weak.lock(); alive && alive->owner)
                alive->owner->finishSetUp(watching);
        }, Qt::QueuedConnection);
    });
}

VolumeChangeWatcher::~VolumeChangeWatcher()
{
    stop();
}

void VolumeChangeWatcher::stop()
{
    if (m_state == State::stopped)
        return;
    m_state = State::stopped;
    // Calls already posted to the GUI thread find no owner and do nothing.
    m_core->owner = nullptr;
    m_core->endAll();
    m_window->stop();
    m_pending = false;
}

int VolumeChangeWatcher::watchedFolderCount() const
{
    return m_core->count.load();
}

void VolumeChangeWatcher::finishSetUp(bool watching)
{
    // The watcher may have been stopped while the walk ran; its late result is then ignored and no
    // signal is sent.
    if (m_state != State::settingUp)
        return;
    m_state = watching ? State::watching : State::notWatched;
    if (!watching)
        m_core->endAll();
    Q_EMIT setUpFinished();
}

void VolumeChangeWatcher::noteChange()
{
    // Changes heard while the first walk is still running do pass, and may be reported before
    // setUpFinished().
    if (m_state == State::stopped || m_state == State::notWatched)
        return;
    if (m_window->isActive()) {
        m_pending = true;
        return;
    }
    // Started before the callback, so that a stop() made inside the callback also stops this
    // timer.
    m_window->start(kQuietTime, [this] { endWindow(); });
    m_onChange();
}

void VolumeChangeWatcher::endWindow()
{
    // A window without changes ends the series, and the next change is reported at once. With a
    // window of one second, changes at 0, 0.2 and 0.7 s give calls at 0 and 1 s; if nothing more
    // comes, the timer rests from 2 s on.
    if (!m_pending || m_state == State::stopped)
        return;
    // Changes came within the second: one call for them all, and another second to gather.
    m_pending = false;
    m_window->start(kQuietTime, [this] { endWindow(); });
    m_onChange();
}

} // namespace wf
