#pragma once

#include "operations/TrashFailures.h"
#include "platform/PosixError.h"

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace wf {

/// The settings key of a put-back map (name in the Trash to the path it was trashed from). The
/// way back is each item's info file instead: nothing reads or writes this key, and a value
/// stored under it is left alone.
inline constexpr char kTrashPutBackKey[] = "Wrenfold.trashPutBack";

/// Asks the person whether every Trash shall be emptied; true for "Empty Trash". GUI thread.
// TODO(stand-in): the island's prompt with the item count and the live size; always the alert.
QCoro::Task<bool> confirmEmptyTrash();

/// Deletes each of `urls` for good (a folder with everything in it) on the user-initiated
/// pool, never following a symbolic link: a link is removed, not what it points to. An item
/// directly in a Trash's "files" folder also loses its "info/<name>.trashinfo", once the item
/// is gone. A failure never stops the others; the failures come back in the order given.
/// `emptyingTrash` names the operation. GUI thread.
// TODO(stand-in): run as an operation of the transfer queue (progress, pause, cancel, the
// activity entry).
QCoro::Task<QList<DeletionFailure>> deletePermanently(QList<QUrl> urls, bool emptyingTrash);

/// Every entry of every Trash folder of allTrashFolderURLs(), hidden ones included, the
/// folders in their order; a folder that cannot be listed is passed over. Blocks on the disk:
/// call it on a pool.
QList<QUrl> listTrashContents();

/// Empties every Trash: lists them on the utility pool, deletes what they hold (with the info
/// file of each item that is gone; failed items keep theirs) and shows the failures. Answers the
/// failures. Does not ask; GUI thread.
QCoro::Task<QList<DeletionFailure>> emptyAllTrashes();

/// Makes the removal of a path fail with the answered error before anything of it is touched
/// (called on the pool); an empty function ends it.
void setDeletionFaultForTesting(std::function<std::optional<platform::PosixError>(const QString &path)> fault);

} // namespace wf
