#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <expected>

namespace wf {

/// What the properties panel and the list's Permissions column show of an item's own
/// attributes. Owner and group are ids: names come from accountName() and groupName(), which
/// the list view never asks.
struct FileSystemAttributes {
    bool isDirectory = false;
    bool isSymlink = false;
    quint32 specialBits = 0;    ///< set-user-ID, set-group-ID and sticky bits (07000)
    quint32 permissionBits = 0; ///< the low nine bits (0777)
    quint32 uid = 0;
    quint32 gid = 0;
    /// The item carries access entries beyond its mode (false where its file system has none).
    bool hasExtendedACL = false;

    friend bool operator==(const FileSystemAttributes &, const FileSystemAttributes &) = default;
};

/// The attributes of a local item, read with one status read that does not follow a final
/// symbolic link (through platform::FileSystemCalls), and one look at its access list. A failed
/// read, or a URL that is not a local file, is an errno value (EINVAL for the latter): the
/// caller shows that nothing is known rather than made-up bits or a made-up owner. Any thread;
/// blocks on disk, so a path that may be remote must not be asked on the GUI thread.
std::expected<FileSystemAttributes, int> fileSystemAttributes(const QUrl &url);
/// The same for a local path in canonical form (platform::localPath()).
std::expected<FileSystemAttributes, int> fileSystemAttributesAtPath(const QString &path);

/// The ten-character text of a mode: "d" for a directory or "-", then for owner, group and
/// others "r" or "-", "w" or "-", "x" or "-" from the low nine bits. Pure.
QString permissionsString(quint32 mode, bool isDirectory);

} // namespace wf
