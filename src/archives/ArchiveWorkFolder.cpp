/*
 * Works on folders through open descriptors, so that later steps do not depend on looking the full
 * path up again. make() sweeps leftovers, creates a folder, marks and locks it, and hands both
 * descriptors to the object, whose destructor empties and removes it unless release() ran first.
 * Marker and lock work as a pair: removeStale() deletes a folder only if the marker exists and the
 * lock can be taken. Deletion recurses between emptyFolder() and removeTreeAt(), with one
 * descriptor open per level.
 */
#include "archives/ArchiveWorkFolder.h"

#include "platform/Paths.h"

#include <QtCore/QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

const char kMarker[] = ".wf-job";
const QByteArray kCompressPrefix = QByteArrayLiteral(".wf-compress-");
const QByteArray kExtractPrefix = QByteArrayLiteral(".wf-extract-");

/// Removes everything inside the open folder `fd`, never following a link: a link is removed
/// as a link.
void emptyFolder(int fd)
{
    // The names are gathered before the first removal, because deleting entries during a readdir()
    // loop may change what the loop returns.
    for (const QByteArray &name : namesInFolderAt(fd))
        removeTreeAt(fd, name);
}

} // namespace

QList<QByteArray> namesInFolderAt(int fd)
{
    QList<QByteArray> names;
    // closedir() also closes the descriptor it was given, so the listing runs on a duplicate and
    // the caller's `fd` stays open. The duplicate shares the flock as well, and closing it does
    // not release the lock.
    const int listing = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    DIR *dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    // When fdopendir() fails it has not taken over the duplicate, which must then be closed here.
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return names;
    }
    // The copy shares the folder's read position with `fd`, which an earlier listing left at
    // the end.
    ::rewinddir(dir);
    while (const struct dirent *child = ::readdir(dir)) {
        const QByteArray name(child->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

void removeTreeAt(int fd, const QByteArray &name)
{
    // A plain unlink is tried first, which removes files and links in one call. On a folder it
    // fails with EISDIR on Linux or EPERM under POSIX; other errors end the attempt.
    if (::unlinkat(fd, name.constData(), 0) == 0 || (errno != EISDIR && errno != EPERM))
        return;
    // EPERM can also come from a file that may not be deleted. O_DIRECTORY makes the open fail for
    // it, and O_NOFOLLOW does so for a link put there since.
    const int child = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0)
        return;
    // AT_REMOVEDIR works on empty folders only, so the contents go first.
    emptyFolder(child);
    ::close(child);
    ::unlinkat(fd, name.constData(), AT_REMOVEDIR);
}

namespace {

QByteArray randomSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray suffix;
    // The array size counts the closing null byte, hence the minus one. bounded() leaves out its
    // upper limit, so the index runs from 0 to 61 over the 62 characters.
    for (int i = 0; i < 6; ++i)
        suffix += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return suffix;
}

} // namespace

void ArchiveWorkFolder::removeStale(const QString &folder)
{
    const std::optional<QByteArray> native = platform::nativePath(folder);
    const int parent = native ? ::open(native->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (parent < 0)
        return;
    const int listing = ::fcntl(parent, F_DUPFD_CLOEXEC, 0);
    DIR *dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    // The prefix only picks candidates; the owner, marker and lock checks below decide.
    QList<QByteArray> candidates;
    if (dir) {
        while (const struct dirent *child = ::readdir(dir)) {
            const QByteArray name(child->d_name);
            if (name.startsWith(kCompressPrefix) || name.startsWith(kExtractPrefix))
                candidates.append(name);
        }
        ::closedir(dir);
    } else if (listing >= 0) {
        ::close(listing);
    }
    for (const QByteArray &name : candidates) {
        // This open gives a lock holder of its own, so the flock below conflicts with a live job
        // even within the same process.
        const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status {};
        struct stat marker {};
        // Only this user's, only with the marker, and only when no live job holds the lock.
        const bool stale = ::fstat(fd, &status) == 0 && status.st_uid == ::geteuid()
                           && ::fstatat(fd, kMarker, &marker, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(marker.st_mode)
                           && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        // The lock just taken is held until the descriptor is closed, after the folder has been
        // emptied and removed.
        if (stale) {
            emptyFolder(fd);
            ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
        }
        ::close(fd);
    }
    ::close(parent);
}

std::expected<ArchiveWorkFolder, platform::PosixError> ArchiveWorkFolder::make(const QString &folder, Kind kind, const QString &baseName)
{
    removeStale(folder);
    const std::optional<QByteArray> native = platform::nativePath(folder);
    if (!native)
        return std::unexpected(platform::PosixError::fromErrno(EILSEQ));
    const int parent = ::open(native->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return std::unexpected(platform::PosixError::fromErrno(errno));
    const std::optional<QByteArray> base = platform::nativePath(baseName);
    // Two extractions of one archive never share a folder: mkdir fails for the second, which
    // takes the next number.
    const int attempts = kind == Kind::compress ? 32 : 10000;
    // A random name rarely collides, so a few tries do. Extraction counts upwards: for "x" it
    // tries ".wf-extract-x", then ".wf-extract-x-1", up to "-9999".
    for (int attempt = 0; attempt < attempts; ++attempt) {
        QByteArray name = kind == Kind::compress ? kCompressPrefix + randomSuffix() : kExtractPrefix + base.value_or(QByteArray());
        if (kind == Kind::extract && attempt > 0)
            name += '-' + QByteArray::number(attempt);
        if (::mkdirat(parent, name.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            // Saved before close(), which can overwrite errno.
            const int code = errno;
            ::close(parent);
            return std::unexpected(platform::PosixError::fromErrno(code));
        }
        const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int marker = fd >= 0 ? ::openat(fd, kMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
        // A failure in any of the three steps undoes the folder, so no half-prepared one is
        // returned.
        if (fd < 0 || marker < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int code = errno;
            if (marker >= 0)
                ::close(marker);
            if (fd >= 0) {
                // The marker may already exist inside, and the folder can be removed only once it
                // is gone.
                emptyFolder(fd);
                ::close(fd);
            }
            ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
            ::close(parent);
            return std::unexpected(platform::PosixError::fromErrno(code));
        }
        ::close(marker);
        // Both descriptors now belong to the object. The lock lasts as long as the folder's
        // descriptor, while the marker matters only by existing and is already closed.
        return ArchiveWorkFolder(platform::appendingPathComponent(folder, platform::pathFromNative(name)), parent, name, fd);
    }
    ::close(parent);
    // Reached only when each name tried was taken.
    return std::unexpected(platform::PosixError::fromErrno(EEXIST));
}

// The source is left with -1 in both descriptors, so its destructor neither deletes the folder nor
// closes anything twice.
ArchiveWorkFolder::ArchiveWorkFolder(ArchiveWorkFolder &&other) noexcept
    : m_path(std::move(other.m_path)), m_parentFd(std::exchange(other.m_parentFd, -1)), m_name(std::move(other.m_name)),
      m_fd(std::exchange(other.m_fd, -1))
{
}

ArchiveWorkFolder::~ArchiveWorkFolder()
{
    if (m_fd >= 0) {
        emptyFolder(m_fd);
        ::close(m_fd);
    }
    if (m_parentFd >= 0) {
        ::unlinkat(m_parentFd, m_name.constData(), AT_REMOVEDIR);
        ::close(m_parentFd);
    }
}

// Without the marker removeStale() passes the folder over, even after the lock is gone, so a job
// that dies from here on leaves its content in place.
void ArchiveWorkFolder::dropMarker()
{
    if (m_fd >= 0)
        ::unlinkat(m_fd, kMarker, 0);
}

QList<QByteArray> ArchiveWorkFolder::names() const
{
    QList<QByteArray> found = namesInFolderAt(m_fd);
    found.removeAll(QByteArray(kMarker));
    // readdir() returns names in no fixed order; sorting by bytes makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

void ArchiveWorkFolder::remove(const QByteArray &name)
{
    // Empty names and names with a slash are ignored, as is a call after release().
    if (m_fd >= 0 && !name.isEmpty() && !name.contains('/'))
        removeTreeAt(m_fd, name);
}

void ArchiveWorkFolder::clear()
{
    // names() leaves the marker out, so the folder still counts as a job's after clearing.
    for (const QByteArray &name : names())
        remove(name);
}

void ArchiveWorkFolder::release()
{
    // Setting both descriptors to -1 turns the destructor into a no-op. Closing the folder also
    // gives up the lock.
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (m_parentFd >= 0)
        ::close(std::exchange(m_parentFd, -1));
}

} // namespace wf
