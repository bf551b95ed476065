#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <optional>

namespace wf::openin {

// What wrenfold-open-in works out from what a file manager hands it. Paths are bytes, as the
// kernel has them: a name that is not UTF-8 passes through untouched.

/// A path from an argument: a file URL's path (percent-decoded to bytes), else the argument,
/// made absolute against `currentFolder`. None for an empty argument or a URL of another scheme.
std::optional<QByteArray> pathOfArgument(const QByteArray &argument, const QByteArray &currentFolder);

/// The one form of a path used to tell folders apart: absolute, "." and ".." resolved without
/// touching the disk, repeated and trailing "/" dropped ("/" stays "/").
QByteArray normalized(const QByteArray &absolutePath);

/// The folder to open for an item: the item when it is a folder (stat follows links), else
/// its parent; when stat fails, the item when its path ends in "/", else its parent.
QByteArray folderOf(const QByteArray &absolutePath);

/// The folders for `paths`, equal folders once, in first-seen order.
QList<QByteArray> foldersFor(const QList<QByteArray> &paths);

/// "<scheme>://open?path=" and the path's bytes, every byte but the unreserved characters and
/// "/" percent-encoded (so "+", "&", "#" and bytes that are not UTF-8 all survive).
QByteArray openUrl(const QByteArray &folder);

} // namespace wf::openin
