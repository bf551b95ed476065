#include "operations/ShareCopier.h"

#include "model/MountTable.h"
#include "platform/GioFiles.h"
#include "platform/GvfsMounts.h"
#include "platform/Paths.h"
#include "platform/RenameNoReplace.h"
#include "platform/SafeNames.h"
#include "platform/ShareMounter.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <deque>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

using Hooks = ChunkedCopier::Hooks;
using Entry = ChunkedCopier::CopiedEntry;
using platform::GioFiles;
using platform::PosixError;

/// A GVfs share GIO reaches: its FUSE folder and the URI of the same folder.
struct Share {
    QString mountPoint;
    QString uri;
};

std::optional<Share> shareHolding(const QString &path)
{
    platform::GvfsMounts *gvfs = platform::GvfsMounts::shared();
    // Most copies touch no share: they pay no look at the mount table.
    if (!gvfs || gvfs->mounts().isEmpty())
        return std::nullopt;
    const std::vector<MountEntry> entries = MountTable::shared().entries();
    const MountEntry *holding = MountTable::entryHolding(entries, path);
    if (!holding || holding->gvfsType.isEmpty())
        return std::nullopt;
    const QString point = MountTable::normalizedPath(holding->mountPoint);
    QStringList roots;
    for (const MountEntry &entry : entries) {
        if (MountTable::isGvfsRoot(entry))
            roots.append(MountTable::normalizedPath(entry.mountPoint));
    }
    for (const platform::GvfsMounts::Mount &mount : gvfs->mounts()) {
        const std::optional<platform::GvfsMounts::Row> row = platform::GvfsMounts::accept(mount, roots);
        if (!row || MountTable::normalizedPath(row->mountPoint) != point)
            continue;
        const QString uri = platform::ShareMounter::uriOf(mount);
        if (uri.isEmpty() || !GioFiles::servesScheme(QUrl(uri).scheme()))
            return std::nullopt;
        return Share{point, uri};
    }
    return std::nullopt;
}

/// One side of a copy: the share it lies on, if any, and how GIO is to reach a path there.
struct Side {
    std::optional<Share> share;

    bool remote() const { return share.has_value(); }
    QString location(const QString &path) const
    {
        if (!share)
            return path;
        QString location = share->uri;
        while (location.endsWith(u'/'))
            location.chop(1);
        const QString relative = path.mid(share->mountPoint.size());
        for (const QString &part : relative.split(u'/', Qt::SkipEmptyParts))
            location += u'/' + QString::fromLatin1(platform::nativePath(part).value_or(QByteArray()).toPercentEncoding());
        return location;
    }
};

/// The copier's record of an item, read from its path (the share's FUSE folder for a share):
/// what a move later compares before it removes the source.
Entry entryAt(const QString &path, Entry::Type type, QByteArray name = {}, qsizetype folder = -1)
{
    Entry entry;
    entry.name = std::move(name);
    entry.folder = folder;
    entry.type = type;
    struct statx status {};
    const auto bytes = platform::nativePath(path);
    if (bytes && ::statx(AT_FDCWD, bytes->constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &status) == 0) {
        entry.size = qint64(status.stx_size);
        entry.modified = {status.stx_mtime.tv_sec, long(status.stx_mtime.tv_nsec)};
        entry.changed = {status.stx_ctime.tv_sec, long(status.stx_ctime.tv_nsec)};
    }
    return entry;
}

Entry::Type entryType(GioFiles::Entry::Type type)
{
    switch (type) {
    case GioFiles::Entry::Type::file: return Entry::Type::file;
    case GioFiles::Entry::Type::folder: return Entry::Type::folder;
    case GioFiles::Entry::Type::link: return Entry::Type::link;
    case GioFiles::Entry::Type::other: break;
    }
    return Entry::Type::node;
}

/// A cancelled write's last requests can still reach the share's daemon after GIO answered,
/// and one of them can make the hidden item again after it was removed, or hold it for longer
/// than the removal waited: it is looked for again a moment later, and later still, as long as
/// a loaded server can take. The name is ours alone, so nothing else goes.
void removeAgainLater(const Side &side, const QString &path)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!side.remote() || !app)
        return;
    const QString location = side.location(path);
    const QString root = side.share->uri;
    QMetaObject::invokeMethod(app, [location, root] {
        for (const std::chrono::seconds after :
             {std::chrono::seconds(2), std::chrono::seconds(10), std::chrono::seconds(30), std::chrono::seconds(90)}) {
            QTimer::singleShot(after, QCoreApplication::instance(), [location, root] {
                (void)platform::ThreadPools::run(platform::ThreadPools::utility(), [location, root] {
                    const GioFiles::Hold hold(root);
                    (void)GioFiles::removeTree(location);
                });
            });
        }
    }, Qt::QueuedConnection);
}

/// Removes what a failed copy made. What a server that stopped answering keeps is left to the
/// copier's memory of partial copies, which removes it at the share's next mount.
void removeMade(const Side &side, const QString &path)
{
    // A cancelled file's last writes can still be open in the share's daemon a moment after
    // GIO answered: the server refuses to remove a file open there (EBUSY) and a folder a file
    // is still being made in (ENOTEMPTY). Both end by themselves, so they are asked again for
    // a while first (a loaded server can take seconds).
    const QString location = side.location(path);
    const QDeadlineTimer deadline(std::chrono::seconds(10));
    for (;;) {
        const std::expected<void, PosixError> removed = GioFiles::removeTree(location);
        if (removed || removed.error().code == ENOENT) {
            removeAgainLater(side, path);
            return;
        }
        const bool busy = removed.error().code == EBUSY || removed.error().code == ENOTEMPTY;
        if (busy && deadline.hasExpired()) {
            // Still held by writes the daemon has not finished: they end by themselves.
            removeAgainLater(side, path);
            break;
        }
        if (!busy)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ChunkedCopier::removePartialCopy(path);
}

CopyError failureOf(const PosixError &error, const QString &source, const QString &destination, const Side &from)
{
    if (error.isCancelled())
        return CopyError::cancelledError();
    switch (error.code) {
    case ENOENT:
    case EACCES:
    case EPERM:
        // The item read from may be the one refused.
        if (!from.remote()) {
            const auto bytes = platform::nativePath(source);
            if (!bytes || ::access(bytes->constData(), R_OK) != 0)
                return CopyError::sourceUnreadable(source, error);
        }
        return CopyError::destinationUnwritable(destination, error);
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case ENOTDIR:
        return CopyError::destinationUnwritable(destination, error);
    default:
        return CopyError::writeFailed(CopyError::Underlying::posix(error));
    }
}

/// Progress from several threads reaches the caller's hooks one call at a time.
struct Reports {
    const Hooks &hooks;
    std::mutex mutex;

    void copied(qint64 bytes)
    {
        if (!hooks.copyProgress)
            return;
        const std::lock_guard lock(mutex);
        hooks.copyProgress(bytes);
    }
    void verified(qint64 bytes)
    {
        if (!hooks.verifyProgress)
            return;
        const std::lock_guard lock(mutex);
        hooks.verifyProgress(bytes);
    }
};

/// A local copy's descriptor, opened once GIO has made the file (with its first bytes).
class LaterOpened
{
public:
    LaterOpened(const QString &path, int flags) : m_path(platform::nativePath(path).value_or(QByteArray())), m_flags(flags) {}
    ~LaterOpened()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LaterOpened(const LaterOpened &) = delete;
    LaterOpened &operator=(const LaterOpened &) = delete;

    /// The descriptor, or -1 while the file cannot be opened.
    int fd()
    {
        if (m_fd < 0 && !m_path.isEmpty())
            m_fd = ::open(m_path.constData(), m_flags | O_NOFOLLOW | O_CLOEXEC);
        return m_fd;
    }

private:
    QByteArray m_path;
    int m_flags = 0;
    int m_fd = -1;
};

/// Starts the writeback of a local copy GIO is writing while it writes, so that the disk works
/// while the share sends the next bytes and the flush at the end waits for little.
class WriteBehind
{
public:
    explicit WriteBehind(const QString &path) : m_file(path, O_WRONLY) {}

    void wrote(qint64 bytes)
    {
        m_written += bytes;
        if (m_written - m_started < kStep)
            return;
        const int fd = m_file.fd();
        if (fd < 0)
            return;
        (void)ChunkedCopier::Calls::shared().syncFileRange(fd, off_t(m_started), off_t(m_written - m_started), SYNC_FILE_RANGE_WRITE);
        m_started = m_written;
    }

private:
    static constexpr qint64 kStep = 8 * ChunkedCopier::kChunkSize;
    LaterOpened m_file;
    qint64 m_written = 0;
    qint64 m_started = 0;
};

/// Reads a local copy's written stretches back from the disk rather than from its cached pages:
/// each is written out and dropped just before it is read.
class FromTheDisk
{
public:
    explicit FromTheDisk(const QString &path) : m_file(path, O_RDONLY) {}

    void before(qint64 offset, qint64 length)
    {
        const int fd = m_file.fd();
        if (fd < 0)
            return;
        (void)ChunkedCopier::Calls::shared().syncFileRange(
            fd, off_t(offset), off_t(length), SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        (void)::posix_fadvise(fd, off_t(offset), off_t(length), POSIX_FADV_DONTNEED);
    }

private:
    LaterOpened m_file;
};

/// One file's bytes, into a name that must be free, flushed (a local copy) and, when asked,
/// read back and compared while the later bytes still go over. The caller removes what a
/// failure leaves.
std::expected<void, CopyError> copyBytes(const QString &source, const QString &target, const Side &from, const Side &to,
                                         const QString &shownName, bool verify, Reports &reports,
                                         const GioFiles::Cancel &cancel)
{
    const QString fromLocation = from.location(source);
    const QString toLocation = to.location(target);
    if (verify) {
        std::optional<FromTheDisk> disk;
        GioFiles::ReadBack readBack{[&reports](qint64 bytes) { reports.verified(bytes); }, {}};
        if (!to.remote()) {
            disk.emplace(target);
            readBack.before = [&disk](qint64 offset, qint64 length) { disk->before(offset, length); };
        }
        const std::expected<bool, PosixError> same = GioFiles::copyFileCompared(
            fromLocation, toLocation, ChunkedCopier::kChunkSize, [&reports](qint64 bytes) { reports.copied(bytes); }, readBack,
            cancel);
        if (!same)
            return std::unexpected(failureOf(same.error(), source, target, from));
        if (!*same)
            return std::unexpected(CopyError::verificationFailed(shownName));
    } else {
        std::optional<WriteBehind> behind;
        if (!to.remote())
            behind.emplace(target);
        const std::expected<void, PosixError> copied = GioFiles::copyFile(
            fromLocation, toLocation,
            [&reports, &behind](qint64 bytes) {
                reports.copied(bytes);
                if (behind)
                    behind->wrote(bytes);
            },
            cancel);
        if (!copied)
            return std::unexpected(failureOf(copied.error(), source, target, from));
    }
    if (!to.remote()) {
        // Our own disk: the bytes are durable before the name is, as for every copy.
        const auto bytes = platform::nativePath(target);
        const int fd = bytes ? ::open(bytes->constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
        const bool flushed = fd >= 0 && (ChunkedCopier::Calls::shared().fsync(fd) == 0 || errno == EINVAL);
        const PosixError error = PosixError::fromErrno(errno);
        if (fd >= 0)
            ::close(fd);
        if (!flushed)
            return std::unexpected(CopyError::writeFailed(CopyError::Underlying::posix(error)));
    }
    return {};
}

/// Names a finished hidden item `destination`, never over an item; a taken name gives way to
/// the caller's next one.
std::expected<QString, CopyError> land(const QString &hidden, const QString &destination, const Side &to, const Hooks &hooks)
{
    QString target = destination;
    for (;;) {
        const std::expected<void, PosixError> renamed =
            to.remote() ? GioFiles::rename(to.location(hidden), to.location(target)) : platform::renameNoReplace(hidden, target);
        if (renamed)
            return target;
        if (renamed.error().code != EEXIST)
            return std::unexpected(CopyError::writeFailed(CopyError::Underlying::posix(renamed.error())));
        const std::optional<QString> next = hooks.freeName ? hooks.freeName(target) : std::nullopt;
        if (!next)
            return std::unexpected(CopyError::destinationUnwritable(destination, renamed.error()));
        target = *next;
    }
}

bool isCancelled(const Hooks &hooks)
{
    return hooks.cancel.isCancelled();
}

void pause(const Hooks &hooks)
{
    if (hooks.pausePoint)
        hooks.pausePoint();
}

std::optional<GioFiles::Entry::Type> typeOf(const QString &path, const Side &side)
{
    if (side.remote()) {
        const std::expected<GioFiles::Entry, PosixError> entry = GioFiles::query(side.location(path));
        return entry ? std::optional(entry->type) : std::nullopt;
    }
    struct stat status {};
    const auto bytes = platform::nativePath(path);
    if (!bytes || ::lstat(bytes->constData(), &status) != 0)
        return std::nullopt;
    if (S_ISREG(status.st_mode))
        return GioFiles::Entry::Type::file;
    if (S_ISDIR(status.st_mode))
        return GioFiles::Entry::Type::folder;
    return S_ISLNK(status.st_mode) ? GioFiles::Entry::Type::link : GioFiles::Entry::Type::other;
}

} // namespace

std::optional<QString> ShareCopier::uriOf(const QString &path)
{
    const std::optional<Share> share = shareHolding(path);
    if (!share)
        return std::nullopt;
    return Side{share}.location(path);
}

bool ShareCopier::takes(const QString &source, const QString &destination)
{
    return shareHolding(source) || shareHolding(platform::deletingLastPathComponent(destination));
}

std::optional<bool> ShareCopier::removePartialOnShare(const QString &path)
{
    const Side side{shareHolding(path)};
    if (!side.remote())
        return std::nullopt;
    const GioFiles::Hold hold(side.share->uri);
    const std::expected<void, PosixError> removed = GioFiles::removeTree(side.location(path));
    return removed || removed.error().code == ENOENT;
}

std::expected<ChunkedCopier::Result, CopyError> ShareCopier::copy(const QString &source, const QString &destination,
                                                                  bool verify, const Hooks &hooks)
{
    const QString folder = platform::deletingLastPathComponent(destination);
    const Side from{shareHolding(source)};
    const Side to{shareHolding(folder)};
    if (!from.remote() && !to.remote())
        return ChunkedCopier::copy(source, destination, verify, hooks);
    const std::optional<GioFiles::Entry::Type> type = typeOf(source, from);
    if (!type)
        return std::unexpected(CopyError::sourceUnreadable(source));
    if (*type == GioFiles::Entry::Type::folder)
        return copyFolder(source, destination, verify, hooks);
    if (*type != GioFiles::Entry::Type::file)
        return ChunkedCopier::copy(source, destination, verify, hooks); // links and nodes, as the copier makes them
    pause(hooks);
    if (isCancelled(hooks))
        return std::unexpected(CopyError::cancelledError());

    // Another job's files may be going over on the same share meanwhile.
    const GioFiles::Hold holdFrom(from.remote() ? from.share->uri : QString());
    const GioFiles::Hold holdTo(to.remote() ? to.share->uri : QString());
    const QString hidden = platform::appendingPathComponent(folder, ChunkedCopier::partialName());
    const GioFiles::Cancel cancel({hooks.cancel});
    Reports reports{hooks, {}};
    const std::expected<void, CopyError> copied =
        copyBytes(source, hidden, from, to, platform::lastPathComponent(destination), verify, reports, cancel);
    if (!copied) {
        removeMade(to, hidden);
        return std::unexpected(isCancelled(hooks) ? CopyError::cancelledError() : copied.error());
    }
    // A cancel that came while the last bytes went over still means no copy.
    const std::expected<QString, CopyError> landed =
        isCancelled(hooks) ? std::unexpected(CopyError::cancelledError()) : land(hidden, destination, to, hooks);
    if (!landed) {
        removeMade(to, hidden);
        return std::unexpected(landed.error());
    }
    ChunkedCopier::Result result{*landed, {}, {}};
    if (hooks.listCopied)
        result.copied.push_back(entryAt(source, Entry::Type::file));
    return result;
}

std::expected<ChunkedCopier::Result, CopyError> ShareCopier::copyFolder(const QString &source, const QString &destination,
                                                                        bool verify, const Hooks &hooks)
{
    const QString folder = platform::deletingLastPathComponent(destination);
    const Side from{shareHolding(source)};
    const Side to{shareHolding(folder)};
    if (!from.remote() && !to.remote())
        return ChunkedCopier::copyFolder(source, destination, verify, hooks);
    if (isCancelled(hooks))
        return std::unexpected(CopyError::cancelledError());

    const QString staging = platform::appendingPathComponent(folder, ChunkedCopier::partialName());
    if (const std::expected<void, PosixError> made = GioFiles::makeFolder(to.location(staging)); !made)
        return std::unexpected(made.error().isCancelled() ? CopyError::cancelledError()
                                                          : CopyError::destinationUnwritable(destination, made.error()));
    auto fail = [&](CopyError error) -> std::expected<ChunkedCopier::Result, CopyError> {
        removeMade(to, staging);
        return std::unexpected(isCancelled(hooks) ? CopyError::cancelledError() : std::move(error));
    };

    platform::CancelToken stop; // the first failed file stops the others
    const GioFiles::Cancel cancel({hooks.cancel, stop});
    std::vector<Entry> copied;
    if (hooks.listCopied)
        copied.push_back(entryAt(source, Entry::Type::folder));

    // The tree's folders and links first, in one walk; its files after, several at a time.
    struct Level {
        QString from;
        QString to;
        qsizetype entry = 0;
    };
    struct File {
        QString from;
        QString to;
    };
    std::vector<File> files;
    std::deque<Level> pending{Level{source, staging, 0}};
    while (!pending.empty()) {
        const Level level = std::move(pending.front());
        pending.pop_front();
        pause(hooks);
        if (isCancelled(hooks))
            return fail(CopyError::cancelledError());
        const std::expected<std::vector<GioFiles::Entry>, PosixError> children = GioFiles::list(from.location(level.from), cancel);
        if (!children)
            return fail(children.error().isCancelled() ? CopyError::cancelledError()
                                                       : CopyError::sourceUnreadable(level.from, children.error()));
        for (const GioFiles::Entry &child : *children) {
            const QString name = platform::pathFromNative(child.name);
            if (!platform::isSafeChildName(name))
                return fail(CopyError::sourceUnreadable(level.from, PosixError::fromErrno(EINVAL)));
            const QString childFrom = platform::appendingPathComponent(level.from, name);
            const QString childTo = platform::appendingPathComponent(level.to, name);
            std::expected<void, PosixError> made;
            switch (child.type) {
            case GioFiles::Entry::Type::folder:
                made = GioFiles::makeFolder(to.location(childTo));
                break;
            case GioFiles::Entry::Type::link:
                made = GioFiles::makeLink(to.location(childTo), child.linkTarget);
                break;
            case GioFiles::Entry::Type::file:
                files.push_back({childFrom, childTo});
                break;
            case GioFiles::Entry::Type::other:
                made = std::unexpected(PosixError::fromErrno(ENOTSUP));
                break;
            }
            if (!made)
                return fail(made.error().isCancelled() ? CopyError::cancelledError() : CopyError::entryNotMade(childTo, made.error()));
            if (hooks.listCopied)
                copied.push_back(entryAt(childFrom, entryType(child.type), child.name, level.entry));
            if (child.type == GioFiles::Entry::Type::folder)
                pending.push_back(Level{childFrom, childTo, qsizetype(copied.size()) - 1});
        }
    }

    Reports reports{hooks, {}};
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::optional<CopyError> firstFailure;
    auto work = [&] {
        for (std::size_t index = next++; index < files.size(); index = next++) {
            pause(hooks);
            if (stop.isCancelled() || isCancelled(hooks))
                return;
            const File &file = files[index];
            const std::expected<void, CopyError> done =
                copyBytes(file.from, file.to, from, to, platform::lastPathComponent(file.from), verify, reports, cancel);
            if (!done) {
                const std::lock_guard lock(failureLock);
                if (!firstFailure && !(done.error().isCancelled() && stop.isCancelled()))
                    firstFailure = done.error();
                stop.cancel();
                return;
            }
        }
    };
    {
        // Both shares' descriptions stay alive while files go over side by side.
        const GioFiles::Hold holdFrom(from.remote() ? from.share->uri : QString());
        const GioFiles::Hold holdTo(to.remote() ? to.share->uri : QString());
        std::vector<std::thread> helpers;
        const std::size_t count = std::min<std::size_t>(kFilesInFlight, files.size());
        for (std::size_t i = 1; i < count; ++i)
            helpers.emplace_back(work);
        work();
        for (std::thread &helper : helpers)
            helper.join();
    }
    if (firstFailure)
        return fail(*firstFailure);
    if (isCancelled(hooks))
        return fail(CopyError::cancelledError());

    const std::expected<QString, CopyError> landed = land(staging, destination, to, hooks);
    if (!landed)
        return fail(landed.error());
    return ChunkedCopier::Result{*landed, std::move(copied), {}};
}

} // namespace wf
