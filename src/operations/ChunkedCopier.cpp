#include "ChunkedCopier.h"
#include "operations/FileMetadataCopy.h"
#include "operations/FolderChain.h"
#include "operations/PasteLinks.h"
#include "operations/ShareCopier.h"

#include "network/MountWatcher.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/RenameNoReplace.h"
#include "platform/SafeNames.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRandomGenerator>

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <limits>
#include <map>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <mutex>
#include <thread>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <system_error>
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

CopyError CopyError::entryNotMade(const QString &path, const PosixError &error)
{
    return {Kind::entryNotMade, path, Underlying::posix(error)};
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

namespace {

/// Why the system refused, in the person's words where the system's are a file system's
/// ("Read-only file system").
QString reasonOf(const CopyError::Underlying &underlying)
{
    if (underlying.domain == QLatin1String("posix") && underlying.code == EROFS)
        //: Why a copy failed, after "Couldn’t write to …:": the disk is mounted read-only
        return QCoreApplication::translate("ChunkedCopier", "the disk can only be read");
    return underlying.description;
}

} // namespace

QString CopyError::description() const
{
    switch (kind) {
    case Kind::sourceUnreadable:
        if (underlying)
            return QCoreApplication::translate("ChunkedCopier", "Couldn’t read %1: %2")
                .arg(platform::displayText(path), reasonOf(*underlying));
        return QCoreApplication::translate("ChunkedCopier", "Couldn’t read ") + platform::displayText(path);
    case Kind::destinationUnwritable:
        if (underlying)
            return QCoreApplication::translate("ChunkedCopier", "Couldn’t write to %1: %2")
                .arg(platform::displayText(path), reasonOf(*underlying));
        return QCoreApplication::translate("ChunkedCopier", "Couldn’t write to ") + platform::displayText(path);
    case Kind::entryNotMade:
        return QCoreApplication::translate("ChunkedCopier", "Couldn’t write to %1: %2")
            .arg(platform::displayText(path), underlying ? reasonOf(*underlying) : QString());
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

int ChunkedCopier::Calls::syncFileRange(int fd, off_t offset, off_t length, unsigned int flags)
{
    return ::sync_file_range(fd, offset, length, flags);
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
    int release() { return std::exchange(m_fd, -1); }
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

/// The first 16 hex digits of a system identity file ("" where it cannot be read).
QByteArray identityFile(const char *path)
{
    QByteArray text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char buffer[128];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            text = QByteArray(buffer, n);
        ::close(fd);
    }
    text = text.trimmed().replace('-', "");
    for (const char c : std::as_const(text)) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return QByteArray();
    }
    return text.left(16);
}

const QByteArray &bootID()
{
    static const QByteArray id = identityFile("/proc/sys/kernel/random/boot_id");
    return id;
}

const QByteArray &machineID()
{
    static const QByteArray id = identityFile("/etc/machine-id");
    return id;
}

/// A hidden name that says who made it: "<prefix><pid>-<boot>-<machine>-<random>", so that
/// what a killed copy leaves can be told from what a running one is building.
QString hiddenName()
{
    const quint64 a = QRandomGenerator::system()->generate64();
    return QLatin1String(ChunkedCopier::kPartialPrefix) + QString::number(::getpid()) + u'-'
        + QString::fromLatin1(bootID()) + u'-' + QString::fromLatin1(machineID()) + u'-' + QString::number(a, 36);
}

/// Whether a hidden name was made on this machine by a process that no longer runs: made
/// before the last boot, or by a process id that is gone. Names of other machines (a shared
/// folder), of running processes and of any other form are never stale.
bool isStaleStagingName(const QByteArray &name)
{
    const QList<QByteArray> parts = name.mid(qsizetype(std::strlen(ChunkedCopier::kPartialPrefix))).split('-');
    if (parts.size() != 4 || bootID().isEmpty() || machineID().isEmpty() || parts.at(2) != machineID())
        return false;
    bool numeric = false;
    const qlonglong pid = parts.at(0).toLongLong(&numeric);
    if (!numeric || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || parts.at(3).isEmpty())
        return false;
    if (parts.at(1) != bootID())
        return true;
    if (pid_t(pid) == ::getpid())
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

QByteArray procPath(int fd)
{
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
}

Entry entryFrom(const struct statx &status, Entry::Type type)
{
    Entry entry;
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

/// Owner and times of a link just made, set on the link itself (as cp -a keeps them); a link
/// has no mode of its own. Failures are ignored as for files.
void copyLinkMetadata(int dirFd, const char *name, const struct statx &status)
{
    (void)::fchownat(dirFd, name, status.stx_uid, status.stx_gid, AT_SYMLINK_NOFOLLOW);
    const struct timespec times[2] = {{status.stx_atime.tv_sec, status.stx_atime.tv_nsec},
                                      {status.stx_mtime.tv_sec, status.stx_mtime.tv_nsec}};
    (void)::utimensat(dirFd, name, times, AT_SYMLINK_NOFOLLOW);
}

/// Owner, mode and times of a FIFO, socket or device node just made (never opened: a FIFO
/// would block); failures are ignored as for files.
void copyNodeMetadata(int dirFd, const char *name, const struct statx &status)
{
    (void)::fchmodat(dirFd, name, status.stx_mode & 07777, 0);
    copyLinkMetadata(dirFd, name, status);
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

/// A stretch of a file from a position on: bytes to read, or a hole that reads as zeros.
struct Stretch {
    qint64 start = 0;
    qint64 end = -1; ///< -1: up to wherever reading ends
    bool hole = false;
};

/// The next stretch of `fd` at `position`, by SEEK_DATA and SEEK_HOLE; nothing past the end. A
/// file system that cannot tell (`extents` goes false) has data up to wherever reading ends.
/// Leaves the file's offset at the stretch's start.
std::optional<Stretch> nextStretch(int fd, qint64 position, bool &extents)
{
    if (extents) {
        const off_t data = ::lseek(fd, position, SEEK_DATA);
        if (data < 0 && errno == ENXIO) {
            // No data from here on; what is left up to the length is one hole.
            struct stat status {};
            if (::fstat(fd, &status) != 0 || status.st_size <= position)
                return std::nullopt;
            return Stretch{position, qint64(status.st_size), true};
        }
        if (data >= 0) {
            const off_t hole = ::lseek(fd, data, SEEK_HOLE);
            if (hole >= 0 && ::lseek(fd, position, SEEK_SET) == position) {
                if (data > position)
                    return Stretch{position, qint64(data), true};
                return Stretch{position, qint64(hole), false};
            }
        }
        extents = false;
    }
    if (::lseek(fd, position, SEEK_SET) != position)
        return Stretch{position, -1, false}; // not seekable: read on from where it is
    return Stretch{position, -1, false};
}

/// Feeds `size` zero bytes to a digest: a hole's share of the logical bytes.
void digestZeros(const Digest &digest, qint64 size)
{
    static const QByteArray zeros(ChunkedCopier::kChunkSize, '\0');
    while (size > 0) {
        const qint64 part = std::min<qint64>(size, zeros.size());
        EVP_DigestUpdate(digest.get(), zeros.constData(), std::size_t(part));
        size -= part;
    }
}

/// The SHA-256 of a stream of chunks, each hashed while the next one is read or written. A
/// large file's chunks go to a thread of the pipe's own, in the order handed over, and come
/// back for reuse once hashed (hashing costs about what reading and writing a chunk do); a
/// small file's are hashed at once, where a thread would cost more than it saves.
class DigestPipe
{
public:
    explicit DigestPipe(qint64 expectedSize)
        : m_digest(newDigest()),
          m_buffers(expectedSize >= kThreadedFrom ? kBuffers : 1)
    {
        for (std::size_t index = 0; index < m_buffers.size(); ++index)
            m_free.push_back(index);
        if (m_buffers.size() > 1) {
            try {
                m_thread = std::thread([this] { hashHandedOver(); });
            } catch (const std::system_error &) {
                // No thread to be had: hashed at once, as a small file is.
                m_buffers.resize(1);
                m_free = {0};
            }
        }
    }
    ~DigestPipe()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    DigestPipe(const DigestPipe &) = delete;
    DigestPipe &operator=(const DigestPipe &) = delete;

    /// A buffer of one chunk to fill; the same one until it is handed over.
    char *buffer()
    {
        if (!m_current) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_free.empty(); });
            m_current = m_free.front();
            m_free.pop_front();
        }
        return buffer(*m_current);
    }
    /// Hands over the first `size` bytes of the last buffer(). The caller may go on reading
    /// them (writing them out) but never changes them.
    void hash(qsizetype size)
    {
        const std::size_t index = *std::exchange(m_current, std::nullopt);
        if (!m_thread.joinable()) {
            EVP_DigestUpdate(m_digest.get(), buffer(index), std::size_t(size));
            m_free.push_back(index);
            return;
        }
        hand({index, size});
    }
    /// A hole's zeros, in their place in the stream.
    void zeros(qint64 size)
    {
        if (!m_thread.joinable()) {
            digestZeros(m_digest, size);
            return;
        }
        hand({std::nullopt, size});
    }
    /// The digest of everything handed over.
    QByteArray finish()
    {
        if (m_thread.joinable()) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_handed.empty() && !m_hashing; });
        }
        return wf::finish(m_digest);
    }

private:
    static constexpr qint64 kThreadedFrom = 4 * ChunkedCopier::kChunkSize;
    static constexpr std::size_t kBuffers = 3;

    struct Part {
        std::optional<std::size_t> buffer; ///< none: `size` zeros
        qint64 size = 0;
    };

    char *buffer(std::size_t index)
    {
        if (!m_buffers[index])
            m_buffers[index] = std::make_unique_for_overwrite<char[]>(std::size_t(ChunkedCopier::kChunkSize));
        return m_buffers[index].get();
    }
    void hand(Part part)
    {
        {
            std::lock_guard lock(m_mutex);
            m_handed.push_back(part);
        }
        m_changed.notify_all();
    }
    void hashHandedOver()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stopping || !m_handed.empty(); });
            if (m_stopping)
                return;
            const Part part = m_handed.front();
            m_handed.pop_front();
            m_hashing = true;
            lock.unlock();
            if (part.buffer)
                EVP_DigestUpdate(m_digest.get(), m_buffers[*part.buffer].get(), std::size_t(part.size));
            else
                digestZeros(m_digest, part.size);
            lock.lock();
            m_hashing = false;
            if (part.buffer)
                m_free.push_back(*part.buffer);
            m_changed.notify_all();
        }
    }

    Digest m_digest;
    std::vector<std::unique_ptr<char[]>> m_buffers;
    std::optional<std::size_t> m_current;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::size_t> m_free;
    std::deque<Part> m_handed;
    bool m_hashing = false;
    bool m_stopping = false;
    std::thread m_thread;
};

std::expected<void, CopyError> readBack(const DataCopy &job, const QByteArray &written, const Hooks &hooks)
{
    Fd copy(::open(procPath(job.destination).constData(), O_RDONLY | O_CLOEXEC));
    if (!copy.valid())
        return std::unexpected(CopyError::verificationFailed(job.destinationName));
    (void)::posix_fadvise(copy.get(), 0, 0, POSIX_FADV_DONTNEED);
    DigestPipe digest(job.expectedSize);
    if (isCancelled(hooks))
        return std::unexpected(CopyError::cancelledError());
    pause(hooks);
    // The copy's holes are read as the zeros they stand for, without reading them.
    bool extents = true;
    qint64 position = 0;
    qint64 dropped = 0;
    while (const std::optional<Stretch> stretch = nextStretch(copy.get(), position, extents)) {
        if (stretch->hole) {
            digest.zeros(stretch->end - stretch->start);
            if (hooks.verifyProgress)
                hooks.verifyProgress(stretch->end - stretch->start);
            position = stretch->end;
            continue;
        }
        bool ended = false;
        while (stretch->end < 0 || position < stretch->end) {
            const qint64 want = stretch->end < 0 ? ChunkedCopier::kChunkSize
                                                 : std::min<qint64>(ChunkedCopier::kChunkSize, stretch->end - position);
            const auto got = readChunk(copy.get(), digest.buffer(), want);
            if (!got)
                return std::unexpected(CopyError::verificationFailed(job.destinationName));
            if (*got == 0) {
                ended = true;
                break;
            }
            // Hashed while the next chunk is read.
            digest.hash(*got);
            position += *got;
            // Drop behind, 8 MiB at a time (each call is costly): only what was read, so that
            // the pages read ahead stay for the next chunk instead of being read twice.
            if (position - dropped >= 8 * ChunkedCopier::kChunkSize) {
                (void)::posix_fadvise(copy.get(), dropped, position - dropped, POSIX_FADV_DONTNEED);
                dropped = position;
            }
            if (hooks.verifyProgress)
                hooks.verifyProgress(*got);
            if (isCancelled(hooks))
                return std::unexpected(CopyError::cancelledError());
            pause(hooks);
        }
        if (ended)
            break;
    }
    if (position > dropped)
        (void)::posix_fadvise(copy.get(), dropped, position - dropped, POSIX_FADV_DONTNEED);
    if (digest.finish() != written)
        return std::unexpected(CopyError::verificationFailed(job.sourceName));
    return {};
}

/// The copy of one stretch of data, in chunks, from the source's offset to the destination's.
/// Answers how far it got; short of the stretch's end only where the source ended.
std::expected<qint64, CopyError> copyStretch(const DataCopy &job, const Stretch &stretch, bool &kernelCopy,
                                             QByteArray &buffer, DigestPipe *digest, const Hooks &hooks)
{
    auto &calls = ChunkedCopier::Calls::shared();
    qint64 position = stretch.start;
    for (;;) {
        const qsizetype limit = stretch.end < 0 ? ChunkedCopier::kChunkSize
                                                : qsizetype(std::min<qint64>(ChunkedCopier::kChunkSize, stretch.end - position));
        if (limit <= 0)
            break;
        qsizetype chunk = 0;
        bool ended = false;
        if (kernelCopy) {
            // A short count is continued so that every report but the last is a whole chunk.
            while (chunk < limit) {
                const ssize_t n = calls.copyFileRange(job.source, job.destination, std::size_t(limit - chunk));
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
                if (n == 0) {
                    ended = true;
                    break;
                }
                chunk += n;
            }
        }
        if (!kernelCopy && !ended && chunk < limit) {
            if (!digest && buffer.isEmpty())
                buffer.resize(ChunkedCopier::kChunkSize);
            char *data = digest ? digest->buffer() : buffer.data();
            const auto got = readChunk(job.source, data, limit - chunk);
            if (!got)
                return std::unexpected(CopyError::system(got.error()));
            // Hashed while it is written.
            if (digest && *got > 0)
                digest->hash(*got);
            if (auto wrote = writeAll(job.destination, data, *got); !wrote)
                return std::unexpected(wrote.error());
            chunk += *got;
            ended = chunk < limit;
        }
        // A copy that will be flushed starts its writeback chunk by chunk, so that the disk
        // writes while the next chunk is read and the flush at the end waits for little.
        if (chunk > 0 && (job.flush || job.verify))
            (void)::sync_file_range(job.destination, position, chunk, SYNC_FILE_RANGE_WRITE);
        if (chunk > 0 && hooks.copyProgress)
            hooks.copyProgress(chunk);
        position += chunk;
        if (isCancelled(hooks))
            return std::unexpected(CopyError::cancelledError());
        if (ended || chunk == 0)
            break;
        pause(hooks);
    }
    return position;
}

/// The bytes of one open file onto another, flushed, size-checked and verified as asked. Only
/// the source's data is written: its holes stay holes, and the length is set at the end. The
/// digest, of every logical byte (holes as zeros), goes to `digestOut` when verifying.
std::expected<void, CopyError> copyData(const DataCopy &job, const Hooks &hooks, QByteArray *digestOut = nullptr)
{
    auto &calls = ChunkedCopier::Calls::shared();
    std::optional<DigestPipe> digest;
    if (job.verify)
        digest.emplace(job.expectedSize);
    if (isCancelled(hooks))
        return std::unexpected(CopyError::cancelledError());
    pause(hooks);

    bool kernelCopy = !job.verify;
    bool extents = true;
    QByteArray buffer;
    qint64 written = 0;
    while (const std::optional<Stretch> stretch = nextStretch(job.source, written, extents)) {
        if (stretch->hole) {
            if (digest)
                digest->zeros(stretch->end - stretch->start);
            if (hooks.copyProgress)
                hooks.copyProgress(stretch->end - stretch->start);
            written = stretch->end;
            if (isCancelled(hooks))
                return std::unexpected(CopyError::cancelledError());
            continue;
        }
        if (::lseek(job.destination, written, SEEK_SET) != written && written > 0)
            return std::unexpected(CopyError::writeFailed(CopyError::Underlying::posix(lastError())));
        const std::expected<qint64, CopyError> reached =
            copyStretch(job, *stretch, kernelCopy, buffer, digest ? &*digest : nullptr, hooks);
        if (!reached)
            return std::unexpected(reached.error());
        const bool ended = stretch->end < 0 || *reached < stretch->end;
        written = *reached;
        if (ended)
            break;
    }
    // A hole at the end is the length, not bytes.
    struct stat copied {};
    if (::fstat(job.destination, &copied) == 0 && copied.st_size != written && ::ftruncate(job.destination, written) != 0)
        return std::unexpected(CopyError::writeFailed(CopyError::Underlying::posix(lastError())));

    if (job.flush || job.verify) {
        if (calls.fsync(job.destination) != 0 && !isMissingFlush(errno))
            return std::unexpected(CopyError::writeFailed(CopyError::Underlying::posix(lastError())));
    }
    if (job.expectedSize > 0 && written != job.expectedSize) {
        // Another program wrote to the file (or cut it) meanwhile: the copy is of no moment of it.
        // The sizes say nothing a person can act on (a growing log differs by a few bytes).
        //: A copy failed: the file grew or shrank while it was read; the file's name
        const QString changed = QCoreApplication::translate("ChunkedCopier", "\u201C%1\u201D changed while it was copied. Try again.");
        return std::unexpected(CopyError::writeFailed(
            {QStringLiteral("Wrenfold.ChunkedCopier"), 1, changed.arg(platform::displaySafeText(platform::displayText(job.sourceName)))}));
    }
    if (job.verify) {
        // Drop the cached pages so that the read-back comes from the device.
        (void)::posix_fadvise(job.destination, 0, 0, POSIX_FADV_DONTNEED);
        const QByteArray sum = digest->finish();
        digest.reset(); // its buffers go before the read-back makes its own
        if (auto checked = readBack(job, sum, hooks); !checked)
            return std::unexpected(checked.error());
        if (digestOut)
            *digestOut = sum;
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
        if (link) {
            if (::symlink(target.constData(), bytes.constData()) != 0)
                return errno;
            copyLinkMetadata(AT_FDCWD, bytes.constData(), status);
            return 0;
        }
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
    ChunkedCopier::Result result{*landed, {}, {}};
    if (hooks.listCopied) {
        Entry entry = entryFrom(status, link ? Entry::Type::link : Entry::Type::node);
        entry.linkTarget = target;
        result.copied.push_back(std::move(entry));
    }
    return result;
}

/// The partial copies that could not be removed when their copy failed, by path.
struct LeftPartials {
    std::mutex mutex;
    QStringList paths;
    std::atomic<bool> any{false};
};

LeftPartials &partialsLeft()
{
    static LeftPartials left;
    return left;
}

/// Whether a partial copy whose removal failed with `code` may still be there: anything but
/// its being gone, and gone only when its folder answers (a share's folder announced a moment
/// ago may not reach the server yet, and says "no such file" meanwhile).
bool mayStillBeThere(const QByteArray &path, int code)
{
    if (code != ENOENT && code != ENOTDIR)
        return true;
    const qsizetype slash = path.lastIndexOf('/');
    struct stat folder {};
    return slash > 0 && ::stat(path.left(slash).constData(), &folder) != 0;
}

void rememberPartial(const QString &path)
{
    LeftPartials &left = partialsLeft();
    {
        const std::lock_guard lock(left.mutex);
        if (!left.paths.contains(path))
            left.paths.append(path);
        left.any = true;
    }
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { ChunkedCopier::watchForLeftPartials(); }, Qt::QueuedConnection);
}

/// A destination file that nobody sees until it is named: an unnamed inode, or a hidden name.
struct PendingFile {
    Fd fd;
    QByteArray hiddenPath; ///< empty for an unnamed inode

    ~PendingFile()
    {
        if (hiddenPath.isEmpty())
            return;
        // Closed first: GVfs's FUSE folder refuses to remove a file that is open (EBUSY).
        fd.reset();
        if (::unlink(hiddenPath.constData()) != 0 && mayStillBeThere(hiddenPath, errno))
            rememberPartial(platform::pathFromNative(hiddenPath));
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
    // No unnamed files here (vfat, FUSE, some network file systems): a hidden name instead,
    // and an earlier try's that its share's going kept here goes first.
    ChunkedCopier::removeLeftPartials(folder, false);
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
    // Closed before it is named: sshfs keeps a file unlinked while open as ".fuse_hidden…" on
    // the server until the handle's release, which comes after close() returns. Its bytes are
    // flushed already; a close that fails still means they may not have arrived.
    if (::close(file.fd.release()) != 0 && errno != EINTR)
        return std::unexpected(CopyError::writeFailed(CopyError::Underlying::posix(lastError())));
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
    if (!sourceBytes)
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
    Result result{*landed, {}, {}};
    if (hooks.listCopied)
        result.copied.push_back(entryFrom(*opened, Entry::Type::file));
    return std::optional<Result>(std::move(result));
}

std::expected<ChunkedCopier::Result, CopyError> ChunkedCopier::copy(const QString &source, const QString &destination,
                                                                     bool verify, const Hooks &hooks)
{
    const auto sourceBytes = platform::nativePath(source);
    if (!sourceBytes)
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
    QByteArray digest;
    {
        PendingFile file;
        if (auto ready = openPending(file, destination); !ready)
            return fail(ready.error());
        DataCopy job{from.get(), file.fd.get(), qint64(opened->stx_size), verify, true,
                     platform::lastPathComponent(source), platform::lastPathComponent(destination)};
        if (auto copied = copyData(job, hooks, &digest); !copied)
            return fail(copied.error());
        copyMetadata(from.get(), file.fd.get(), *opened);
        landed = landPending(file, destination, hooks);
    }
    if (!landed)
        return fail(landed.error());
    Result result{*landed, {}, digest};
    if (hooks.listCopied)
        result.copied.push_back(entryFrom(*opened, Entry::Type::file));
    return result;
}

// ---- folders ------------------------------------------------------------------------------

namespace {

/// The names in an open folder, in the order the file system lists them; errno when it cannot
/// be read to the end.
std::expected<std::vector<QByteArray>, int> listNames(int folder)
{
    std::vector<QByteArray> names;
    const int listFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!listing) {
        const int code = errno;
        if (listFd >= 0)
            ::close(listFd);
        return std::unexpected(code);
    }
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(listing);
        if (!entry) {
            const int code = errno;
            ::closedir(listing);
            if (code != 0)
                return std::unexpected(code);
            return names;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
}

/// A folder tree copied level by level. The walk's stack is on the heap and its descriptors
/// are bounded (FolderChain), so any depth copies at any open-file limit a person's `cp -a`
/// copies at. Every entry that cannot be made fails the copy with the system's reason and the
/// entry's place: a copy with a gap is no copy.
struct FolderCopy {
    bool verify = false;
    const Hooks &hooks;
    QString sourceRoot;
    QString destinationRoot; ///< the final place, for the texts
    FolderChain from;
    FolderChain to;

    struct Level {
        std::vector<std::pair<QByteArray, struct statx>> subfolders; ///< still to enter, last first
        struct statx status {};
        qsizetype entry = -1; ///< the folder's place in `copied`
    };
    std::vector<Level> levels;
    std::vector<Entry> copied;
    /// Files with more than one link, by (device, inode): where the first copy was made,
    /// relative to the top, so that the others are linked to it as they are in the source.
    std::map<std::pair<quint64, quint64>, QByteArray> firstCopies;
    /// Those first copies, with the source as it was copied, for the later items of the paste
    /// to link to once the folder has landed.
    std::vector<std::pair<struct statx, QByteArray>> pasteFirstCopies;

    std::expected<void, CopyError> run(const struct statx &top);

private:
    QByteArray childPath(const FolderChain &chain, const QByteArray &name) const
    {
        const QByteArray folder = chain.relativePath();
        return folder.isEmpty() ? name : folder + '/' + name;
    }
    QString sourcePath(const QByteArray &name) const { return joined(sourceRoot, childPath(from, name)); }
    QString destinationPath(const QByteArray &name) const { return joined(destinationRoot, childPath(to, name)); }
    static QString joined(const QString &root, const QByteArray &relative)
    {
        return relative.isEmpty() ? root : platform::appendingPathComponent(root, platform::pathFromNative(relative));
    }
    void record(const struct statx &status, Entry::Type type, const QByteArray &name, qsizetype folder,
                QByteArray linkTarget = {})
    {
        if (!hooks.listCopied)
            return;
        Entry entry = entryFrom(status, type);
        entry.name = name;
        entry.folder = folder;
        entry.linkTarget = std::move(linkTarget);
        copied.push_back(std::move(entry));
    }
    std::expected<void, CopyError> copyEntries(qsizetype levelIndex);
    std::expected<void, CopyError> copyFile(int sourceDir, int destinationDir, const QByteArray &name,
                                            const struct statx &status, qsizetype folder);
    std::expected<void, CopyError> enter(const QByteArray &name, const struct statx &status);
};

std::expected<void, CopyError> FolderCopy::run(const struct statx &top)
{
    levels.push_back(Level{{}, top, 0});
    record(top, Entry::Type::folder, QByteArray(), -1);
    if (auto done = copyEntries(0); !done)
        return done;
    while (!levels.empty()) {
        if (!levels.back().subfolders.empty()) {
            auto [name, status] = std::move(levels.back().subfolders.back());
            levels.back().subfolders.pop_back();
            if (auto done = enter(name, status); !done)
                return done;
            continue;
        }
        // Its contents are in place, so writing into it is over: now its own times and mode.
        const std::expected<int, int> source = from.deepest();
        if (!source)
            return std::unexpected(CopyError::sourceUnreadable(joined(sourceRoot, from.relativePath()), PosixError::fromErrno(source.error())));
        const std::expected<int, int> made = to.deepest();
        if (!made)
            return std::unexpected(CopyError::entryNotMade(joined(destinationRoot, to.relativePath()), PosixError::fromErrno(made.error())));
        copyMetadata(*source, *made, levels.back().status);
        levels.pop_back();
        if (!levels.empty()) {
            from.leave();
            to.leave();
        }
    }
    return {};
}

std::expected<void, CopyError> FolderCopy::enter(const QByteArray &name, const struct statx &status)
{
    if (isCancelled(hooks))
        return std::unexpected(CopyError::cancelledError());
    pause(hooks);
    const QString sourceText = sourcePath(name);
    if (auto entered = from.enter(name); !entered)
        return std::unexpected(CopyError::sourceUnreadable(sourceText, PosixError::fromErrno(entered.error())));
    const std::expected<int, int> parent = to.deepest();
    if (!parent || ::mkdirat(*parent, name.constData(), 0700) != 0) {
        const int code = parent ? errno : parent.error();
        return std::unexpected(CopyError::entryNotMade(destinationPath(name), PosixError::fromErrno(code)));
    }
    if (auto entered = to.enter(name); !entered)
        return std::unexpected(CopyError::entryNotMade(destinationPath(name), PosixError::fromErrno(entered.error())));
    const qsizetype folder = levels.back().entry;
    const qsizetype entry = hooks.listCopied ? qsizetype(copied.size()) : -1;
    record(status, Entry::Type::folder, name, folder);
    levels.push_back(Level{{}, status, entry});
    return copyEntries(qsizetype(levels.size()) - 1);
}

std::expected<void, CopyError> FolderCopy::copyEntries(qsizetype levelIndex)
{
    const std::expected<int, int> sourceDir = from.deepest();
    if (!sourceDir)
        return std::unexpected(CopyError::sourceUnreadable(joined(sourceRoot, from.relativePath()), PosixError::fromErrno(sourceDir.error())));
    const std::expected<int, int> destinationDir = to.deepest();
    if (!destinationDir)
        return std::unexpected(CopyError::entryNotMade(joined(destinationRoot, to.relativePath()), PosixError::fromErrno(destinationDir.error())));
    const std::expected<std::vector<QByteArray>, int> names = listNames(*sourceDir);
    if (!names)
        return std::unexpected(CopyError::sourceUnreadable(joined(sourceRoot, from.relativePath()), PosixError::fromErrno(names.error())));
    Level &level = levels[std::size_t(levelIndex)];
    for (const QByteArray &name : *names) {
        if (isCancelled(hooks))
            return std::unexpected(CopyError::cancelledError());
        pause(hooks);
        const auto status = statAt(*sourceDir, name.constData(), AT_SYMLINK_NOFOLLOW);
        if (!status)
            return std::unexpected(CopyError::sourceUnreadable(sourcePath(name), lastError()));
        const mode_t mode = status->stx_mode;
        if (S_ISDIR(mode)) {
            level.subfolders.emplace_back(name, *status);
        } else if (S_ISREG(mode)) {
            if (auto done = copyFile(*sourceDir, *destinationDir, name, *status, level.entry); !done)
                return done;
        } else if (S_ISLNK(mode)) {
            QByteArray target(qsizetype(status->stx_size) + 256, Qt::Uninitialized);
            const ssize_t n = ::readlinkat(*sourceDir, name.constData(), target.data(), std::size_t(target.size()));
            if (n < 0)
                return std::unexpected(CopyError::sourceUnreadable(sourcePath(name), lastError()));
            target.truncate(n);
            if (::symlinkat(target.constData(), *destinationDir, name.constData()) != 0)
                return std::unexpected(CopyError::entryNotMade(destinationPath(name), lastError()));
            // A link keeps its owner and times, as `cp -a` keeps them.
            copyLinkMetadata(*destinationDir, name.constData(), *status);
            record(*status, Entry::Type::link, name, level.entry, target);
        } else if (isNode(mode)) {
            if (::mknodat(*destinationDir, name.constData(), mode & (S_IFMT | 07777),
                          makedev(status->stx_rdev_major, status->stx_rdev_minor)) != 0)
                return std::unexpected(CopyError::entryNotMade(destinationPath(name), lastError()));
            copyNodeMetadata(*destinationDir, name.constData(), *status);
            record(*status, Entry::Type::node, name, level.entry);
        }
    }
    // Entered in listing order.
    std::reverse(level.subfolders.begin(), level.subfolders.end());
    return {};
}

std::expected<void, CopyError> FolderCopy::copyFile(int sourceDir, int destinationDir, const QByteArray &name,
                                                    const struct statx &status, qsizetype folder)
{
    const std::pair<quint64, quint64> identity{makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino};
    const bool linked = status.stx_nlink > 1;
    const PasteLinks *paste = PasteLinks::current();
    // A file moved here under another name earlier in the paste has one name left in the source.
    if (linked || paste) {
        if (const auto first = firstCopies.find(identity); first != firstCopies.end()) {
            const std::expected<int, int> top = to.fd(0);
            if (top && ::linkat(*top, first->second.constData(), destinationDir, name.constData(), 0) == 0) {
                record(status, Entry::Type::file, name, folder);
                return {};
            }
            const int code = top ? errno : top.error();
            if (!PasteLinks::linkingGivesWay(code))
                return std::unexpected(CopyError::entryNotMade(destinationPath(name), PosixError::fromErrno(code)));
        } else if (paste) {
            // Another name of a file the paste copied before this folder: a name of that copy.
            const std::optional<QString> earlier = paste->earlierCopy(status);
            const std::optional<QByteArray> earlierBytes = earlier ? platform::nativePath(*earlier) : std::nullopt;
            if (earlierBytes) {
                if (::linkat(AT_FDCWD, earlierBytes->constData(), destinationDir, name.constData(), 0) == 0) {
                    record(status, Entry::Type::file, name, folder);
                    return {};
                }
                const int code = errno;
                if (!PasteLinks::linkingGivesWay(code))
                    return std::unexpected(CopyError::entryNotMade(destinationPath(name), PosixError::fromErrno(code)));
            }
        }
    }
    Fd source(::openat(sourceDir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!source.valid())
        return std::unexpected(CopyError::sourceUnreadable(sourcePath(name), lastError()));
    const auto opened = statAt(source.get(), "", AT_EMPTY_PATH);
    if (!opened || !S_ISREG(opened->stx_mode))
        return std::unexpected(CopyError::sourceUnreadable(sourcePath(name)));
    Fd copy(::openat(destinationDir, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy.valid())
        return std::unexpected(CopyError::entryNotMade(destinationPath(name), lastError()));
    const QString fileName = platform::pathFromNative(name);
    DataCopy job{source.get(), copy.get(), qint64(opened->stx_size), verify, false, fileName, fileName};
    if (auto done = copyData(job, hooks); !done)
        return done;
    copyMetadata(source.get(), copy.get(), *opened);
    record(*opened, Entry::Type::file, name, folder);
    if (linked && opened->stx_ino == status.stx_ino && firstCopies.emplace(identity, childPath(to, name)).second && paste)
        pasteFirstCopies.emplace_back(*opened, childPath(to, name));
    return {};
}

/// The names in a folder, sorted.
std::vector<QByteArray> namesIn(int folder)
{
    std::vector<QByteArray> names = listNames(folder).value_or(std::vector<QByteArray>());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

QString ChunkedCopier::relativePath(const std::vector<CopiedEntry> &copied, std::size_t index)
{
    QByteArray path;
    for (qsizetype at = qsizetype(index); at >= 0 && std::size_t(at) < copied.size(); at = copied[std::size_t(at)].folder) {
        const QByteArray &name = copied[std::size_t(at)].name;
        if (name.isEmpty())
            break;
        path = path.isEmpty() ? name : name + '/' + path;
    }
    return platform::pathFromNative(path);
}

std::expected<ChunkedCopier::Result, CopyError> ChunkedCopier::copyFolder(const QString &source,
                                                                           const QString &destination, bool verify,
                                                                           const Hooks &hooks)
{
    const auto sourceBytes = platform::nativePath(source);
    if (!sourceBytes)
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
    const QString folder = platform::deletingLastPathComponent(destination);
    // What a copy killed here before left behind goes first: it would otherwise stay forever.
    removeStaleStaging(folder);
    const QString staging = platform::appendingPathComponent(folder, hiddenName());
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
    const int stagingFd = ::open(stagingBytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (stagingFd < 0)
        return fail(CopyError::destinationUnwritable(destination, lastError()));

    FolderCopy copy{verify, hooks, source, destination, {}, {}, {}, {}, {}, {}};
    if (auto started = copy.from.start(from.release()); !started)
        return fail(CopyError::sourceUnreadable(source, PosixError::fromErrno(started.error())));
    if (auto started = copy.to.start(stagingFd); !started)
        return fail(CopyError::destinationUnwritable(destination, PosixError::fromErrno(started.error())));
    if (auto done = copy.run(*top); !done)
        return fail(done.error());
    const int built = *copy.to.fd(0);
    // One flush for the whole tree instead of one per file; nothing is reported done before it.
    if (Calls::shared().syncfs(built) != 0 && !isMissingFlush(errno))
        return fail(CopyError::writeFailed(CopyError::Underlying::posix(lastError())));
    const std::vector<QByteArray> names = namesIn(built);
    const auto landed = nameCopy(destination, hooks, [&](const QString &target, const QByteArray &) {
        const auto renamed = platform::renameNoReplace(staging, target);
        return renamed ? 0 : renamed.error().code;
    });
    if (!landed)
        return fail(landed.error());
    // Some FUSE file systems (fusefat) lose a folder's contents when it is renamed: a folder
    // that arrived without them is no copy.
    Fd arrived(::open(platform::nativePath(*landed)->constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!arrived.valid() || namesIn(arrived.get()) != names) {
        arrived.reset();
        removePartialCopy(*landed);
        removeMadeParents(*made);
        return std::unexpected(CopyError::writeFailed(CopyError::Underlying::posix(PosixError::fromErrno(EIO))));
    }
    if (PasteLinks *paste = PasteLinks::current()) {
        for (const auto &[status, relative] : copy.pasteFirstCopies)
            paste->rememberCopy(status, platform::appendingPathComponent(*landed, platform::pathFromNative(relative)));
    }
    return Result{*landed, std::move(copy.copied), {}};
}

// ---- clean-up -----------------------------------------------------------------------------

QString ChunkedCopier::partialName()
{
    return hiddenName();
}

namespace {

/// Removes an entry from an open folder; a folder that does not let us write into it (our own
/// copy, given the source's mode) is opened up first.
bool unlinkEntry(int folder, const char *name, int flags)
{
    if (::unlinkat(folder, name, flags) == 0)
        return true;
    if (errno != EACCES && errno != EPERM)
        return false;
    struct stat status {};
    if (::fstat(folder, &status) != 0 || (status.st_mode & S_IRWXU) == S_IRWXU)
        return false;
    (void)::fchmod(folder, status.st_mode | S_IRWXU);
    return ::unlinkat(folder, name, flags) == 0;
}

/// Removes everything inside an open folder, never following a link, with the walk's stack on
/// the heap and a bounded number of descriptors; what cannot be removed stays.
void removeInside(int folder)
{
    FolderChain chain;
    const int own = ::dup(folder);
    if (own < 0 || !chain.start(own))
        return;
    std::vector<std::vector<QByteArray>> pending; // per level, sub-folders still to empty
    auto clear = [&]() {
        std::vector<QByteArray> subfolders;
        const std::expected<int, int> at = chain.deepest();
        if (at) {
            // A folder without read or search permission for us (our own copy of a locked
            // folder) is opened up before it is listed.
            struct stat status {};
            if (::fstat(*at, &status) == 0 && (status.st_mode & S_IRWXU) != S_IRWXU)
                (void)::fchmod(*at, status.st_mode | S_IRWXU);
            for (const QByteArray &name : listNames(*at).value_or(std::vector<QByteArray>())) {
                if (!unlinkEntry(*at, name.constData(), 0))
                    subfolders.push_back(name);
            }
        }
        pending.push_back(std::move(subfolders));
    };
    clear();
    while (!pending.empty()) {
        if (!pending.back().empty()) {
            const QByteArray name = std::move(pending.back().back());
            pending.back().pop_back();
            if (chain.enter(name))
                clear();
            continue;
        }
        pending.pop_back();
        if (pending.empty())
            break;
        const QByteArray name = chain.name(chain.depth());
        chain.leave();
        if (const std::expected<int, int> parent = chain.deepest())
            (void)unlinkEntry(*parent, name.constData(), AT_REMOVEDIR);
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
    const int unlinkError = errno;
    Fd folder(::open(bytes->constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        if (mayStillBeThere(*bytes, unlinkError) && mayStillBeThere(*bytes, errno))
            rememberPartial(path);
        return;
    }
    removeInside(folder.get());
    folder.reset();
    if (::rmdir(bytes->constData()) != 0 && mayStillBeThere(*bytes, errno))
        rememberPartial(path);
}

void ChunkedCopier::removeLeftPartials(const QString &folder, bool below)
{
    LeftPartials &left = partialsLeft();
    if (!left.any)
        return;
    QStringList mine;
    {
        const std::lock_guard lock(left.mutex);
        for (const QString &path : std::as_const(left.paths)) {
            const QString parent = platform::deletingLastPathComponent(path);
            if (below ? platform::isSameOrInside(parent, folder) : parent == folder)
                mine.append(path);
        }
        for (const QString &path : std::as_const(mine))
            left.paths.removeAll(path);
        left.any = !left.paths.isEmpty();
    }
    // Each is tried once more; one that still cannot go is remembered again by the removal.
    for (const QString &path : std::as_const(mine)) {
        // Still ours: a hidden name of our form, never a folder's other content.
        if (!platform::lastPathComponent(path).startsWith(QLatin1String(kPartialPrefix)))
            continue;
        if (const std::optional<bool> gone = ShareCopier::removePartialOnShare(path)) {
            if (!*gone)
                rememberPartial(path);
            continue;
        }
        removePartialCopy(path);
    }
}

QStringList ChunkedCopier::leftPartials()
{
    LeftPartials &left = partialsLeft();
    const std::lock_guard lock(left.mutex);
    return left.paths;
}

void ChunkedCopier::watchForLeftPartials()
{
    static bool watching = false;
    if (std::exchange(watching, true))
        return;
    platform::NotificationCenter::shared().addObserver(
        QString::fromLatin1(MountWatcher::kDidMount), QCoreApplication::instance(), [](const platform::Notification &posted) {
            const QUrl volume = posted.object.toUrl();
            if (!volume.isLocalFile() || !partialsLeft().any)
                return;
            const QString folder = platform::canonicalPath(volume.toLocalFile());
            (void)platform::ThreadPools::run(platform::ThreadPools::utility(), [folder] {
                // GVfs announces a share a moment before its FUSE folder reaches the server
                // (EIO until then): a few more tries, a second apart.
                for (int attempt = 0; attempt < 8; ++attempt) {
                    if (attempt > 0)
                        std::this_thread::sleep_for(std::chrono::seconds(1));
                    removeLeftPartials(folder, true);
                    const QStringList left = leftPartials();
                    if (std::ranges::none_of(left, [&](const QString &path) { return platform::isSameOrInside(path, folder); }))
                        return;
                }
            });
        });
}

void ChunkedCopier::removeStaleStaging(const QString &folder)
{
    removeLeftPartials(folder, false);
    const auto bytes = platform::nativePath(folder);
    if (!bytes)
        return;
    Fd dir(::open(bytes->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return;
    const std::expected<std::vector<QByteArray>, int> names = listNames(dir.get());
    if (!names)
        return;
    const uid_t uid = ::geteuid();
    for (const QByteArray &name : *names) {
        if (!name.startsWith(kPartialPrefix) || !isStaleStagingName(name))
            continue;
        // Only what this user made: a name alone proves nothing.
        const auto status = statAt(dir.get(), name.constData(), AT_SYMLINK_NOFOLLOW);
        if (!status || status->stx_uid != uid)
            continue;
        if (S_ISREG(status->stx_mode)) {
            (void)::unlinkat(dir.get(), name.constData(), 0);
        } else if (S_ISDIR(status->stx_mode)) {
            Fd stale(::openat(dir.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!stale.valid())
                continue;
            removeInside(stale.get());
            stale.reset();
            (void)::unlinkat(dir.get(), name.constData(), AT_REMOVEDIR);
        }
    }
}

} // namespace wf
