#pragma once

#include <QtCore/Qt>

class QMimeData;

namespace wf {

/// The one drop routine of the Shelf: every form of the Shelf, the Drawer's Shelf card, its
/// button and its Recents view hand their drops here. GUI thread.
namespace ShelfDrop {

/// Whether a drag can be taken: it holds at least one local file URL under "text/uri-list",
/// or archive entries under the app's private type. Plain text, web links and image data are
/// not taken.
bool acceptsDrag(const QMimeData &data);

/// The action a drop answers: Link when the source offers it, else Copy when offered, else
/// none. Never Move: a source that hears "move" deletes its original, and the Shelf holds only
/// a reference to the file.
Qt::DropAction dropAction(Qt::DropActions offered);

/// Adds what the drop brings, in drop order, and answers true: the local copies of archive
/// entries while a drag of entries is under way and the data carries them, otherwise the data's
/// local file URLs in one ShelfService::add(). Other URLs are dropped without a word.
bool receive(const QMimeData &data);

} // namespace ShelfDrop
} // namespace wf
