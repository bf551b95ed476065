#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <expected>

namespace wf {

/// What the properties panel shows of a file's own attributes.
// TODO(stand-in): the properties panel's other fields (owner and group names).
struct FileSystemAttributes {
    bool isDirectory = false;
    quint32 specialBits = 0;    ///< set-user-ID, set-group-ID and sticky bits (07000)
    quint32 permissionBits = 0; ///< the low nine bits (0777)

    friend bool operator==(const FileSystemAttributes &, const FileSystemAttributes &) = default;
};

/// The attributes of a local file, read with one status read that does not follow a final
/// symbolic link (through platform::FileSystemCalls). A failed read, or a URL that is not a
/// local file, is an errno value (EINVAL for the latter): the caller shows that nothing is
/// known rather than made-up bits. Any thread; blocks on disk, so a path that may be remote
/// must not be asked on the GUI thread.
std::expected<FileSystemAttributes, int> fileSystemAttributes(const QUrl &url);
/// The same for a local path in canonical form (platform::localPath()).
std::expected<FileSystemAttributes, int> fileSystemAttributesAtPath(const QString &path);

/// The ten-character text of a mode: "d" for a directory or "-", then for owner, group and
/// others "r" or "-", "w" or "-", "x" or "-" from the low nine bits. Pure.
QString permissionsString(quint32 mode, bool isDirectory);

} // namespace wf
