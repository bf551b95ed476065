#pragma once

#include <QtCore/QList>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

namespace wf {

namespace platform {
class UndoManager;
}

/// Dragged items on their way to a Trash that takes drops.
// Nothing drops on a Trash on Linux: X11 and Wayland drags hand back no delete action, so a
// drag onto a desktop's Trash never tells the source to let its items go.
namespace DraggedToTrash {

struct Trashable {
    QList<QUrl> kept;     ///< in the order given
    bool refused = false; ///< whether an item that exists was refused
};

/// Which dragged items may go to the Trash. URLs that are not local files (archive entries,
/// items on a phone or a server) and items that no longer exist are left out silently. Items
/// already in a Trash (isInsideTrash()), items of the mail store (isInMailStorage()) and items
/// on a network mount are refused, with one refusal sound for the whole set; the others are
/// kept. Looks at the disk only for items the mount table does not put on a network mount.
Trashable trashableURLs(const QList<QUrl> &urls);

/// Moves `urls` to the Trash inside one activity group, as one undo step named "Move to Trash"
/// with `undoManager` (the window the drag began in; none: no step). GUI thread.
QCoro::Task<> moveDraggedItemsToTrash(QList<QUrl> urls, platform::UndoManager *undoManager);

} // namespace DraggedToTrash
} // namespace wf
