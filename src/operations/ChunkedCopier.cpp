#include "ChunkedCopier.h"
#include "operations/FileMetadataCopy.h"

#include "platform/Paths.h"
#include "platform/RenameNoReplace.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRandomGenerator>

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace wf {

using platform::PosixError;

// ---- errors -----------------------------------------------------------------------------

CopyError::Underlying CopyError::Underlying::posix(const PosixError &error)
{
    return {QStringLiteral("posix"), error.code, error.description};
}

CopyError CopyError::sourceUnreadable(const QString &path, std::optional<PosixError> error)
{
    return {Kind::sourceUnreadable, path, error ? std::optional(Underlying::posix(*error)) : std::nullopt};
}

CopyError CopyError::destinationUnwritable(const QString &path, std::optional<PosixError> error)
{
    return {Kind::destinationUnwritable, path, error ? std::optional(Underlying::posix(*error)) : std::nullopt};
}

CopyError CopyError::writeFailed(Underlying error)
{
    return {Kind::writeFailed, {}, std::move(error)};
}

CopyError CopyError::verificationFailed(const QString &name)
{
    return {Kind::verificationFailed, name, std::nullopt};
}

CopyError CopyError::system(const PosixError &error)
{
    return {Kind::system, {}, Underlying::posix(error)};
}

CopyError CopyError::cancelledError()
{
    return {Kind::cancelled, {}, Underlying::posix(PosixError::cancelled())};
}

QString CopyError::description() const
{
    switch (kind) {
    case Kind::sourceUnreadable:
        return QCoreApplication::translate("ChunkedCopier", "Couldn’t read ") + platform::displayText(path);
    case Kind::destinationUnwritable:
        return QCoreApplication::translate("ChunkedCopier", "Couldn’t write to ") + platform::displayText(path);
    case Kind::verificationFailed:
        return QCoreApplication::translate("ChunkedCopier", "The copy of “%1” did not match the original, so it "
                                                            "was removed. The original is untouched.")
            .arg(platform::displayText(path));
    case Kind::writeFailed:
    case Kind::system:
    case Kind::cancelled:
        break;
    }
    return underlying ? underlying->description : QString();
}

// ---- the replaceable calls ----------------------------------------------------------------

namespace {
std::atomic<ChunkedCopier::Calls *> installedCalls{nullptr};
} // namespace

ChunkedCopier::Calls::~Calls() = default;

ChunkedCopier::Calls &ChunkedCopier::Calls::shared()
{
    static Calls system;
    Calls *layer = installedCalls.load();
    return layer ? *layer : system;
}

void ChunkedCopier::Calls::setShared(Calls *layer)
{
    installedCalls.store(layer);
}

ssize_t ChunkedCopier::Calls::read(int fd, void *buffer, std::size_t size)
{
    return ::read(fd, buffer, size);
}

ssize_t ChunkedCopier::Calls::write(int fd, const void *buffer, std::size_t size)
{
    return ::write(fd, buffer, size);
}

ssize_t ChunkedCopier::Calls::copyFileRange(int from, int to, std::size_t size)
{
    return ::copy_file_range(from, nullptr, to, nullptr, size, 0);
}

int ChunkedCopier::Calls::fsync(int fd)
{
    return ::fsync(fd);
}

int ChunkedCopier::Calls::syncfs(int fd)
{
    return ::syncfs(fd);
}

// ---- helpers ------------------------------------------------------------------------------

namespace {

using Hooks = ChunkedCopier::Hooks;
using Entry = ChunkedCopier::CopiedEntry;

class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) { }
    ~Fd() { reset(); }
    Fd(Fd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }
    Fd &operator=(Fd &&other) noexcept
    {
        reset();
        m_fd = std::exchange(other.m_fd, -1);
        return *this;
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

struct EvpDeleter {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
using Digest = std::unique_ptr<EVP_MD_CTX, EvpDeleter>;

Digest newDigest()
{
    Digest digest(EVP_MD_CTX_new());
    EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr);
    return digest;
}

QByteArray finish(const Digest &digest)
{
    QByteArray out(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned size = 0;
    EVP_DigestFinal_ex(digest.get(), reinterpret_cast<unsigned char *>(out.data()), &size);
    out.truncate(size);
    return out;
}

PosixError lastError()
{
    return PosixError::fromErrno(errno);
}

/// A flush that a file system does not offer at all counts as done.
bool isMissingFlush(int code)
{
    return code == EINVAL || code == ENOTSUP || code == EOPNOTSUPP;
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

QString hiddenName()
{
    const quint64 a = QRandomGenerator::system()->generate64();
    return QLatin1String(ChunkedCopier::kPartialPrefix) + QString::number(a, 36);
}

QByteArray procPath(int fd)
{
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
}

Entry entryFrom(const struct statx &status, Entry::Type type, const QString &relative)
{
    Entry entry;
    entry.relativePath = relative;
    entry.type = type;
    entry.size = qint64(status.stx_size);
    entry.modified = {status.stx_mtime.tv_sec, status.stx_mtime.tv_nsec};
    entry.changed = {status.stx_ctime.tv_sec, status.stx_ctime.tv_nsec};
    return entry;
}

} // namespace

void copyExtendedAttributes(int from, int to)
{
    std::vector<char> names(4096);
    ssize_t length = ::flistxattr(from, names.data(), names.size());
    if (length < 0 && errno == ERANGE) {
        const ssize_t needed = ::flistxattr(from, nullptr, 0);
        if (needed > 0) {
            names.resize(std::size_t(needed));
            length = ::flistxattr(from, names.data(), names.size());
        }
    }
    std::vector<char> value;
    for (ssize_t at = 0; length > 0 && at < length;) {
        const char *name = names.data() + at;
        at += ssize_t(std::strlen(name)) + 1;
        const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
        if (size < 0)
            continue;
        value.resize(std::size_t(size) + 1);
        const ssize_t got = ::fgetxattr(from, name, value.data(), value.size());
        if (got >= 0)
            (void)::fsetxattr(to, name, value.data(), std::size_t(got), 0);
    }
}

namespace {

std::optional<struct statx> statAt(int dirFd, const char *name, int flags)
{
    struct statx status {};
    if (::statx(dirFd, name, flags | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS, &status) != 0)
        return std::nullopt;
    return status;
}

/// Owner, mode, extended attributes, then times, on open descriptors; failures are ignored
/// (a copy to a file system without owners or attributes is still a copy).
void copyMetadata(int from, int to, const struct statx &status)
{
    (void)::fchown(to, status.stx_uid, status.stx_gid);
    (void)::fchmod(to, status.stx_mode & 07777);
    copyExtendedAttributes(from, to);
    const struct timespec times[2] = {{status.stx_atime.tv_sec, status.stx_atime.tv_nsec},
                                      {status.stx_mtime.tv_sec, status.stx_mtime.tv_nsec}};
    (void)::futimens(to, times);
}

/// Owner, mode and times of a FIFO, socket or device node just made (never opened: a FIFO
/// would block); failures are ignored as for files.
void copyNodeMetadata(int dirFd, const char *name, const struct statx &status)
{
    (void)::fchownat(dirFd, name, status.stx_uid, status.stx_gid, AT_SYMLINK_NOFOLLOW);
    (void)::fchmodat(dirFd, name, status.stx_mode & 07777, 0);
    const struct timespec times[2] = {{status.stx_atime.tv_sec, status.stx_atime.tv_nsec},
                                      {status.stx_mtime.tv_sec, status.stx_mtime.tv_nsec}};
    (void)::utimensat(dirFd, name, times, AT_SYMLINK_NOFOLLOW);
}

std::expected<void, CopyError> writeAll(int fd, const char *data, qsizetype size)
{
    auto &calls = ChunkedCopier::Calls::shared();
    while (size > 0) {
        const ssize_t wrote = calls.write(fd, data, std::size_t(size));
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(CopyError::writeFailed(CopyError::Underlying::posix(lastError())));
        }
        data += wrote;
        size -= wrote;
    }
    return {};
}

/// Reads until the chunk is full or the source ends; the bytes read, or the error.
std::expected<qsizetype, PosixError> readChunk(int fd, char *buffer, qsizetype size)
{
    auto &calls = ChunkedCopier::Calls::shared();
    qsizetype got = 0;
    while (got < size) {
        const ssize_t n = calls.read(fd, buffer + got, std::size_t(size - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(lastError());
        }
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

bool fallsBackToReadWrite(int code)
{
    return code == EXDEV || code == EINVAL || code == EOPNOTSUPP || code == ENOSYS;
}

struct DataCopy {
    int source = -1;
    int destination = -1;
    qint64 expectedSize = 0;
    bool verify = false;
    bool flush = true;         ///< fsync this file (a folder without verification flushes once)
    QString sourceName;        ///< for a mismatch
    QString destinationName;   ///< for a read-back that cannot read the copy
};

std::expected<void, CopyError> readBack(const DataCopy &job, const QByteArray &written, const Hooks &hooks)
{
    Fd copy(::open(procPath(job.destination).constData(), O_RDONLY | O_CLOEXEC));
    if (!copy.valid())
        return std::unexpected(CopyError::verificationFailed(job.destinationName));
    (void)::posix_fadvise(copy.get(), 0, 0, POSIX_FADV_DONTNEED);
    Digest digest = newDigest();
    if (isCancelled(hooks))
        return std::unexpected(CopyError::cancelledError());
    pause(hooks);
    QByteArray buffer(ChunkedCopier::kChunkSize, Qt::Uninitialized);
    for (;;) {
        const auto got = readChunk(copy.get(), buffer.data(), buffer.size());
        if (!got)
            return std::unexpected(CopyError::verificationFailed(job.destinationName));
        if (*got == 0)
            break;
        EVP_DigestUpdate(digest.get(), buffer.constData(), std::size_t(*got));
        (void)::posix_fadvise(copy.get(), 0, 0, POSIX_FADV_DONTNEED);
        if (hooks.verifyProgress)
            hooks.verifyProgress(*got);
        if (isCancelled(hooks))
            return std::unexpected(CopyError::cancelledError());
        pause(hooks);
    }
    if (finish(digest) != written)
        return std::unexpected(CopyError::verificationFailed(job.sourceName));
    return {};
}

/// The bytes of one open file onto another, flushed, size-checked and verified as asked.
std::expected<void, CopyError> copyData(const DataCopy &job, const Hooks &hooks)
{
    auto &calls = ChunkedCopier::Calls::shared();
    Digest digest = job.verify ? newDigest() : Digest();
    if (isCancelled(hooks))
        return std::unexpected(CopyError::cancelledError());
    pause(hooks);

    bool kernelCopy = !job.verify;
    QByteArray buffer;
    qint64 written = 0;
    for (;;) {
        qsizetype chunk = 0;
        if (kernelCopy) {
            // A short count is continued so that every report but the last is a whole chunk.
            while (chunk < ChunkedCopier::kChunkSize) {
                const ssize_t n = calls.copyFileRange(job.source, job.destination,
                                                      std::size_t(ChunkedCopier::kChunkSize - chunk));
                if (n < 0) {
                    const int code = errno;
                    if (code == EINTR)
                        continue;
                    if (fallsBackToReadWrite(code)) {
                        kernelCopy = false;
                        break;
                    }
                    // The kernel does not say which side failed; the source's read is the
                    // likelier one on EIO, a full disk is the destination's.
                    if (code == ENOSPC || code == EDQUOT || code == EFBIG || code == EROFS)
                        return std::unexpected(CopyError::writeFailed(CopyError::Underlying::posix(PosixError::fromErrno(code))));
                    return std::unexpected(CopyError::system(PosixError::fromErrno(code)));
                }
                if (n == 0)
                    break;
                chunk += n;
            }
        }
        if (!kernelCopy && chunk < ChunkedCopier::kChunkSize) {
            if (buffer.isEmpty())
                buffer.resize(ChunkedCopier::kChunkSize);
            const auto got = readChunk(job.source, buffer.data(), ChunkedCopier::kChunkSize - chunk);
            if (!got)
                return std::unexpected(CopyError::system(got.error()));
            if (digest)
                EVP_DigestUpdate(digest.get(), buffer.constData(), std::size_t(*got));
            if (auto wrote = writeAll(job.destination, buffer.constData(), *got); !wrote)
                return std::unexpected(wrote.error());
            chunk += *got;
        }
        if (chunk == 0)
            break;
        if (hooks.copyProgress)
            hooks.copyProgress(chunk);
        if (isCancelled(hooks))
            return std::unexpected(CopyError::cancelledError());
        written += chunk;
        pause(hooks);
    }

    if (job.flush || job.verify) {
        if (calls.fsync(job.destination) != 0 && !isMissingFlush(errno))
            return std::unexpected(CopyError::writeFailed(CopyError::Underlying::posix(lastError())));
    }
    if (job.expectedSize > 0 && written != job.expectedSize) {
        return std::unexpected(CopyError::writeFailed(
            {QStringLiteral("Wrenfold.ChunkedCopier"), 1,
             QCoreApplication::translate("ChunkedCopier", "Copy ended early: wrote %1 of %2 bytes.")
                 .arg(written)
                 .arg(job.expectedSize)}));
    }
    if (job.verify) {
        buffer = QByteArray(); // about one chunk per call: the read-back has its own
        // Drop the cached pages so that the read-back comes from the device.
        (void)::posix_fadvise(job.destination, 0, 0, POSIX_FADV_DONTNEED);
        if (auto checked = readBack(job, finish(digest), hooks); !checked)
            return std::unexpected(checked.error());
    }
    return {};
}

/// The parent folders of `path` that are missing, made; the ones made, deepest last.
std::expected<QStringList, CopyError> makeParents(const QString &path)
{
    QStringList missing;
    for (QString folder = platform::deletingLastPathComponent(path);
         folder != QLatin1String("/") && !platform::existsWithoutFollowingLinks(folder);
         folder = platform::deletingLastPathComponent(folder))
        missing.prepend(folder);
    QStringList made;
    for (const QString &folder : std::as_const(missing)) {
        const auto bytes = platform::nativePath(folder);
        if (!bytes || ::mkdir(bytes->constData(), 0777) != 0) {
            const PosixError error = bytes ? lastError() : PosixError::fromErrno(EINVAL);
            for (auto it = made.crbegin(); it != made.crend(); ++it)
                ::rmdir(platform::nativePath(*it)->constData());
            return std::unexpected(CopyError::system(error));
        }
        made.append(folder);
    }
    return made;
}

/// Removes the parents a failed call made, deepest first, while they are still empty.
void removeMadeParents(const QStringList &made)
{
    for (auto it = made.crbegin(); it != made.crend(); ++it) {
        if (const auto bytes = platform::nativePath(*it))
            ::rmdir(bytes->constData());
    }
}

/// Names the finished copy with `place`, trying the caller's next names while one is taken.
template<typename Place>
std::expected<QString, CopyError> nameCopy(const QString &destination, const Hooks &hooks, Place place)
{
    QString target = destination;
    for (;;) {
        const auto bytes = platform::nativePath(target);
        if (!bytes)
            return std::unexpected(CopyError::destinationUnwritable(target));
        const int code = place(target, *bytes);
        if (code == 0)
            return target;
        // ENOTEMPTY: a folder claimed in place of the name was filled by someone else.
        if (code != EEXIST && code != ENOTEMPTY)
            return std::unexpected(CopyError::destinationUnwritable(target, PosixError::fromErrno(code)));
        std::optional<QString> next = hooks.freeName ? hooks.freeName(target) : std::nullopt;
        if (!next || next->isEmpty())
            return std::unexpected(CopyError::destinationUnwritable(destination));
        target = *next;
    }
}

bool isNode(mode_t mode)
{
    return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

} // namespace

// ---- one file -----------------------------------------------------------------------------

namespace {

std::expected<ChunkedCopier::Result, CopyError> copyLinkOrNode(const QString &source, const QByteArray &sourceBytes,
                                                               const struct statx &status, const QString &destination,
                                                               const Hooks &hooks)
{
    const bool link = S_ISLNK(status.stx_mode);
    QByteArray target;
    if (link) {
        target.resize(qsizetype(status.stx_size) + 256);
        const ssize_t n = ::readlink(sourceBytes.constData(), target.data(), std::size_t(target.size()));
        if (n < 0)
            return std::unexpected(CopyError::sourceUnreadable(source, lastError()));
        target.truncate(n);
    }
    if (isCancelled(hooks))
        return std::unexpected(CopyError::cancelledError());
    auto made = makeParents(destination);
    if (!made)
        return std::unexpected(made.error());
    const auto landed = nameCopy(destination, hooks, [&](const QString &, const QByteArray &bytes) {
        if (link)
            return ::symlink(target.constData(), bytes.constData()) == 0 ? 0 : errno;
        if (::mknod(bytes.constData(), status.stx_mode & (S_IFMT | 07777),
                    makedev(status.stx_rdev_major, status.stx_rdev_minor)) != 0)
            return errno;
        copyNodeMetadata(AT_FDCWD, bytes.constData(), status);
        return 0;
    });
    if (!landed) {
        removeMadeParents(*made);
        // A node that cannot be made here is the item failing as a whole.
        if (!link && landed.error().underlying && landed.error().underlying->code != EEXIST)
            return std::unexpected(CopyError::sourceUnreadable(source, PosixError::fromErrno(landed.error().underlying->code)));
        return std::unexpected(landed.error());
    }
    ChunkedCopier::Result result{*landed, {}};
    if (hooks.listCopied) {
        Entry entry = entryFrom(status, link ? Entry::Type::link : Entry::Type::node, QString());
        entry.linkTarget = target;
        result.copied.push_back(std::move(entry));
    }
    return result;
}

/// A destination file that nobody sees until it is named: an unnamed inode, or a hidden name.
struct PendingFile {
    Fd fd;
    QByteArray hiddenPath; ///< empty for an unnamed inode

    ~PendingFile()
    {
        if (!hiddenPath.isEmpty())
            ::unlink(hiddenPath.constData());
    }
};

bool refusesWriting(int code)
{
    return code == EACCES || code == EPERM || code == EROFS || code == ENOSPC || code == EDQUOT || code == ENOENT
        || code == ENOTDIR;
}

std::expected<void, CopyError> openPending(PendingFile &file, const QString &destination)
{
    const QString folder = platform::deletingLastPathComponent(destination);
    const auto folderBytes = platform::nativePath(folder);
    if (!folderBytes)
        return std::unexpected(CopyError::destinationUnwritable(destination));
    file.fd = Fd(::open(folderBytes->constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (file.fd.valid())
        return {};
    if (refusesWriting(errno))
        return std::unexpected(CopyError::destinationUnwritable(destination, lastError()));
    // No unnamed files here (vfat, FUSE, some network file systems): a hidden name instead.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray path = *platform::nativePath(platform::appendingPathComponent(folder, hiddenName()));
        file.fd = Fd(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.fd.valid()) {
            file.hiddenPath = path;
            return {};
        }
        if (errno != EEXIST)
            return std::unexpected(CopyError::destinationUnwritable(destination, lastError()));
    }
    return std::unexpected(CopyError::destinationUnwritable(destination, PosixError::fromErrno(EEXIST)));
}

/// Names a finished pending file `destination`, never over an item: an unnamed inode is linked
/// in, a hidden name renamed; whenever the name is taken the caller's next one is tried.
std::expected<QString, CopyError> landPending(PendingFile &file, const QString &destination, const Hooks &hooks)
{
    if (file.hiddenPath.isEmpty()) {
        const QByteArray unnamed = procPath(file.fd.get());
        return nameCopy(destination, hooks, [&](const QString &, const QByteArray &bytes) {
            return ::linkat(AT_FDCWD, unnamed.constData(), AT_FDCWD, bytes.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
        });
    }
    const QString hidden = platform::pathFromNative(file.hiddenPath);
    std::expected<QString, CopyError> landed = nameCopy(destination, hooks, [&](const QString &target, const QByteArray &) {
        const auto renamed = platform::renameNoReplace(hidden, target);
        return renamed ? 0 : renamed.error().code;
    });
    if (landed)
        file.hiddenPath.clear();
    return landed;
}

/// Whether FICLONE refused because the two files cannot share extents, rather than failing.
bool refusesCloning(int code)
{
    return code == EOPNOTSUPP || code == EXDEV || code == EINVAL || code == ENOTTY || code == ENOSYS;
}

} // namespace

std::expected<std::optional<ChunkedCopier::Result>, CopyError> ChunkedCopier::clone(const QString &source,
                                                                                     const QString &destination,
                                                                                     const Hooks &hooks)
{
    const auto sourceBytes = platform::nativePath(source);
    if (!sourceBytes || source.contains(QChar(0xFFFD)))
        return std::unexpected(CopyError::sourceUnreadable(source));
    Fd from(::open(sourceBytes->constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!from.valid())
        return std::unexpected(CopyError::sourceUnreadable(source, lastError()));
    const auto opened = statAt(from.get(), "", AT_EMPTY_PATH);
    if (!opened)
        return std::unexpected(CopyError::sourceUnreadable(source, lastError()));
    if (!S_ISREG(opened->stx_mode))
        return std::optional<Result>();
    if (isCancelled(hooks))
        return std::unexpected(CopyError::cancelledError());
    std::expected<QString, CopyError> landed = std::unexpected(CopyError::cancelledError());
    {
        PendingFile file;
        if (auto ready = openPending(file, destination); !ready)
            return std::unexpected(ready.error());
        if (::ioctl(file.fd.get(), FICLONE, from.get()) != 0) {
            const int code = errno;
            if (refusesCloning(code))
                return std::optional<Result>(); // the pending file goes with `file`
            return std::unexpected(CopyError::writeFailed(CopyError::Underlying::posix(PosixError::fromErrno(code))));
        }
        copyMetadata(from.get(), file.fd.get(), *opened);
        landed = landPending(file, destination, hooks);
    }
    if (!landed)
        return std::unexpected(landed.error());
    Result result{*landed, {}};
    if (hooks.listCopied)
        result.copied.push_back(entryFrom(*opened, Entry::Type::file, QString()));
    return std::optional<Result>(std::move(result));
}

std::expected<ChunkedCopier::Result, CopyError> ChunkedCopier::copy(const QString &source, const QString &destination,
                                                                     bool verify, const Hooks &hooks)
{
    const auto sourceBytes = platform::nativePath(source);
    if (!sourceBytes || source.contains(QChar(0xFFFD)))
        return std::unexpected(CopyError::sourceUnreadable(source));
    const auto status = statAt(AT_FDCWD, sourceBytes->constData(), AT_SYMLINK_NOFOLLOW);
    if (!status)
        return std::unexpected(CopyError::sourceUnreadable(source));
    if (S_ISLNK(status->stx_mode) || isNode(status->stx_mode))
        return copyLinkOrNode(source, *sourceBytes, *status, destination, hooks);

    Fd from(::open(sourceBytes->constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!from.valid())
        return std::unexpected(CopyError::sourceUnreadable(source, lastError()));
    const auto opened = statAt(from.get(), "", AT_EMPTY_PATH);
    if (!opened)
        return std::unexpected(CopyError::sourceUnreadable(source, lastError()));
    if (!S_ISREG(opened->stx_mode))
        return std::unexpected(CopyError::sourceUnreadable(source, PosixError::fromErrno(S_ISDIR(opened->stx_mode) ? EISDIR : EINVAL)));

    auto made = makeParents(destination);
    if (!made)
        return std::unexpected(made.error());
    auto fail = [&](CopyError error) -> std::expected<Result, CopyError> {
        removeMadeParents(*made);
        return std::unexpected(std::move(error));
    };
    std::expected<QString, CopyError> landed = std::unexpected(CopyError::cancelledError());
    {
        PendingFile file;
        if (auto ready = openPending(file, destination); !ready)
            return fail(ready.error());
        DataCopy job{from.get(), file.fd.get(), qint64(opened->stx_size), verify, true,
                     platform::lastPathComponent(source), platform::lastPathComponent(destination)};
        if (auto copied = copyData(job, hooks); !copied)
            return fail(copied.error());
        copyMetadata(from.get(), file.fd.get(), *opened);
        landed = landPending(file, destination, hooks);
    }
    if (!landed)
        return fail(landed.error());
    Result result{*landed, {}};
    if (hooks.listCopied)
        result.copied.push_back(entryFrom(*opened, Entry::Type::file, QString()));
    return result;
}

// ---- folders ------------------------------------------------------------------------------

namespace {

struct FolderWalk {
    bool verify = false;
    const Hooks &hooks;
    QString sourceRoot;
    QString destinationRoot;          ///< the final place, for the texts
    std::vector<QByteArray> folders;  ///< relative paths met, parents first ("" is the top)
    std::vector<Entry> copied;

    std::expected<void, CopyError> walk(int sourceDir, int destinationDir, const QByteArray &relative);
    std::expected<void, CopyError> copyFile(int sourceDir, int destinationDir, const char *name,
                                            const QByteArray &relative);
};

QString joined(const QString &root, const QByteArray &relative)
{
    return relative.isEmpty() ? root : platform::appendingPathComponent(root, platform::pathFromNative(relative));
}

std::expected<void, CopyError> FolderWalk::copyFile(int sourceDir, int destinationDir, const char *name,
                                                    const QByteArray &relative)
{
    Fd from(::openat(sourceDir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!from.valid())
        return std::unexpected(CopyError::sourceUnreadable(joined(sourceRoot, relative), lastError()));
    const auto opened = statAt(from.get(), "", AT_EMPTY_PATH);
    if (!opened || !S_ISREG(opened->stx_mode))
        return std::unexpected(CopyError::sourceUnreadable(joined(sourceRoot, relative)));
    Fd to(::openat(destinationDir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!to.valid())
        return std::unexpected(CopyError::destinationUnwritable(joined(destinationRoot, relative), lastError()));
    const QString fileName = platform::pathFromNative(QByteArray(name));
    DataCopy job{from.get(), to.get(), qint64(opened->stx_size), verify, false, fileName, fileName};
    if (auto done = copyData(job, hooks); !done)
        return done;
    copyMetadata(from.get(), to.get(), *opened);
    if (hooks.listCopied)
        copied.push_back(entryFrom(*opened, Entry::Type::file, platform::pathFromNative(relative)));
    return {};
}

std::expected<void, CopyError> FolderWalk::walk(int sourceDir, int destinationDir, const QByteArray &relative)
{
    const int listFd = ::dup(sourceDir);
    DIR *listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!listing) {
        if (listFd >= 0)
            ::close(listFd);
        return std::unexpected(CopyError::sourceUnreadable(joined(sourceRoot, relative)));
    }
    std::unique_ptr<DIR, int (*)(DIR *)> closer(listing, ::closedir);
    ::rewinddir(listing);
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(listing);
        if (!entry) {
            if (errno != 0)
                return std::unexpected(CopyError::sourceUnreadable(joined(sourceRoot, relative)));
            break;
        }
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (isCancelled(hooks))
            return std::unexpected(CopyError::cancelledError());
        pause(hooks);
        const QByteArray child = relative.isEmpty() ? QByteArray(name) : relative + '/' + name;
        const auto status = statAt(sourceDir, name, AT_SYMLINK_NOFOLLOW);
        if (!status)
            return std::unexpected(CopyError::sourceUnreadable(joined(sourceRoot, child), lastError()));
        const mode_t mode = status->stx_mode;
        if (S_ISLNK(mode)) {
            QByteArray target(qsizetype(status->stx_size) + 256, Qt::Uninitialized);
            const ssize_t n = ::readlinkat(sourceDir, name, target.data(), std::size_t(target.size()));
            if (n < 0)
                continue;
            target.truncate(n);
            if (::symlinkat(target.constData(), destinationDir, name) != 0)
                continue;
            if (hooks.listCopied) {
                Entry copiedLink = entryFrom(*status, Entry::Type::link, platform::pathFromNative(child));
                copiedLink.linkTarget = target;
                copied.push_back(std::move(copiedLink));
            }
        } else if (S_ISDIR(mode)) {
            if (::mkdirat(destinationDir, name, 0700) != 0)
                continue;
            Fd from(::openat(sourceDir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!from.valid())
                return std::unexpected(CopyError::sourceUnreadable(joined(sourceRoot, child), lastError()));
            Fd to(::openat(destinationDir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!to.valid())
                return std::unexpected(CopyError::destinationUnwritable(joined(destinationRoot, child), lastError()));
            folders.push_back(child);
            if (hooks.listCopied)
                copied.push_back(entryFrom(*status, Entry::Type::folder, platform::pathFromNative(child)));
            if (auto done = walk(from.get(), to.get(), child); !done)
                return done;
        } else if (S_ISREG(mode)) {
            if (auto done = copyFile(sourceDir, destinationDir, name, child); !done)
                return done;
        } else if (isNode(mode)) {
            if (::mknodat(destinationDir, name, mode & (S_IFMT | 07777),
                          makedev(status->stx_rdev_major, status->stx_rdev_minor)) != 0)
                continue;
            copyNodeMetadata(destinationDir, name, *status);
            if (hooks.listCopied)
                copied.push_back(entryFrom(*status, Entry::Type::node, platform::pathFromNative(child)));
        }
    }
    return {};
}

/// The names in a folder, sorted.
std::vector<QByteArray> namesIn(int folder)
{
    std::vector<QByteArray> names;
    const int listFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!listing) {
        if (listFd >= 0)
            ::close(listFd);
        return names;
    }
    while (const dirent *entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

/// Applies every folder's metadata once its contents are in place (writing into a folder
/// changes its modification time), the top folder first.
void applyFolderMetadata(int sourceTop, int destinationTop, const std::vector<QByteArray> &folders)
{
    for (const QByteArray &relative : folders) {
        const char *path = relative.isEmpty() ? "." : relative.constData();
        Fd from(::openat(sourceTop, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        Fd to(::openat(destinationTop, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!from.valid() || !to.valid())
            continue;
        if (const auto status = statAt(from.get(), "", AT_EMPTY_PATH))
            copyMetadata(from.get(), to.get(), *status);
    }
}

} // namespace

std::expected<ChunkedCopier::Result, CopyError> ChunkedCopier::copyFolder(const QString &source,
                                                                           const QString &destination, bool verify,
                                                                           const Hooks &hooks)
{
    const auto sourceBytes = platform::nativePath(source);
    if (!sourceBytes || source.contains(QChar(0xFFFD)))
        return std::unexpected(CopyError::sourceUnreadable(source));
    Fd from(::open(sourceBytes->constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!from.valid())
        return std::unexpected(CopyError::sourceUnreadable(source));
    const auto top = statAt(from.get(), "", AT_EMPTY_PATH);
    if (!top)
        return std::unexpected(CopyError::sourceUnreadable(source));

    auto made = makeParents(destination);
    if (!made)
        return std::unexpected(made.error());
    const QString staging = platform::appendingPathComponent(platform::deletingLastPathComponent(destination), hiddenName());
    const QByteArray stagingBytes = *platform::nativePath(staging);
    if (::mkdir(stagingBytes.constData(), 0700) != 0) {
        const PosixError error = lastError();
        removeMadeParents(*made);
        return std::unexpected(CopyError::destinationUnwritable(destination, error));
    }
    auto fail = [&](CopyError error) -> std::expected<Result, CopyError> {
        removePartialCopy(staging);
        removeMadeParents(*made);
        return std::unexpected(std::move(error));
    };
    Fd to(::open(stagingBytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!to.valid())
        return fail(CopyError::destinationUnwritable(destination, lastError()));

    FolderWalk walk{verify, hooks, source, destination, {QByteArray()}, {}};
    if (hooks.listCopied)
        walk.copied.push_back(entryFrom(*top, Entry::Type::folder, QString()));
    if (auto done = walk.walk(from.get(), to.get(), QByteArray()); !done)
        return fail(done.error());
    applyFolderMetadata(from.get(), to.get(), walk.folders);
    // One flush for the whole tree instead of one per file; nothing is reported done before it.
    if (Calls::shared().syncfs(to.get()) != 0 && !isMissingFlush(errno))
        return fail(CopyError::writeFailed(CopyError::Underlying::posix(lastError())));
    const std::vector<QByteArray> built = namesIn(to.get());
    const auto landed = nameCopy(destination, hooks, [&](const QString &target, const QByteArray &) {
        const auto renamed = platform::renameNoReplace(staging, target);
        return renamed ? 0 : renamed.error().code;
    });
    if (!landed)
        return fail(landed.error());
    // Some FUSE file systems (fusefat) lose a folder's contents when it is renamed: a folder
    // that arrived without them is no copy.
    Fd arrived(::open(platform::nativePath(*landed)->constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!arrived.valid() || namesIn(arrived.get()) != built) {
        arrived.reset();
        removePartialCopy(*landed);
        removeMadeParents(*made);
        return std::unexpected(CopyError::writeFailed(CopyError::Underlying::posix(PosixError::fromErrno(EIO))));
    }
    return Result{*landed, std::move(walk.copied)};
}

// ---- clean-up -----------------------------------------------------------------------------

namespace {

void removeInside(int folder)
{
    const int listFd = ::dup(folder);
    DIR *listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!listing) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    std::unique_ptr<DIR, int (*)(DIR *)> closer(listing, ::closedir);
    while (const dirent *entry = ::readdir(listing)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (::unlinkat(folder, name, 0) == 0)
            continue;
        Fd child(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!child.valid())
            continue;
        removeInside(child.get());
        child.reset();
        ::unlinkat(folder, name, AT_REMOVEDIR);
    }
}

} // namespace

void ChunkedCopier::removePartialCopy(const QString &path)
{
    const auto bytes = platform::nativePath(path);
    if (!bytes)
        return;
    if (::unlink(bytes->constData()) == 0)
        return;
    Fd folder(::open(bytes->constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid())
        return;
    removeInside(folder.get());
    folder.reset();
    ::rmdir(bytes->constData());
}

} // namespace wf
