#pragma once

#include "model/FileIdentity.h"

#include <QtCore/QUrl>

#include <memory>
#include <optional>

namespace wf {

/// A folder held by a descriptor that reads nothing (O_PATH), so that where it went after a
/// move or rename of any distance can be asked of the kernel instead of searched for.
///
/// Only folders on local, fixed volumes are held: a held descriptor would keep a removable
/// drive or a network share from being unmounted. Closes itself.
class FolderHandle
{
public:
    /// Holds the folder at `url` when it is still the folder `identity` and lies on a local
    /// volume that is neither removable nor reached through FUSE or the network; nothing
    /// otherwise. Reads the mount table and sysfs and opens the folder: only for a path on no
    /// network mount.
    static std::shared_ptr<const FolderHandle> hold(const QUrl &url, const FileIdentity &identity);

    ~FolderHandle();
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;

    /// Where the held folder is now, read back from the kernel: nothing once it was deleted,
    /// or when the path the kernel gives leads elsewhere (outside this process's view of the
    /// file system). Blocks on disk: one link read and one status read.
    std::optional<QUrl> currentURL() const;

    const FileIdentity &identity() const { return m_identity; }

private:
    FolderHandle(int fd, const FileIdentity &identity) : m_fd(fd), m_identity(identity) { }

    int m_fd;
    FileIdentity m_identity;
};

} // namespace wf
