/*
 * Watches whole file systems through one fanotify group and hands the changed folders to a
 * callback. start() marks the file system of each root it can open, then runs State::read() on a
 * thread of its own; that loop waits for events, turns their folder handles into paths with
 * pathOf() and calls deliver. State owns the descriptors and the thread, and its destructor wakes
 * the reader through a pipe and joins it before closing anything the reader uses.
 */
#include "search/WholeDiskEvents.h"

#include "platform/Log.h"
#include "platform/Paths.h"

#include <QtCore/QSet>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

WF_DEFINE_LOG(lcWholeDisk, "index.wholedisk")

namespace wf {

namespace {

// FAN_ONDIR is a flag, not an event: without it, creating, deleting or moving a subfolder would go
// unreported.
constexpr unsigned kEvents = FAN_CREATE | FAN_DELETE | FAN_MOVED_FROM | FAN_MOVED_TO | FAN_CLOSE_WRITE | FAN_ATTRIB | FAN_ONDIR;

QByteArray fsidKey(const __kernel_fsid_t &fsid)
{
    return QByteArray(reinterpret_cast<const char *>(&fsid), sizeof fsid);
}

} // namespace

struct WholeDiskEvents::State {
    int group = -1;
    int wake[2] = {-1, -1};
    std::map<QByteArray, int> mounts; // fsid → a descriptor of a folder on that file system
    Deliver deliver;
    std::thread reader;

    // Also cleans up after a start() that gave up halfway: the pipe ends are then still -1 and no
    // thread is joinable, so only what was opened is closed.
    ~State()
    {
        if (wake[1] >= 0) {
            const char stop = 1;
            (void)::write(wake[1], &stop, 1);
        }
        if (reader.joinable())
            reader.join();
        for (const auto &[fsid, fd] : mounts)
            ::close(fd);
        for (const int fd : {group, wake[0], wake[1]}) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    /// The folder a handle names, or nothing when it no longer opens.
    std::optional<QByteArray> pathOf(const __kernel_fsid_t &fsid, struct file_handle *handle) const
    {
        // open_by_handle_at needs a descriptor on the handle's own file system, so an fsid without
        // an entry here cannot be resolved.
        const auto mount = mounts.find(fsidKey(fsid));
        if (mount == mounts.end())
            return std::nullopt;
        const int fd = ::open_by_handle_at(mount->second, handle, O_PATH | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        char target[PATH_MAX];
        // readlink writes no terminating zero; the length it returns bounds the path.
        const ssize_t length = ::readlink(link, target, sizeof target - 1);
        ::close(fd);
        if (length <= 0 || target[0] != '/')
            return std::nullopt;
        QByteArray path(target, length);
        // A folder deleted meanwhile reads "… (deleted)"; its parent's event covers it.
        if (path.endsWith(" (deleted)"))
            return std::nullopt;
        return path;
    }

    void read()
    {
        std::vector<char> buffer(65536);
        for (;;) {
            pollfd fds[2] = {{group, POLLIN, 0}, {wake[0], POLLIN, 0}};
            // Blocks without a time limit; a byte in the pipe is what lets the destructor end the
            // wait.
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // Tested before the group, so a stop wins over events that are still queued.
            if (fds[1].revents)
                return;
            ssize_t got = ::read(group, buffer.data(), buffer.size());
            if (got <= 0)
                continue;
            bool overflowed = false;
            QSet<QByteArray> handles; // one look-up per folder per read
            QList<QByteArray> folders;
            for (auto *event = reinterpret_cast<const fanotify_event_metadata *>(buffer.data()); FAN_EVENT_OK(event, got);
                 event = FAN_EVENT_NEXT(event, got)) {
                if (event->mask & FAN_Q_OVERFLOW) {
                    // An overflow record names no folder. The rest of the buffer is still parsed,
                    // and the flag is delivered along with the folders found.
                    overflowed = true;
                    continue;
                }
                // The information records follow the metadata, and the condition keeps a whole
                // header inside the event.
                for (std::size_t at = event->metadata_len; at + sizeof(fanotify_event_info_header) <= event->event_len;) {
                    const auto *header = reinterpret_cast<const fanotify_event_info_header *>(
                        reinterpret_cast<const char *>(event) + at);
                    // A zero length would leave `at` in place and loop forever.
                    if (header->len == 0)
                        break;
                    if (header->info_type == FAN_EVENT_INFO_TYPE_DFID_NAME || header->info_type == FAN_EVENT_INFO_TYPE_DFID) {
                        const auto *info = reinterpret_cast<const fanotify_event_info_fid *>(header);
                        auto *handle = reinterpret_cast<struct file_handle *>(const_cast<unsigned char *>(info->handle));
                        // Joins the fsid, the handle's header and its bytes: 8 + 8 + 8 = 24 bytes
                        // for an 8-byte handle. The entry name of a DFID_NAME record stays out, so
                        // ten files written in one folder cost one look-up.
                        const QByteArray key = fsidKey(info->fsid)
                            + QByteArray(reinterpret_cast<const char *>(handle), qsizetype(sizeof(struct file_handle) + handle->handle_bytes));
                        if (!handles.contains(key)) {
                            handles.insert(key);
                            if (std::optional<QByteArray> path = pathOf(info->fsid, handle))
                                folders.append(*path);
                        }
                    }
                    at += header->len;
                }
                if (event->fd >= 0)
                    ::close(event->fd);
            }
            if (!folders.isEmpty() || overflowed)
                deliver(folders, overflowed);
        }
    }
};

WholeDiskEvents::WholeDiskEvents(std::unique_ptr<State> state) : m_state(std::move(state)) { }

WholeDiskEvents::~WholeDiskEvents() = default;

std::unique_ptr<WholeDiskEvents> WholeDiskEvents::start(const QStringList &roots, Deliver deliver)
{
    auto state = std::make_unique<State>();
    state->group = ::fanotify_init(FAN_CLASS_NOTIF | FAN_REPORT_DFID_NAME | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC);
    if (state->group < 0) {
        qCDebug(lcWholeDisk) << "fanotify refused:" << std::strerror(errno);
        return nullptr;
    }
    for (const QString &root : roots) {
        const std::optional<QByteArray> path = platform::nativePath(root);
        if (!path)
            continue;
        // Not O_PATH: open_by_handle_at refuses such a descriptor (EBADF).
        const int mount = ::open(path->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (mount < 0)
            continue; // a root that does not exist has nothing to watch
        struct statfs fileSystem {};
        if (::fstatfs(mount, &fileSystem) != 0) {
            ::close(mount);
            continue;
        }
        // The two fsid types differ in name but not in size; copying the bytes gives a key equal
        // to the one made from an event.
        __kernel_fsid_t fsid;
        static_assert(sizeof fsid == sizeof fileSystem.f_fsid);
        std::memcpy(&fsid, &fileSystem.f_fsid, sizeof fsid);
        // Roots may share a file system, such as / and /home on one partition: the first one's
        // mark covers both.
        if (state->mounts.contains(fsidKey(fsid))) {
            ::close(mount);
            continue;
        }
        if (::fanotify_mark(state->group, FAN_MARK_ADD | FAN_MARK_FILESYSTEM, kEvents, AT_FDCWD, path->constData()) != 0) {
            qCDebug(lcWholeDisk) << "a file-system mark was refused on" << root << ":" << std::strerror(errno);
            ::close(mount);
            // One refused mark fails the whole start, so a caller never gets a watch that silently
            // lacks a file system.
            return nullptr;
        }
        state->mounts.emplace(fsidKey(fsid), mount);
    }
    if (state->mounts.empty() || ::pipe2(state->wake, O_CLOEXEC) != 0)
        return nullptr;
    state->deliver = std::move(deliver);
    // The State stays at the same heap address when its unique_ptr moves below, and its destructor
    // joins the thread, so this pointer outlives its use.
    State *reading = state.get();
    state->reader = std::thread([reading] { reading->read(); });
    return std::unique_ptr<WholeDiskEvents>(new WholeDiskEvents(std::move(state)));
}

} // namespace wf
