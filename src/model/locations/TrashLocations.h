#pragma once

#include <QtCore/QUrl>

namespace wf {

/// The folder that holds the items the person moved to the Trash of the home folder:
/// "$XDG_DATA_HOME/Trash/files" (the freedesktop Trash, whose "info" folder sits beside it).
/// Fixed on first use; canonical; any thread. The folder need not exist.
QUrl homeTrashURL();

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
