#pragma once

#include <QtCore/QByteArray>

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <set>
#include <vector>

namespace wf {

/// The folders from a walk's root down to the folder it is in, for walks of trees of any depth
/// (copying, removing): the walk's stack lives here, on the heap, never on the thread's stack.
///
/// At most kMaxOpen folders below the root hold a descriptor at a time, whatever the depth; a
/// folder whose descriptor was closed is opened again when it is asked for, one name at a time
/// from its nearest open ancestor and never through a link, and must still be the folder that
/// was entered (device and inode), else ESTALE. The root stays open throughout.
///
/// One thread; blocks on the disk.
class FolderChain
{
public:
    static constexpr std::size_t kMaxOpen = 24;

    FolderChain() = default;
    ~FolderChain();
    FolderChain(const FolderChain &) = delete;
    FolderChain &operator=(const FolderChain &) = delete;

    /// Starts at an open folder, whose descriptor the chain takes over.
    std::expected<void, int> start(int rootFd);
    /// Enters the sub-folder `name` of the deepest folder (never a link); errno on failure.
    std::expected<void, int> enter(const QByteArray &name);
    /// Leaves the deepest folder; the root is never left.
    void leave();

    /// Levels below the root (0 at the root).
    std::size_t depth() const { return m_levels.empty() ? 0 : m_levels.size() - 1; }
    /// The descriptor of the folder at `level` (0 is the root), opened again when it was
    /// closed. Valid until the next call that opens a folder.
    std::expected<int, int> fd(std::size_t level);
    std::expected<int, int> deepest() { return fd(depth()); }
    /// The name the folder at `level` was entered by ("" for the root).
    const QByteArray &name(std::size_t level) const { return m_levels.at(level).name; }
    /// The names from below the root down to `level`, joined by "/" ("" for the root).
    QByteArray relativePath(std::size_t level) const;
    QByteArray relativePath() const { return relativePath(depth()); }

private:
    struct Level {
        QByteArray name;
        dev_t device = 0;
        ino_t inode = 0;
        int fd = -1;
    };
    void hold(std::size_t level, int fd);
    void close(std::size_t level);

    std::vector<Level> m_levels;
    std::set<std::size_t> m_open; ///< levels below the root that hold a descriptor
};

} // namespace wf
