#pragma once

#include <QtCore/QList>
#include <QtCore/QModelIndexList>
#include <QtCore/qnamespace.h>

#include <functional>

class QMimeData;

namespace wf {

struct FileItem;

/// The data of a drag of rows out of a list or a column: the items of the dragged rows (each
/// row once; `itemAt` answers null for rows without an item) as file URLs under
/// "text/uri-list", or archive entries through ArchiveEntryPromise::make() and a device's photos
/// through DevicePhotoPromise::make() (their private types, and files made only when another
/// application asks), and what the drag may do inside
/// the app (PendingDrop::writeInAppActions). A mail attachment that is not on this computer
/// has no file to hand over and is left out. None when nothing is left. The caller owns the
/// result (a QDrag takes it).
QMimeData *makeRowDragData(const QModelIndexList &indexes, const std::function<const FileItem *(int row)> &itemAt,
                           Qt::DropActions inAppActions);
/// The same for the dragged items themselves, in order (the grid's tiles).
QMimeData *makeRowDragData(const QList<const FileItem *> &items, Qt::DropActions inAppActions);

} // namespace wf
