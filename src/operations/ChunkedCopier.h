#pragma once

#include <QtCore/QString>

#include "platform/CancelToken.h"
#include "platform/PosixError.h"

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <vector>

namespace wf {

/// Why a copy failed, with the text a failed item shows.
struct CopyError {
    enum class Kind {
        sourceUnreadable,      ///< `path` is the source; `underlying` when the system said why
        destinationUnwritable, ///< `path` is the destination; `underlying` when the system said why
        entryNotMade,          ///< an entry of a folder copy: `path` is its place, `underlying` why
        writeFailed,           ///< `underlying` is the cause
        verificationFailed,    ///< `path` is the name the text shows
        system,                ///< `underlying` as the system said it (a read error, parents not made)
        cancelled,             ///< the caller's token was cancelled
    };

    /// A failure below the copier: a system call's (domain "posix", the errno value) or the
    /// copier's own short copy (domain "Wrenfold.ChunkedCopier", code 1).
    struct Underlying {
        QString domain;
        int code = 0;
        QString description;

        static Underlying posix(const platform::PosixError &error);
        friend bool operator==(const Underlying &, const Underlying &) = default;
    };

    Kind kind = Kind::system;
    QString path;
    std::optional<Underlying> underlying;

    static CopyError sourceUnreadable(const QString &path, std::optional<platform::PosixError> error = std::nullopt);
    static CopyError destinationUnwritable(const QString &path, std::optional<platform::PosixError> error = std::nullopt);
    static CopyError entryNotMade(const QString &path, const platform::PosixError &error);
    static CopyError writeFailed(Underlying error);
    static CopyError verificationFailed(const QString &name);
    static CopyError system(const platform::PosixError &error);
    static CopyError cancelledError();

    bool isCancelled() const { return kind == Kind::cancelled; }
    /// The text shown to the person.
    QString description() const;

    friend bool operator==(const CopyError &, const CopyError &) = default;
};

/// Copies one item, a file, link, node or folder tree, onto a destination on any file system, in
/// chunks of 1 MiB, optionally verified by reading the copy back. Only a file's data is written:
/// its holes stay holes (SEEK_DATA/SEEK_HOLE), and progress counts them as the bytes they read as.
///
/// A copy never replaces anything and never shows a partial copy under its final name: a file
/// is written unnamed (O_TMPFILE) or under a hidden name, a folder is built in a hidden staging
/// folder beside its place, and the result is named only once it is complete, flushed and
/// verified. When the name is taken by then, Hooks::freeName picks the next one. A failed or
/// cancelled call removes what it created (and nothing else), so the caller removes nothing.
///
/// A verified copy drops its cached pages after the flush and after every chunk read back, so
/// that the read-back comes from the device; a network file system may still answer it from
/// the client's cache.
///
/// Blocking calls for a worker thread, never the GUI thread. Nothing is shared between calls.
class ChunkedCopier
{
public:
    static constexpr qsizetype kChunkSize = 1048576;
    /// The prefix of the hidden names a copy is built under.
    static constexpr char kPartialPrefix[] = ".wrenfold-partial-";
    /// A fresh hidden name of that form, which says who made it (removeStaleStaging() reads it).
    static QString partialName();

    /// What the caller hands in; every member may be left empty. Called on the worker.
    struct Hooks {
        /// After every chunk written, with its byte count.
        std::function<void(qint64)> copyProgress;
        /// After every chunk read back when verifying, with its byte count.
        std::function<void(qint64)> verifyProgress;
        /// Before the first chunk, after every chunk and at every entry of a folder; blocks
        /// while the transfer is paused.
        std::function<void()> pausePoint;
        platform::CancelToken cancel;
        /// The next name to try when `takenPath` is taken; nothing gives up.
        std::function<std::optional<QString>(const QString &takenPath)> freeName;
        /// Whether the result lists what was copied (a move removes its source by that list).
        bool listCopied = false;
    };

    /// One item copied, as read from the open source just before it was copied. Its place is
    /// its name in its folder's entry, so that a list of a deep tree stays linear in size.
    struct CopiedEntry {
        enum class Type { file, folder, link, node };
        QByteArray name;        ///< "" for the item itself
        qsizetype folder = -1;  ///< the index of its folder's entry; -1 for the item itself
        Type type = Type::file;
        qint64 size = 0;
        struct timespec modified {};
        struct timespec changed {};
        QByteArray linkTarget;
    };

    struct Result {
        QString landedAt;
        std::vector<CopiedEntry> copied;
        QByteArray digest; ///< a verified file's SHA-256, over its logical bytes (holes as zeros)
    };

    /// The path of `copied[index]` below the item ("" for the item itself).
    static QString relativePath(const std::vector<CopiedEntry> &copied, std::size_t index);

    /// The calls that move and flush bytes, behind a small replaceable layer: tests install one
    /// that fails a read, a flush, or alters a byte on its way to the disk.
    class Calls
    {
    public:
        virtual ~Calls();
        static Calls &shared();
        /// Replaces the process's layer (not owned); nullptr goes back to the system calls.
        static void setShared(Calls *layer);

        virtual ssize_t read(int fd, void *buffer, std::size_t size);
        virtual ssize_t write(int fd, const void *buffer, std::size_t size);
        virtual ssize_t copyFileRange(int from, int to, std::size_t size);
        virtual int fsync(int fd);
        virtual int syncfs(int fd);
        /// sync_file_range(2): puts a range of a file's data on its device (or starts to).
        virtual int syncFileRange(int fd, off_t offset, off_t length, unsigned int flags);
    };

    /// Copies a file, a symbolic link (as a link with the same target text) or a FIFO, socket or
    /// device node (as the same kind of node). Returns where the copy landed.
    static std::expected<Result, CopyError> copy(const QString &source, const QString &destination, bool verify,
                                                 const Hooks &hooks);
    /// Clones a regular file onto `destination` (FICLONE: the copy shares the source's extents),
    /// with the copier's metadata and its no-replace naming (Hooks::freeName when the name is
    /// taken). Nothing, and nothing left behind, when the file system cannot clone here (the
    /// source is not a regular file, or the clone is refused with EOPNOTSUPP, EXDEV, EINVAL):
    /// the caller copies it some other way. Only `freeName`, `cancel` and `listCopied` of the
    /// hooks are used.
    static std::expected<std::optional<Result>, CopyError> clone(const QString &source, const QString &destination,
                                                                 const Hooks &hooks);
    /// Copies a folder tree, every descendant included, links as links, never leaving the tree;
    /// files linked to each other inside the tree stay linked. Any depth, with a bounded number
    /// of descriptors. An entry that cannot be made fails the whole copy (entryNotMade).
    static std::expected<Result, CopyError> copyFolder(const QString &source, const QString &destination,
                                                       bool verify, const Hooks &hooks);

    /// Removes a file or a tree without following links. One that cannot be removed because
    /// its file system stopped answering (a share whose server went away with the copy) is
    /// remembered for the run, and goes at the next mount of that file system
    /// (watchForLeftPartials()) or when a copy into its folder begins.
    static void removePartialCopy(const QString &path);
    /// Removes from `folder` the hidden names of copies whose maker no longer runs (a copy
    /// killed part-way): only names of our form, made on this machine by this user; and the
    /// partial copies this run could not remove there.
    static void removeStaleStaging(const QString &folder);
    /// Removes the remembered partial copies at or below `folder`; those removed or gone are
    /// forgotten. Blocks on the file system: never on the GUI thread for a share.
    static void removeLeftPartials(const QString &folder, bool below);
    /// The partial copies this run could not remove yet.
    static QStringList leftPartials();
    /// From now on, a mounted volume ("Wrenfold.volumeDidMount") has the partial copies left on
    /// it removed, on the utility pool. GUI thread; once is enough.
    static void watchForLeftPartials();
};

} // namespace wf
