#pragma once

#include <QtCore/QList>
#include <QtCore/QUrl>

namespace wf {

/// The folder that holds the items the person moved to the Trash of the home folder:
/// "$XDG_DATA_HOME/Trash/files" (the freedesktop Trash, whose "info" folder sits beside it).
/// Fixed on first use; canonical; any thread. The folder need not exist.
// TODO(stand-in): the other Trash services of the file operations (trashing and putting back).
QUrl homeTrashURL();

/// The Trash folders the Trash page shows and watches together, as canonical file URLs:
/// homeTrashURL() first, then, for each volume of the mount table in the kernel's order (a
/// mount the mount watcher counts as a volume, network file systems left out), the
/// freedesktop Trash folders of this user at its top: "$top/.Trash/$uid/files" when
/// "$top/.Trash" is a real folder (not a symbolic link) with the sticky bit, and
/// "$top/.Trash-$uid/files"; each only where it is a folder.
///
/// Network volumes are left out: their items are deleted after asking rather than trashed,
/// and the checks here would stat a remote path on the calling thread. The checks stat a few
/// paths on local volumes; never fails.
QList<QUrl> allTrashFolderURLs();

/// Whether an item lies in a Trash: directly in the home Trash's "files" folder, or anywhere
/// inside a volume's Trash of the current user ("$topdir/.Trash/$uid" or
/// "$topdir/.Trash-$uid"). Judged from the standardized path alone; false for a URL that is not
/// a local file. Pure; any thread.
bool isInsideTrash(const QUrl &url);

/// Whether a folder is a Trash folder itself: the home Trash's "files" folder, or the "files"
/// folder directly inside a volume's Trash of the current user ("$topdir/.Trash/$uid/files",
/// "$topdir/.Trash-$uid/files"). Judged from the standardized path alone, since the transfer
/// island asks at every redraw; false for a URL that is not a local file. Pure; any thread.
bool isTrashFolder(const QUrl &url);

} // namespace wf
