/*
 * Reads an item's immutable and append-only attributes with statx, and changes the immutable one
 * through a pair of ioctls on a descriptor of the item itself. Callers reach these methods through
 * shared(), which looks up the layer stored by setShared() on each call and falls back to a
 * built-in instance. Whether the process may change the flag is a separate question that
 * setImmutable() does not ask: it simply passes on the kernel's error.
 */
#include "platform/FileFlags.h"

#include <QtCore/QFile>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf::platform {

namespace {

std::atomic<FileFlags *> &installed()
{
    static std::atomic<FileFlags *> layer{nullptr};
    return layer;
}

// -1 follows the process; 0 and 1 are a test's answer.
std::atomic<int> &capabilityOverride()
{
    static std::atomic<int> answer{-1};
    return answer;
}

} // namespace

FileFlags::~FileFlags() = default;

FileFlags &FileFlags::shared()
{
    static FileFlags system;
    FileFlags *layer = installed().load();
    return layer ? *layer : system;
}

void FileFlags::setShared(FileFlags *layer)
{
    installed().store(layer);
}

std::expected<FileFlagState, int> FileFlags::read(const QByteArray &path)
{
    struct statx status {};
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &status) != 0)
        return std::unexpected(errno);
    FileFlagState state;
    // A link reports both attributes as false and is no error.
    if (S_ISLNK(status.stx_mode))
        return state;
    // The mask says which attributes the file system reports at all; one it does not report reads
    // as false.
    state.immutable = (status.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (status.stx_attributes & STATX_ATTR_IMMUTABLE);
    state.appendOnly = (status.stx_attributes_mask & STATX_ATTR_APPEND) && (status.stx_attributes & STATX_ATTR_APPEND);
    return state;
}

std::expected<void, int> FileFlags::clearImmutable(const QByteArray &path)
{
    return setImmutable(path, false);
}

std::expected<void, int> FileFlags::setImmutable(const QByteArray &path, bool immutable)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the item is a FIFO.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(errno);
    int flags = 0;
    int result = ::ioctl(fd, FS_IOC_GETFLAGS, &flags);
    const bool isSet = (flags & FS_IMMUTABLE_FL) != 0;
    // An item already in the wanted state succeeds here without the second ioctl, and so without
    // needing the capability.
    if (result == 0 && isSet != immutable) {
        // The second ioctl replaces the whole flag word, so the other flags just read are carried
        // along.
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        result = ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    // Kept before close(), which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (result != 0)
        return std::unexpected(error);
    return {};
}

bool canChangeImmutableFlag()
{
    if (const int answer = capabilityOverride().load(); answer >= 0)
        return answer == 1;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith("CapEff:"))
            continue;
        bool ok = false;
        // The value is hexadecimal: "0000000000000200" is 0x200, which has just bit 9 set, so the
        // answer is true.
        const qulonglong effective = line.mid(7).trimmed().toULongLong(&ok, 16);
        return ok && (effective & (1ULL << 9)); // CAP_LINUX_IMMUTABLE
    }
    return false;
}

void setCanChangeImmutableFlagForTesting(std::optional<bool> answer)
{
    capabilityOverride().store(answer ? int(*answer) : -1);
}

} // namespace wf::platform
