#pragma once

#include <QtCore/QByteArray>

#include <expected>
#include <optional>

namespace wf::platform {

/// The inode attributes of an item that the Trash and the lock care about.
struct FileFlagState {
    bool immutable = false;  ///< "locked": no change, rename or removal, even by its owner
    bool appendOnly = false; ///< may only grow; cannot be renamed or removed either

    friend bool operator==(const FileFlagState &, const FileFlagState &) = default;
};

/// Reads and clears the immutable attribute, never through a symbolic link (a link is never
/// locked).
///
/// A small replaceable layer: tests install a failing one with setShared(). Paths are the raw
/// bytes handed to the kernel. Failures carry the errno value. Any thread; blocks on disk.
class FileFlags
{
public:
    virtual ~FileFlags();

    /// The process's layer: the system calls, or the one a test installed.
    static FileFlags &shared();
    /// Replaces the process's layer (not owned); nullptr goes back to the system calls.
    static void setShared(FileFlags *layer);

    /// The attributes as statx reports them (no link followed).
    virtual std::expected<FileFlagState, int> read(const QByteArray &path);
    /// Clears the immutable attribute (FS_IOC_GETFLAGS/FS_IOC_SETFLAGS on the item itself).
    /// Needs CAP_LINUX_IMMUTABLE; EPERM without it. ELOOP for a link.
    virtual std::expected<void, int> clearImmutable(const QByteArray &path);
    /// Sets or clears the immutable attribute in the same way (FS_IOC_GETFLAGS, then
    /// FS_IOC_SETFLAGS on the item opened with O_NOFOLLOW). ELOOP for a link; EPERM without the
    /// capability; EOPNOTSUPP or ENOTTY where the file system has no such attribute.
    virtual std::expected<void, int> setImmutable(const QByteArray &path, bool immutable);
};

/// Whether this process may change the immutable attribute: CAP_LINUX_IMMUTABLE in its
/// effective set (bit 9 of CapEff in /proc/self/status). Any thread.
bool canChangeImmutableFlag();
/// Makes canChangeImmutableFlag() answer `answer` (tests); nothing goes back to the process's
/// own capability.
void setCanChangeImmutableFlagForTesting(std::optional<bool> answer);

} // namespace wf::platform
