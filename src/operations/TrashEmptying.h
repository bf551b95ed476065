#pragma once

#include "operations/TrashFailures.h"
#include "platform/PosixError.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace wf {

class BrowserState;

/// The settings key of a put-back map (name in the Trash to the path it was trashed from). The
/// way back is each item's info file instead: nothing reads or writes this key, and a value
/// stored under it is left alone.
inline constexpr char kTrashPutBackKey[] = "Wrenfold.trashPutBack";

/// Asks the person whether every Trash shall be emptied; true for "Empty Trash". While an
/// island is on screen the question is its prompt, which shows the item count (hidden items
/// included) at once and the total size once it is measured; otherwise a warning alert.
/// GUI thread.
QCoro::Task<bool> confirmEmptyTrash();

/// Asks whether `urls` shall be deleted for good, bypassing the Trash; true for yes. False
/// without asking for no URLs. The island's prompt (with the first four items' sizes) while an
/// island is on screen, else a warning alert. GUI thread.
QCoro::Task<bool> confirmPermanentDeletion(QList<QUrl> urls);

/// Deletes each of `urls` for good (a folder with everything in it) on the user-initiated
/// pool, never following a symbolic link: a link is removed, not what it points to. An item
/// directly in a Trash's "files" folder also loses its "info/<name>.trashinfo", once the item
/// is gone. A failure never stops the others; the failures come back in the order given.
/// `emptyingTrash` names the operation. Up to four items are recorded as one completed
/// operation of what was deleted; five or more run as one operation in the transfer island,
/// with progress every 16 items, pause, resume and cancel (checked before each item). The
/// bytes freed count only what was deleted. GUI thread.
QCoro::Task<QList<DeletionFailure>> deletePermanently(QList<QUrl> urls, bool emptyingTrash);

/// Every entry of each of `folders`, hidden ones included, the folders in their order; a folder
/// that cannot be listed is passed over. Blocks on the disk: call it on a pool.
QList<QUrl> folderEntries(const QList<QUrl> &folders);

/// Gives the disk-space service its measure of the Trash: every entry of the folders as the
/// items show it, a file's (a link's own) length, a folder's the lengths below it. At start,
/// before any measurement.
void installTrashMeasure();

/// Every entry of every Trash folder of allTrashFolderURLs(), hidden ones included, the
/// folders in their order; a folder that cannot be listed is passed over. Blocks on the disk:
/// call it on a pool.
QList<QUrl> listTrashContents();

/// Empties every Trash: lists them on the utility pool, deletes what they hold (with the info
/// file of each item that is gone; failed items keep theirs) and shows the failures. Answers the
/// failures. Does not ask; GUI thread.
QCoro::Task<QList<DeletionFailure>> emptyAllTrashes();

/// The Empty Trash flow of the command and of the Trash's button: asks first unless `askFirst`
/// is false (Alt held on the click), and stops at a no; then emptyAllTrashes(); then reloads
/// `pane` when it still lives. GUI thread.
QCoro::Task<> emptyTrash(bool askFirst, QPointer<BrowserState> pane);

/// Makes the removal of a path fail with the answered error before anything of it is touched
/// (called on the pool); an empty function ends it.
void setDeletionFaultForTesting(std::function<std::optional<platform::PosixError>(const QString &path)> fault);

/// Called on the pool with each item's index just before it is removed; an empty function
/// ends it.
void setDeletionStepForTesting(std::function<void(int index)> step);
/// Measures the total the empty-Trash prompt shows (called on the pool with what the Trash
/// holds) instead of adding up the byte totals; an empty function ends it.
void setEmptyTrashTotalForTesting(std::function<qint64(const QList<QUrl> &contents)> total);
/// Called on the GUI thread with the index through which a queued deletion reported progress.
void setDeletionReportForTesting(std::function<void(int through)> report);

} // namespace wf
