#pragma once

#include <QtCore/Qt>

class QMimeData;

namespace wf {

class DrawerService;

/// Files dropped on the Drawer's folder area: into the folder it shows, always as copies.
namespace DrawerDrop {

/// Takes a drop for `service`'s shown folder and answers the action to report to the source,
/// Qt::IgnoreAction when refused. While Recents is shown there is no folder: the drop goes to
/// the Shelf's drop routine and answers what it answers (never Move). A folder that cannot take files (missing, not a folder, not
/// writable and enterable) is refused with one beep. Otherwise it answers Copy, whatever the
/// source offered, and copies in a task: archive entries through copyArchiveEntries(), every
/// other item once received as a file (pictures and text without a file land as "Pasted
/// Image.png" and "Pasted Text.txt"): staged copies through the transfer queue, the person's
/// own files through FileOperations::copy(), never moved; each of the two in an activity group
/// of its own when none is open. Then the folder is listed again while it is still shown. A
/// folder that may be remote is tested in the task, off the GUI thread; when it cannot take
/// files there, the task beeps and copies nothing. GUI thread.
Qt::DropAction accept(DrawerService &service, const QMimeData &mime, Qt::DropActions offered);

} // namespace DrawerDrop
} // namespace wf
