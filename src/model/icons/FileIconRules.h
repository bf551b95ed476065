#pragma once

#include "model/MountTable.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace wf {

/// The names of theme icons that stand for types and special folders: the part of the icon
/// rules that needs no image. Any thread.
namespace FileIconRules {

/// The generic data type, which a file without a type has.
inline constexpr QLatin1StringView kDataType{"application/octet-stream"};

/// The theme names tried, best first, for a type's icon: the type's own icon name, its generic
/// icon name, then "application-octet-stream" and "unknown"; a file without a type (or of a
/// type the MIME database does not know) takes the last two. Pure.
QStringList typeIconNames(const std::optional<QString> &type);

/// The icon name of a mounted file system by its kind: "folder-remote" for a network file
/// system, "drive-removable-media" for one mounted where removable media are mounted
/// ("/media/…", "/run/media/…"), "drive-harddisk" otherwise. Pure.
QString mountIconName(const MountEntry &entry);

/// Whether a mounted file system is a volume a person thinks of as a drive or a share: a
/// block device or a network file system, never a kernel or memory file system (/proc,
/// /sys, tmpfs, …). Pure.
bool isVolume(const MountEntry &entry);

/// The icon name of a folder that has one of its own, by its canonical path: the home folder
/// ("user-home"), the XDG user folders ("user-desktop", "folder-documents",
/// "folder-download", "folder-music", "folder-pictures", "folder-videos",
/// "folder-templates", "folder-publicshare"), then a volume's mount point (from the mount
/// table's cached list); nothing for any other folder. Reads no disk but the user-folder
/// configuration once.
std::optional<QString> specialFolderIconName(const QString &path);

} // namespace FileIconRules
} // namespace wf
