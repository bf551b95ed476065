/*
 * Wraps a few system calls as virtual methods that return either the result or the errno value,
 * and builds two helpers for regular files on top. openRegularFile() makes its status read and its
 * open through shared(), so a layer installed with setShared() sees both; fstat, read and close go
 * straight to the kernel. readRegularFile() adds a size limit and owns the descriptor until it has
 * closed it.
 */
#include "FileSystemCalls.h"

#include <atomic>

#include <unistd.h>
#include <cerrno>
#include <cstdlib>

namespace wf::platform {

namespace {

std::atomic<FileSystemCalls *> g_override{nullptr};

bool isRegular(const struct stat &st)
{
    return S_ISREG(st.st_mode);
}

} // namespace

FileSystemCalls::~FileSystemCalls() = default;

FileSystemCalls &FileSystemCalls::shared()
{
    if (FileSystemCalls *layer = g_override.load())
        return *layer;
    static FileSystemCalls system;
    return system;
}

void FileSystemCalls::setShared(FileSystemCalls *layer)
{
    g_override.store(layer);
}

std::expected<struct statx, int> FileSystemCalls::statx(const QByteArray &path, int flags, unsigned mask)
{
    struct statx st {};
    if (::statx(AT_FDCWD, path.constData(), flags, mask, &st) != 0)
        return std::unexpected(errno);
    return st;
}

std::expected<int, int> FileSystemCalls::openForReading(const QByteArray &path)
{
    int fd;
    // A signal can interrupt the open on a slow file system; it is then tried again instead of
    // being reported as a failure.
    do {
        fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return std::unexpected(errno);
    return fd;
}

std::expected<struct statvfs, int> FileSystemCalls::statvfs(const QByteArray &path)
{
    struct statvfs st {};
    int result;
    do {
        result = ::statvfs(path.constData(), &st);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        return std::unexpected(errno);
    return st;
}

std::expected<QByteArray, int> FileSystemCalls::realpath(const QByteArray &path)
{
    // Given no buffer, realpath allocates the result itself, so it is copied below and then freed.
    char *resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return std::unexpected(errno);
    QByteArray bytes(resolved);
    ::free(resolved);
    return bytes;
}

std::expected<int, int> openRegularFile(const QByteArray &path)
{
    FileSystemCalls &calls = FileSystemCalls::shared();
    // AT_NO_AUTOMOUNT keeps this status read from mounting something just because the path names
    // an automount point.
    const auto status = calls.statx(path, AT_NO_AUTOMOUNT, STATX_TYPE);
    if (!status)
        return std::unexpected(status.error());
    if (!S_ISREG(status->stx_mode))
        return std::unexpected(EINVAL);
    const auto fd = calls.openForReading(path);
    if (!fd)
        return fd;
    struct stat st {};
    // A failed fstat is reported as EINVAL too, not with its own errno.
    if (::fstat(*fd, &st) != 0 || !isRegular(st)) {
        ::close(*fd);
        return std::unexpected(EINVAL);
    }
    return fd;
}

std::optional<QByteArray> readRegularFile(const QByteArray &path, qint64 maxBytes)
{
    const auto fd = openRegularFile(path);
    if (!fd)
        return std::nullopt;
    QByteArray data;
    char buffer[16384];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(*fd, buffer, sizeof buffer);
        if (n > 0) {
            // Tested before appending, so the data never grows past the limit. With maxBytes
            // 20000, a file of 20000 bytes arrives as 16384 and 3616 and passes; one more byte
            // makes 20001 and ends the read with nothing.
            if (data.size() + n > maxBytes) {
                ok = false;
                break;
            }
            data.append(buffer, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Only the end of the file, a read of 0 bytes, counts as success; after an error the
            // part already read is dropped.
            ok = n == 0;
            break;
        }
    }
    ::close(*fd);
    if (!ok)
        return std::nullopt;
    return data;
}

} // namespace wf::platform
