#pragma once

#include "platform/CancelToken.h"
#include "platform/PosixError.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <expected>
#include <functional>
#include <memory>
#include <vector>

namespace wf::platform {

/// File work through GIO's own VFS: on a GVfs share it talks to the share's daemon directly
/// (a copy between the share and a local file is one push or pull the daemon does itself),
/// where the share's FUSE folder pays a round trip through the kernel for every few kilobytes.
///
/// A location is an absolute local path or a URI GIO's VFS serves ("smb://host/share/a%20b").
/// Every call blocks on the calling thread, never the GUI thread; only GioFiles.cpp sees GIO's
/// headers. Failures are errno values (ECANCELED for a cancel), with GIO's text, which never
/// holds a password (the URIs carry none).
class GioFiles
{
public:
    using Progress = std::function<void(qint64 bytesSinceLastCall)>;

    /// The location of `name` (bytes) in a folder location: a path component, or a URI's
    /// percent-encoded one. Pure.
    static QString childOf(const QString &folder, const QByteArray &name);

    /// Whether GIO's VFS serves URIs of this scheme here (GIO_USE_VFS=local serves none).
    static bool servesScheme(const QString &scheme);

    /// Cancels the GIO calls it is handed to as soon as one of its tokens is cancelled, by a
    /// watching thread of its own, so that a call waiting for a silent server ends too.
    class Cancel
    {
    public:
        explicit Cancel(std::vector<CancelToken> tokens);
        ~Cancel();
        Cancel(const Cancel &) = delete;
        Cancel &operator=(const Cancel &) = delete;
        struct State;

        State &state() const { return *m_state; }

    private:
        std::unique_ptr<State> m_state;
    };

    /// Keeps GIO's description of a share alive while it lasts: hold the share's root while
    /// several threads work in it. GVfs's client frees a share's shared description when its
    /// last file goes, and a thread that looked it up at that moment used it freed (a crash
    /// seen with four copies in flight). An empty location or a local path holds nothing.
    class Hold
    {
    public:
        explicit Hold(const QString &location);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        void *m_file = nullptr;
    };

    /// Copies a regular file's bytes to `to`, which must not exist (nothing is replaced), with
    /// GIO's default attributes (modification time, and modes where the target keeps them).
    /// `progress` may be empty; it runs on this thread.
    static std::expected<void, PosixError> copyFile(const QString &from, const QString &to, const Progress &progress,
                                                    const Cancel &cancel);
    /// What a compared copy does beside its writes.
    struct ReadBack {
        /// Gets the bytes compared; runs on the reading thread.
        Progress progress;
        /// Runs on the reading thread before a written stretch is read back (a local copy's
        /// pages are written out and dropped there, so that the read comes from the disk).
        std::function<void(qint64 offset, qint64 length)> before;
    };
    /// Copies a regular file's bytes to `to`, which must not exist, as copyFile() does, and
    /// reads back what has been written while later bytes are still going over, comparing it
    /// with what was sent: one pass over each side instead of a copy and a second whole read of
    /// both. False on the first difference; what was written stays for the caller to remove.
    static std::expected<bool, PosixError> copyFileCompared(const QString &from, const QString &to, qsizetype chunkSize,
                                                            const Progress &progress, const ReadBack &readBack,
                                                            const Cancel &cancel);
    /// Chunks a compared copy holds between their write and their read-back.
    static constexpr int kChunksHeld = 8;

    /// Renames within one file system, never over an item (EEXIST when the name is taken).
    static std::expected<void, PosixError> rename(const QString &from, const QString &to);
    static std::expected<void, PosixError> makeFolder(const QString &location);
    static std::expected<void, PosixError> makeLink(const QString &location, const QByteArray &target);
    /// Removes a file, a link or an empty folder.
    static std::expected<void, PosixError> remove(const QString &location);
    /// Removes a tree without following links: ENOENT when it was not there.
    static std::expected<void, PosixError> removeTree(const QString &location);

    struct Entry {
        enum class Type { file, folder, link, other };
        QByteArray name;
        Type type = Type::other;
        qint64 size = 0;
        QByteArray linkTarget;
    };
    /// What a location is, links not followed.
    static std::expected<Entry, PosixError> query(const QString &location);
    /// A folder's entries, links not followed.
    static std::expected<std::vector<Entry>, PosixError> list(const QString &location, const Cancel &cancel);

    /// Whether two files hold the same bytes, read side by side in chunks of `chunkSize`;
    /// `progress` gets the bytes compared. False on the first difference.
    static std::expected<bool, PosixError> sameBytes(const QString &a, const QString &b, qsizetype chunkSize,
                                                     const Progress &progress, const Cancel &cancel);
};

} // namespace wf::platform
