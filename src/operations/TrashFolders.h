#pragma once

#include <QtCore/QUrl>

namespace wf {

/// The folder that holds the items the person moved to the Trash of the home folder:
/// "$XDG_DATA_HOME/Trash/files" (the freedesktop Trash, whose "info" folder sits beside it).
/// Fixed on first use; canonical; any thread. The folder need not exist.
// TODO(stand-in): the other Trash services of the file operations (the Trash folders of other
// volumes, trashing and putting back).
QUrl homeTrashURL();

/// Whether an item lies in a Trash: directly in the home Trash's "files" folder, or anywhere
/// inside a volume's Trash of the current user ("$topdir/.Trash/$uid" or
/// "$topdir/.Trash-$uid"). Judged from the standardized path alone; false for a URL that is not
/// a local file. Pure; any thread.
bool isInsideTrash(const QUrl &url);

} // namespace wf
