#pragma once

#include <QtCore/QByteArray>

#include <expected>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace wf::platform {

/// The status reads and opens that per-item work makes outside the folder listing (icons, a
/// folder's ".directory", a volume's name), behind a small replaceable layer: tests install one that counts the
/// calls (to prove that items on a network share cost none) or makes them fail. Paths are the
/// raw bytes handed to the kernel. Failures carry the errno value. Any thread; blocks on disk.
class FileSystemCalls
{
public:
    virtual ~FileSystemCalls();

    /// The process's layer: the system calls, or the one a test installed.
    static FileSystemCalls &shared();
    /// Replaces the process's layer (not owned); nullptr goes back to the system calls.
    static void setShared(FileSystemCalls *layer);

    /// statx(2) of a path (AT_FDCWD), with the given flags and mask.
    virtual std::expected<struct statx, int> statx(const QByteArray &path, int flags, unsigned mask);

    /// Opens for reading without blocking on a FIFO or a device and without becoming its
    /// controlling terminal (O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC). The caller closes
    /// the descriptor.
    virtual std::expected<int, int> openForReading(const QByteArray &path);

    /// statvfs(2) of a path: asks the file system holding it, and so waits for its server or
    /// daemon.
    virtual std::expected<struct statvfs, int> statvfs(const QByteArray &path);

    /// realpath(3) of a path: every link on the way resolved, so every folder on it is asked.
    virtual std::expected<QByteArray, int> realpath(const QByteArray &path);
};

/// Opens a file for reading only when it is a regular file: one status read (following links)
/// first, so that a FIFO or a device is never opened, then the same test on the descriptor, so
/// that an entry swapped in between is refused too. The caller closes the descriptor. Fails
/// with EINVAL (as the error) for anything that is not a regular file.
std::expected<int, int> openRegularFile(const QByteArray &path);

/// The whole content of a regular file of at most `maxBytes` bytes (see openRegularFile());
/// nothing for anything else, for a read error, or for a larger file.
std::optional<QByteArray> readRegularFile(const QByteArray &path, qint64 maxBytes);

} // namespace wf::platform
