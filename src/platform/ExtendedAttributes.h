#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <cstddef>
#include <expected>

namespace wf::platform {

/// Extended attributes of a file, read without following a symbolic link (the l* calls)
/// unless a call says otherwise.
///
/// A small replaceable layer: tests install a counting or failing one with setShared(). Paths
/// are the raw bytes handed to the kernel, so that a name that is not UTF-8 is reached as it
/// is on disk. Failures carry the errno value. Any thread; blocks on disk.
class ExtendedAttributes
{
public:
    /// Whether a call acts on a symbolic link itself or on what it points to.
    enum class Links { noFollow, follow };

    virtual ~ExtendedAttributes();

    /// The process's layer: the system calls, or the one a test installed.
    static ExtendedAttributes &shared();
    /// Replaces the process's layer (not owned); nullptr goes back to the system calls.
    static void setShared(ExtendedAttributes *layer);

    /// The attribute names (llistxattr) when they fit into `bufferSize` bytes; ERANGE when not.
    virtual std::expected<QList<QByteArray>, int> names(const QByteArray &path, std::size_t bufferSize);

    /// The value of one attribute (lgetxattr); ENODATA when the item has none of that name.
    virtual std::expected<QByteArray, int> value(const QByteArray &path, const QByteArray &name);

    /// The value of one attribute of what a link points to (getxattr).
    virtual std::expected<QByteArray, int> valueFollowingLinks(const QByteArray &path, const QByteArray &name);
    /// Creates or replaces one attribute (lsetxattr or setxattr, no flags). Linux keeps no
    /// "user." attributes on a link itself: that write fails with EPERM.
    virtual std::expected<void, int> setValue(const QByteArray &path, const QByteArray &name,
                                              const QByteArray &value, Links links = Links::noFollow);
    /// Removes one attribute (lremovexattr or removexattr); ENODATA when there was none.
    virtual std::expected<void, int> remove(const QByteArray &path, const QByteArray &name,
                                            Links links = Links::noFollow);
};

} // namespace wf::platform
