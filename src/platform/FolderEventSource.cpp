#include "FolderEventSource.h"

#include "platform/Log.h"
#include "platform/Paths.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace wf::platform {

namespace {
// How long the reader lets events gather after a read.
constexpr int kGatherMs = 10;
} // namespace

const std::uint32_t FolderEventSource::kEventMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
const std::uint32_t FolderEventSource::kContentEventMask = IN_CLOSE_WRITE | IN_ATTRIB;

struct FolderEventSource::State {
    struct Subscription {
        std::uint64_t id;
        Listener listener;
        NamedListener named; ///< instead of listener, for one that wants the entries' names
        std::uint32_t mask;  ///< the events it hears

        void tell(Event event, const std::vector<EntryEvent> *entries) const
        {
            if (!named) {
                listener(event);
                return;
            }
            static const std::vector<EntryEvent> none;
            if (!entries || event == Event::overflowed) {
                named(event, none);
                return;
            }
            std::vector<EntryEvent> heard;
            heard.reserve(entries->size());
            for (const EntryEvent &entry : *entries) {
                if (entry.mask & (mask | IN_IGNORED | IN_UNMOUNT))
                    heard.push_back(entry);
            }
            named(event, heard);
        }
    };

    int fd = -1;
    int wakeFd = -1;
    int initError = 0;

    mutable std::mutex lock;
    std::unordered_map<int, std::vector<Subscription>> byWatch;
    std::unordered_map<std::uint64_t, int> watchOfSubscription;
    // Watch descriptors that we removed or the kernel dropped. The kernel numbers watches
    // cyclically, so a number seen here again means a stale answer, never a new watch.
    std::unordered_set<int> retired;
    std::uint64_t nextId = 1;
    // How many subscriptions want names: without any, a read is folded without copying them.
    std::atomic<int> namedCount{0};

    ~State()
    {
        if (fd >= 0)
            ::close(fd);
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void remove(std::uint64_t id)
    {
        std::lock_guard guard(lock);
        const auto found = watchOfSubscription.find(id);
        if (found == watchOfSubscription.end())
            return;
        const int wd = found->second;
        watchOfSubscription.erase(found);
        const auto users = byWatch.find(wd);
        if (users == byWatch.end())
            return; // the kernel already dropped it
        std::erase_if(users->second, [this, id](const Subscription &s) {
            if (s.id == id && s.named)
                --namedCount;
            return s.id == id;
        });
        if (users->second.empty()) {
            byWatch.erase(users);
            ::inotify_rm_watch(fd, wd);
            retired.insert(wd);
        }
    }

    void dispatch(const char *data, std::size_t size)
    {
        // Fold the batch first: a copy of ten thousand files is a few reads of the queue,
        // and each listener should hear about it once per read, not once per file.
        bool overflow = false;
        std::unordered_map<int, std::uint32_t> touched;
        const bool withNames = namedCount.load() > 0;
        std::unordered_map<int, std::vector<EntryEvent>> names;
        for (std::size_t offset = 0; offset + sizeof(inotify_event) <= size;) {
            inotify_event event;
            std::memcpy(&event, data + offset, sizeof event);
            const char *name = data + offset + sizeof(inotify_event);
            const std::size_t room = std::min<std::size_t>(event.len, size - offset - sizeof(inotify_event));
            offset += sizeof(inotify_event) + event.len;
            if (event.mask & IN_Q_OVERFLOW) {
                overflow = true;
                continue;
            }
            touched[event.wd] |= event.mask;
            if (withNames) {
                // The kernel pads the name with NULs to its record's length.
                names[event.wd].push_back({event.mask, QByteArray(name, qsizetype(::strnlen(name, room)))});
            }
        }

        std::lock_guard guard(lock);
        if (overflow) {
            // Everyone may have lost events: each listener hears the overflow in place of a
            // change; a watch that ended is told so below.
            for (const auto &[wd, subscriptions] : byWatch) {
                const auto seen = touched.find(wd);
                if (seen != touched.end() && (seen->second & (IN_IGNORED | IN_UNMOUNT)))
                    continue;
                for (const Subscription &s : subscriptions)
                    s.tell(Event::overflowed, nullptr);
                if (seen != touched.end())
                    seen->second = 0;
            }
        }
        for (const auto &[wd, mask] : touched) {
            if (mask == 0)
                continue; // told of the overflow already
            const auto users = byWatch.find(wd);
            if (users == byWatch.end())
                continue;
            const bool ended = mask & (IN_IGNORED | IN_UNMOUNT);
            const auto named = names.find(wd);
            const std::vector<EntryEvent> *entries = named == names.end() ? nullptr : &named->second;
            for (const Subscription &s : users->second)
                if (ended || (mask & s.mask))
                    s.tell(ended ? Event::watchEnded : Event::changed, entries);
            if (mask & IN_IGNORED) {
                for (const Subscription &s : users->second)
                    if (s.named)
                        --namedCount;
                byWatch.erase(users);
                retired.insert(wd);
            }
        }
    }

    void readLoop()
    {
        ::pthread_setname_np(::pthread_self(), "wf-folderevents");
        alignas(inotify_event) char buffer[64 * 1024];
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                qCWarning(lcPlatform) << "folder events: poll failed:" << std::strerror(errno);
                return;
            }
            if (fds[1].revents)
                return;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                dispatch(buffer, std::size_t(n));
                // A copy of many files sends an event per file. Letting them gather for a
                // moment makes one read and one call per listener of a whole batch, instead
                // of a wake-up of this thread and of the GUI thread per file. Nobody waits for
                // the few milliseconds: reports come after a 0.2 s quiet time anyway. A full
                // buffer is read again at once, before the kernel queue can overflow.
                if (std::size_t(n) < sizeof buffer - (sizeof(inotify_event) + NAME_MAX + 1)
                    && ::poll(&fds[1], 1, kGatherMs) > 0)
                    return;
            } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
                qCWarning(lcPlatform) << "folder events: read failed:" << std::strerror(errno);
            }
        }
    }
};

FolderEventSource::FolderEventSource() : m_state(std::make_shared<State>())
{
    m_state->fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_state->fd < 0) {
        m_state->initError = errno;
        qCWarning(lcPlatform) << "folder events: no inotify instance:" << std::strerror(errno)
                              << "- folders are polled only";
        return;
    }
    m_state->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_state->wakeFd < 0) {
        // Without a way to stop the reader it could never be joined.
        m_state->initError = errno;
        ::close(std::exchange(m_state->fd, -1));
        qCWarning(lcPlatform) << "folder events: no eventfd:" << std::strerror(m_state->initError);
        return;
    }
    m_reader = std::thread([state = m_state] { state->readLoop(); });
}

FolderEventSource::~FolderEventSource()
{
    if (m_reader.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_state->wakeFd, &one, sizeof one);
        m_reader.join();
    }
}

FolderEventSource &FolderEventSource::shared()
{
    static FolderEventSource source;
    return source;
}

std::expected<FolderWatch, PosixError> FolderEventSource::addWatch(const QString &path, Listener listener, Interest interest)
{
    return subscribe(path, std::move(listener), {}, kEventMask | (interest == Interest::entriesAndContents ? kContentEventMask : 0), true);
}

std::expected<FolderWatch, PosixError> FolderEventSource::addContentsWatch(const QString &path, Listener listener)
{
    return subscribe(path, std::move(listener), {}, kEventMask | kContentEventMask | IN_MODIFY, false);
}

std::expected<FolderWatch, PosixError> FolderEventSource::addNamedWatch(const QString &path, NamedListener listener,
                                                                        Interest interest, bool followLinks)
{
    return subscribe(path, {}, std::move(listener),
                     kEventMask | (interest == Interest::entriesAndContents ? kContentEventMask : 0), followLinks);
}

std::expected<FolderWatch, PosixError> FolderEventSource::subscribe(const QString &path, Listener listener, NamedListener named,
                                                                    std::uint32_t mask, bool followLinks)
{
    const std::optional<QByteArray> native = nativePath(path);
    if (!native)
        return std::unexpected(PosixError::fromErrno(EILSEQ));
    if (m_state->fd < 0)
        return std::unexpected(PosixError::fromErrno(m_state->initError ? m_state->initError : EMFILE));

    // The lookup may block on a dead mount, so it runs without the lock. Should the kernel
    // answer with a watch that another user removed meanwhile, ask again: the new watch gets
    // a new number.
    // Added to what the folder's other listeners asked for, never narrowing it: the kernel
    // keeps one mask per folder.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int wd = ::inotify_add_watch(m_state->fd, native->constData(), mask | IN_MASK_ADD | (followLinks ? 0 : IN_DONT_FOLLOW));
        if (wd < 0) {
            const int error = errno;
            static std::atomic_flag limitLogged = ATOMIC_FLAG_INIT;
            if (error == ENOSPC && !limitLogged.test_and_set())
                qCWarning(lcPlatform) << "folder events: the user's inotify watch limit is reached"
                                      << "(fs.inotify.max_user_watches); further folders are polled";
            return std::unexpected(PosixError::fromErrno(error));
        }
        std::lock_guard guard(m_state->lock);
        if (m_state->retired.contains(wd))
            continue;
        const std::uint64_t id = m_state->nextId++;
        if (named)
            ++m_state->namedCount;
        m_state->byWatch[wd].push_back({id, std::move(listener), std::move(named), mask});
        m_state->watchOfSubscription.emplace(id, wd);
        return FolderWatch([weak = std::weak_ptr<State>(m_state), id] {
            if (const std::shared_ptr<State> state = weak.lock())
                state->remove(id);
        });
    }
    return std::unexpected(PosixError::fromErrno(EAGAIN));
}

int FolderEventSource::kernelWatchCount() const
{
    std::lock_guard guard(m_state->lock);
    return int(m_state->byWatch.size());
}

void FolderEventSource::deliverForTesting(QByteArrayView records)
{
    m_state->dispatch(records.data(), std::size_t(records.size()));
}

} // namespace wf::platform
