#pragma once

#include "activity/ActivityActions.h"
#include "activity/ActivityUndoCheck.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace wf::ActivityActions {

// Undoing recorded actions, revealing their files and retrying their failures, through the
// file operations. Coroutines on the GUI thread; the disk work runs on the user-initiated pool.

/// Undoes one entry: its done items, but those whose destination path is in `skipping`, by
/// its kind's plan, as the person (actor "user") undoing `entry` (`undoes` its id), inside one
/// activity grouping (an enclosing one is joined). What it does is recorded like any action,
/// and recording it marks `entry` undone; an undo that acts on nothing records nothing. Never
/// touches a file that is not the one the action left (its identity), a place no undo may
/// touch (isPathAnUndoMayTouch()), nor a file changed since; each item left as it was is named
/// with its reason. Nothing for an entry already undone or without a plan.
QCoro::Task<ActivityUndoResult> undo(ActivityEntry entry, QSet<QString> skipping = {});
/// Undoes `entries`, newest first, passing over those undone already. The caller wraps it in
/// one grouping, so that every undo is recorded when that ends.
QCoro::Task<ActivityUndoResult> undoAll(QList<ActivityEntry> entries);
/// Carries `plan` out on `items` in the calling activity context. undo() calls it.
QCoro::Task<ActivityUndoResult> perform(UndoPlan plan, QList<ActivityItem> items);

/// Opens a window on the first file of the entry that still exists (existingURLs(), off the GUI
/// thread), selected; a beep when none does.
QCoro::Task<> reveal(ActivityEntry entry);
/// Queues the failed files of a copy or move again into its destination folder, as a retry of
/// `entry` (its outcome is folded into the entry); a beep and false when there is nothing to
/// queue or the folder is gone.
QCoro::Task<bool> retry(ActivityEntry entry);

/// Copies the failed files of an entry that still exist at their source into a folder the
/// person chooses ("Copy Here"), through the transfer queue; a beep when none is left, nothing
/// when the chooser is cancelled. A copy's is a retry of it (its outcome folds into the entry);
/// a move's is a copy of its own (recorded and undone as a copy), and the move is resolved,
/// since the person dealt with it.
QCoro::Task<> copyFailedElsewhere(ActivityEntry entry, QPointer<QObject> window = {});

/// Asks the person about an entry's edited or missing files: the `to` paths to leave as they
/// are (empty: undo everything), or nothing to cancel.
using ConfirmUndo = std::function<QCoro::Task<std::optional<QSet<QString>>>(const ActivityEntry &, const ActivityUndoCheck &)>;

/// Undo from the history after a look at the files: a second undo of an entry whose undo still
/// runs is ignored; an entry the store says was undone meanwhile (another window, the
/// background agent) beeps; the check runs off the GUI thread; `confirm` is asked only when
/// files were edited or are missing, and its cancel ends everything unsaid; then the undo, a
/// beep when it undid nothing, else lastUndone() is the stored entry (for the toast); and the
/// items it left are reported on `window`. Never blocks on the writer.
QCoro::Task<> undoAfterCheck(ActivityEntry entry, ConfirmUndo confirm, QPointer<QObject> window = {});
/// Tells the person, in one notice, of every item `result` put back under another name
/// ("“a.txt” was put back as “a copy.txt”."), as Edit › Undo does; nothing when there is none.
void reportRelocated(const ActivityUndoResult &result);
/// Does an undone entry again by undoing its undo: the entry loses `undoneBy`, its status is
/// worked out from its items again, it is saved and shown, revision() rises and the notice
/// goes. Answers how many items the undo of the undo acted on; 0 and nothing done without an
/// undo, when that undo is no longer stored or was itself undone.
QCoro::Task<int> redo(ActivityEntry entry);
/// The entry `id` done again, once its undo is undone itself: it loses `undoneBy`, its status is
/// worked out from its items again and it is saved and shown (once this process's queued
/// writes are in). Nothing when it is no longer stored.
QCoro::Task<> markRedone(qint64 id);
/// The entries whose undo after a check runs now (tests).
const QSet<qint64> &undosInProgress();

/// Records each undo that was cut short (the process killed while it renamed files back), as
/// its journal and the disk tell: an entry undoing it with the items put back and the others
/// marked cancelled ("Undo interrupted — 3 of 10 put back"), which leaves the undone entry
/// undoable for the rest. A file left under a parking name goes back where the action had left
/// it. Once the history is open; answers how many undos it recorded. Called at start.
QCoro::Task<int> recoverInterruptedUndos();
/// Tests: called on the pool thread after each line an undo journals.
void setUndoJournalLineHookForTesting(std::function<void()> hook);

} // namespace wf::ActivityActions
