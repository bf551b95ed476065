#pragma once

#include "platform/PosixError.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace wf::platform {

/// One folder watch of a FolderEventSource: ends when released or destroyed. Move-only;
/// any thread.
class FolderWatch
{
public:
    FolderWatch() = default;
    explicit FolderWatch(std::function<void()> release) : m_release(std::move(release)) { }
    FolderWatch(FolderWatch &&other) noexcept : m_release(std::exchange(other.m_release, nullptr)) { }
    FolderWatch &operator=(FolderWatch &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_release = std::exchange(other.m_release, nullptr);
        }
        return *this;
    }
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;
    ~FolderWatch() { reset(); }

    bool isActive() const { return bool(m_release); }
    void reset()
    {
        if (auto release = std::exchange(m_release, nullptr))
            release();
    }

private:
    std::function<void()> m_release;
};

/// Kernel notifications of entries added to, removed from or renamed in a folder, and of the
/// folder itself being deleted or moved: one inotify instance for the process. A listener may
/// also ask to hear of the folder's files being rewritten in place or their status changed.
///
/// The kernel hands out one watch per folder (inode), whoever asks; the source counts the
/// users of each and removes the kernel's watch with the last of them.
///
/// Events are read on the source's own thread and handed to listeners there, in batches: a
/// listener hears once per read of the kernel queue however many events its folder had.
/// A queue overflow is `overflowed` for every listener, in place of `changed`. When the
/// kernel ends a watch (the folder was deleted or its file system unmounted) its listeners
/// hear `watchEnded` and nothing more. Any thread.
class FolderEventSource
{
public:
    enum class Event {
        changed,    ///< something in the folder or the folder itself changed
        watchEnded, ///< the kernel dropped the watch; also a change
        overflowed, ///< the kernel's queue overflowed: events of any folder may be lost
    };
    /// Called on the source's thread while it holds its lock: quick, thread-safe, and never
    /// calling back into the source. Never called again once its FolderWatch has ended.
    using Listener = std::function<void(Event)>;

    /// Entries created, deleted or moved in or out, and the folder deleted or moved; only
    /// folders.
    static const std::uint32_t kEventMask;
    /// Besides: a file closed after writing, and a change of an entry's status (times,
    /// permissions, extended attributes, inode flags).
    static const std::uint32_t kContentEventMask;

    /// What a listener hears of its folder.
    enum class Interest {
        entries,            ///< kEventMask
        entriesAndContents, ///< kEventMask and kContentEventMask
    };

    FolderEventSource();
    ~FolderEventSource();
    FolderEventSource(const FolderEventSource &) = delete;
    FolderEventSource &operator=(const FolderEventSource &) = delete;

    /// The process's source, created on first use.
    static FolderEventSource &shared();

    /// Starts listening to a folder (symbolic links followed). Looks the path up: may block
    /// on a dead network mount, so never on the GUI thread for such paths. Fails with the
    /// kernel's error: EACCES, ENOENT, ENOTDIR, ENOSPC at the user's watch limit (logged once
    /// per process), EMFILE when no inotify instance could be made, EILSEQ for a path that
    /// cannot be handed to the kernel. The kernel's watch of a folder carries what any of its
    /// listeners asked for until the last of them leaves; each listener hears only its own.
    std::expected<FolderWatch, PosixError> addWatch(const QString &path, Listener listener,
                                                    Interest interest = Interest::entries);

    /// A folder watch (links not followed) whose listener also hears the folder's files
    /// written (each write, and the close after writing) and their status changed: what a
    /// save of a file in it looks like, in place or by a new file renamed over the old one.
    /// Fails as addWatch().
    std::expected<FolderWatch, PosixError> addContentsWatch(const QString &path, Listener listener);

    /// One entry named by an event of a read, with the kernel's bytes: its name in the folder
    /// (empty for an event of the folder itself) and the event's mask (IN_CREATE, IN_ISDIR, …).
    struct EntryEvent {
        std::uint32_t mask = 0;
        QByteArray name;
    };
    /// A listener that also hears which entries one read of the queue named (those of the
    /// events it asked for, in the kernel's order; none with `overflowed`). The same rules as
    /// Listener; the list lives for the call only.
    using NamedListener = std::function<void(Event, const std::vector<EntryEvent> &)>;

    /// addWatch() for a NamedListener. With `followLinks` false a path that is a symbolic link
    /// fails (ENOTDIR) rather than watching what it leads to.
    std::expected<FolderWatch, PosixError> addNamedWatch(const QString &path, NamedListener listener,
                                                         Interest interest = Interest::entries, bool followLinks = true);

    /// How many kernel watches are held (folders, not listeners).
    int kernelWatchCount() const;

    /// Handles raw inotify records as if they had been read from the kernel queue (tests
    /// inject an overflow this way).
    void deliverForTesting(QByteArrayView records);

private:
    struct State;
    /// One listener (plain or named) on the folder, with the kernel events `mask` asks for.
    std::expected<FolderWatch, PosixError> subscribe(const QString &path, Listener listener, NamedListener named,
                                                     std::uint32_t mask, bool followLinks);
    std::shared_ptr<State> m_state;
    std::thread m_reader;
};

} // namespace wf::platform
