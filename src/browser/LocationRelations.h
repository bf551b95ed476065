#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// How two locations relate, each relation defined once. GUI thread unless a function says
/// otherwise; all but isOnUnmountedVolume() are pure.

/// The location with its last path component removed: for a file URL the canonical parent
/// folder ("/" stays "/"); for any other URL (a server folder, an entry inside an archive) the
/// same URL with the last component of its decoded path removed, so it stays on its server or
/// inside its archive.
QUrl parentLocation(const QUrl &url);

/// Whether `url` (a location a pane is asked to open) lies on one line of descent with the
/// pane's current folder `current`: the same folder, an ancestor or a descendant. Both must be
/// file URLs and `url` no virtual location. Compares canonical path components.
bool sharesBranch(const QUrl &url, const QUrl &current);

/// Whether `url` is `folder` or lies inside it: both have the same session key (servers and
/// devices; local locations have none) and the path of `url` is the folder's path or lies below
/// it, component-wise ("/a/bb" is not inside "/a/b"). Paths are compared as written.
bool isSameOrInside(const QUrl &url, const QUrl &folder);

/// Whether `url` lies inside `folder`, on their archive-comparable forms
/// (ArchiveBrowser::pathURL) and their URL strings as written. A folder URL without a trailing
/// "/" (every canonical file URL) does not lie inside itself.
bool liesInside(const QUrl &url, const QUrl &folder);

/// The key of per-folder state: the archive-comparable form, canonical when it is a file URL,
/// as its encoded URL string without trailing "/" (a single character stays). A folder written
/// with or without its trailing "/", and an archive entry and the file URL of the same path,
/// give one key.
QString folderKey(const QUrl &url);

/// Whether a local location lies on a volume that is not mounted (a restored location on an
/// external disk that was unplugged): it lies in a volume folder directly inside a media root
/// (VolumeRoot), that folder is no mount point in the mount table, and it is missing, not a
/// folder, or an empty folder (what an unmount leaves behind). The volume's own folder counts.
/// Asks the mount table first and looks at the disk only for a folder that is no mount point
/// and lies on no network share (where the answer is false), so a hung share is never touched.
/// A location in a GVfs share folder the mount table has no row for counts too, judged from
/// the table alone (missingGvfsShare()).
bool isOnUnmountedVolume(const QUrl &url);

} // namespace wf
