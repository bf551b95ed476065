#pragma once

#include "operations/FileTransferKind.h"
#include "operations/TrashFailures.h"
#include "platform/PosixError.h"
#include "platform/UndoManager.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace wf {

class FileClipboard;
class TransferUndoStep;
struct FileTransferItem;

namespace platform {
struct Alert;
}

/// The file operations: what acts on files for the person. GUI thread unless a member says
/// otherwise.
// Tests may script copying, duplicating, the Trash and deleting (set…ForTesting); without a
// script each acts on the real files.
class FileOperations
{
public:
    // ---- Creating items -----------------------------------------------------------------

    /// Creates the folder `baseName` in `parent` under the first free name (the name, else
    /// the name, a blank and 2, 3, …; never split at a dot), records it in the activity
    /// history and answers its URL; the file system's error otherwise, with nothing recorded.
    /// A name taken between the look and the creation is not replaced: the next one is tried.
    /// Blocks on the disk of `parent`.
    static std::expected<QUrl, platform::PosixError> newFolder(const QUrl &parent, const QString &baseName);
    /// Creates an empty file `baseName` in `parent` under the first free name (the counter
    /// goes between the stem and the extension: "Untitled 2.txt"), never replacing an item,
    /// records it and answers its URL; otherwise the error "Couldn’t create the file.".
    static std::expected<QUrl, QString> newFile(const QUrl &parent, const QString &baseName);
    /// Registers, as if in `context`, the step `actionName` for the item just made at `url`:
    /// its undo removes the item while it is still empty (a folder without entries, a file of
    /// no bytes), else moves it to the Trash (whose undo step becomes the redo); its redo makes
    /// the empty item there again, never over another. A failure is told in one alert and
    /// keeps the step. GUI thread.
    static void registerNewItemUndo(const QUrl &url, bool isFolder, platform::UndoManager *undoManager,
                                    platform::UndoManager::Context context, const QString &actionName);
    /// The item just made at `url` was removed outright, unnamed (its naming cancelled): the
    /// undo of its making has nothing left to do, so it does nothing and the undo goes on to
    /// the step before, where an item gone for another reason is told in an alert. GUI thread.
    static void forgetNewItem(const QUrl &url);
    /// The first name for a new item `name` in `folder` that nothing holds: the name, else
    /// the stem, a blank, 2, 3, … and the extension (only the last one: "archive.tar 2.gz").
    /// Looks at the disk (no link followed); for a folder that is not local, the name as it
    /// is in that folder. A name that is not one child's ("/" or NUL in it, ".", "..", empty)
    /// is refused with EINVAL.
    static std::expected<QUrl, platform::PosixError> freeNewItemURL(const QString &name, const QUrl &folder);

    // ---- Opening ------------------------------------------------------------------------

    /// Opens an item: counts one use of it in the search ranking at once (also when the open
    /// fails), then, with iCloud Drive shown, asks on the user-initiated pool whether its
    /// content is only in the cloud: such an item is downloaded and opened afterwards
    /// (ICloudStatusService::downloadThenOpen()); anything else goes to openInWorkspace() on
    /// the GUI thread. Failures are not reported.
    static void open(const QUrl &url);
    /// Opens with no recording: with iCloud Drive shown, a document inside a cloud-storage
    /// provider's folder with the provider's application when it declares the document's type
    /// (CloudProvidersService::documentHandler(), started from its desktop entry by
    /// DevApps::open()); anything else, or when that cannot start, with the desktop's default
    /// application.
    static void openInWorkspace(const QUrl &url);
    /// Installs what the file model asks of the operations: opening a file whose download
    /// finished (ICloudStatusService::setOpener()). Called once at start (AppMain).
    static void installFileModelHooks();
    /// Replaces how open() and openInWorkspace() open with the desktop's default application,
    /// so that tests can record it instead of starting one; an empty function goes back to
    /// the desktop's default.
    static void setWorkspaceOpenerForTesting(std::function<void(const QUrl &)> opener);
    /// Opens a terminal in the folder `url`, or in the folder of the file `url` names (a link
    /// to a folder counts as a file), through openTerminal().
    static void openInTerminal(const QUrl &url);
    /// Records openInTerminal() calls instead of starting a terminal; an empty function goes
    /// back to starting one.
    static void setOpenInTerminalForTesting(std::function<void(const QUrl &)> recorder);
    /// Starts a terminal whose shell begins in the folder of `url` through
    /// TerminalApp::openFolder(), so that it follows the one terminal setting,
    /// "Wrenfold.settings.terminalApp". Never through a shell: the folder is one argument, as
    /// it is. Answers the process id; none, after one beep, for a cloud location, a location
    /// not on this machine or when nothing could start. Whether `url` is a folder is read on
    /// the user-initiated pool.
    static QCoro::Task<std::optional<qint64>> openTerminal(QUrl url);

    // ---- Renaming and duplicating ---------------------------------------------------------

    /// Renames `url` in place to `newName`, never over another item (a change of letter case
    /// alone is let through), and lets saved folder views follow it. No entry, no broadcast and
    /// no undo step: the primitive of a single rename and of its undo. Refused before anything is touched:
    /// mail storage with EACCES, a name that is not one child's ("", ".", "..", "/" or NUL in
    /// it) with EINVAL. The rename runs on the user-initiated pool. GUI thread.
    static QCoro::Task<std::expected<QUrl, platform::PosixError>> renameItem(QUrl url, QString newName);
    /// renameItem(), then every pane that shows the item or something inside it follows, one
    /// `rename` entry is recorded and, with `undoManager`, one undo step "Rename" renames it
    /// back (which registers the redo; a failure there changes nothing). Answers the new URL.
    static QCoro::Task<std::expected<QUrl, platform::PosixError>> rename(QUrl url, QString newName,
                                                                         platform::UndoManager *undoManager);
    /// Where each item of a move or copy went: the source and where it landed, none when it
    /// was handed to the transfer queue.
    using Landings = QList<std::pair<QUrl, std::optional<QUrl>>>;

    /// One rename of a batch: the item and its new last path component. Equal when the URLs
    /// are equal and the names are equal as texts ("a.txt" and "A.txt" differ).
    struct RenamePlan {
        QUrl url;
        QString newName;
        friend bool operator==(const RenamePlan &, const RenamePlan &) = default;
    };
    /// A rename that was done: where the item was and where it is.
    struct AppliedRename {
        QUrl original;
        QUrl renamed;
        friend bool operator==(const AppliedRename &, const AppliedRename &) = default;
    };
    /// What applying plans did: the renames done, in the order done, and the item whose rename
    /// failed with its error, when one did.
    struct BatchRenameOutcome {
        QList<AppliedRename> applied;
        std::optional<std::pair<QUrl, platform::PosixError>> failure;
    };
    /// Renames each item of `plans` to its new name in its folder, never over another item (a
    /// change of letter case alone is let through). Plans without a name or with the current one
    /// (as canonically equivalent text) are skipped. Every other name is checked before anything
    /// moves: mail storage is refused with EACCES, a name that is not one child's ("", ".", "..",
    /// "/" or NUL in it) with EINVAL, one longer than 255 bytes with ENAMETOOLONG; the failure
    /// names that plan's item and nothing is renamed. Names may chain and swap: a plan whose name
    /// another item of the batch holds in the same folder (compared as the folder compares names:
    /// in NFC, and case-folded where it ignores case) waits until that item has moved, and a
    /// cycle goes through one temporary name "wrenfold-rename-<12 hex digits>[.ext]" beside its
    /// first item (RenameOrder); otherwise the plans keep their order. The first failure stops
    /// the batch: items not reached keep their names, and an item of a cycle left at its
    /// temporary name goes back to its old name, or stays there when something took it since.
    /// `applied` lists, in the order done, each item's original URL and where it now is.
    ///
    /// All renames run in one job on the user-initiated pool, each noted first in the context's
    /// pass journal and its outcome after; saved folder views follow each single rename there.
    /// Then panes follow each single rename in order, and one entry records what was applied
    /// (recordRenames()). No undo step: the caller passes the applied renames to
    /// registerRenameUndo(). GUI thread.
    static QCoro::Task<BatchRenameOutcome> applyRenames(QList<RenamePlan> plans);
    /// Registers one step that renames every item of `applied` back ("Rename" for one, "Rename
    /// %n Items" for several): the way back goes through the batch's own order, so the undo of a
    /// swap swaps back; what fails (a newcomer took an old name) is skipped and reported with the
    /// items that wait for it, and the others go on. It records what moved and registers the
    /// opposite step for that, named after it; when nothing moved the step stays. Nothing
    /// without an undo manager or renames. GUI thread.
    static void registerRenameUndo(const QList<AppliedRename> &applied, platform::UndoManager *undoManager);
    /// Records one entry for `applied`: `rename` for one, `batchRename` for several, nothing for
    /// none; each item named after its new name. Joins the open activity group, else records at
    /// once. GUI thread.
    static void recordRenames(const QList<AppliedRename> &applied);
    /// Moves each item of `applied` back to its original name, in the order that frees each name
    /// before it is taken (as applyRenames() does), never over an item that took the old name
    /// since: such an item is skipped, like any failed move, and so are those that wait for it;
    /// panes and saved folder views follow; one entry records what moved back. No undo step. The
    /// moves run in one job on the user-initiated pool. GUI thread.
    static QCoro::Task<> revertRenames(QList<AppliedRename> applied);

    /// Copies `url` beside itself under the first free " copy" name ("report copy.pdf", then
    /// "report copy 2.pdf"; the plain name is never tried), records one `duplicate` entry and,
    /// with `undoManager`, registers the step "Duplicate" that moves the copy to the Trash.
    /// Answers the copy's URL. The copy runs on the user-initiated pool without verification,
    /// shows under its name only once complete, and a failure leaves nothing behind and records
    /// nothing. Mail storage is refused. While a script is set (tests), answers the script.
    /// GUI thread.
    static QCoro::Task<std::expected<QUrl, QString>> duplicate(QUrl url, platform::UndoManager *undoManager);
    /// Moves `urls` to the freedesktop Trash of their volume, one after the other in one job on
    /// the user-initiated pool, and answers how many were trashed plus how many were deleted
    /// instead. Mail storage is left out silently; locked items are asked about first. Items on
    /// a volume without a Trash get one deletion question (none in a folder-rules pass or with
    /// ActivityContext::neverDeletes, where they stay); other failures one report (none in a rules pass). Each (where it was, where
    /// it is in the Trash) is added to the context's trash journal. What was trashed makes one
    /// `trash` entry, one finished `delete` operation in the island and one undo step named
    /// `actionName` that puts the items back (its redo trashes them again); nothing of these
    /// when nothing was trashed. While a script is set (tests), hands it the arguments and
    /// answers 0. GUI thread.
    static QCoro::Task<int> moveToTrash(QList<QUrl> urls, platform::UndoManager *undoManager, QString actionName);
    /// The same, registering its step as if in `undoContext`: for an undo or redo that waited
    /// before it trashes (it read the context before its first wait).
    static QCoro::Task<int> moveToTrash(QList<QUrl> urls, platform::UndoManager *undoManager, QString actionName,
                                        platform::UndoManager::Context undoContext);
    /// A Move to Trash (outside a folder-rules pass, which keeps its own journal) notes each
    /// item it trashed in a journal while it runs; the next start records one cut short by a
    /// crash: one `trash` entry of what went (its Undo puts those back) and the rest marked
    /// cancelled, so that it reads "Move to Trash interrupted — N of M done". Answers how
    /// many it recorded. Once the history is open. GUI thread.
    static QCoro::Task<int> recoverInterruptedTrashes();
    /// Runs on the pool after each journal line of a Move to Trash (tests); empty removes it.
    static void setTrashJournalLineHookForTesting(std::function<void()> hook);
    /// Lists the move of `pairs` (where it was, where it is in the Trash) as one finished
    /// `delete` operation in the transfer island; the way back is the info file the move wrote.
    static void rememberPutBack(const QList<std::pair<QUrl, QUrl>> &pairs);
    /// Which items of a restore came back, and which stayed in the Trash.
    struct TrashRestoreOutcome {
        QList<std::pair<QUrl, QUrl>> restored;                 ///< (where it was in the Trash, where it is now)
        QList<std::pair<QUrl, platform::PosixError>> failed;   ///< (where it was before the Trash, why it stayed)
    };
    /// The undo of a trash: moves each item of `pairs` from the Trash back to where it was, or
    /// beside it under a free " copy" name, never over an item; drops the info file of each item
    /// that came back, records a `putBack` entry and registers the redo that trashes the items
    /// again from where they now are, in one activity group. A failed move leaves the item in
    /// the Trash; one alert names each such item and why, one notice each item that came back
    /// under another name, and when none came back the step goes back on its stack
    /// (UndoManager::reinstate()). Answers which came back and which stayed; `reports` false
    /// leaves the alert and the notice to the caller (the undo from the history, which names
    /// every item it left). GUI thread.
    static QCoro::Task<TrashRestoreOutcome> restoreFromTrash(QList<std::pair<QUrl, QUrl>> pairs, platform::UndoManager *undoManager,
                                                             QString actionName, bool reports = true);
    /// Moves `urls` into `folder`, the one entry for drops and moves into a folder. Mail
    /// storage is left alone, and so are sources that are the folder, already lie in it or hold
    /// it (links resolved). Locked items and name collisions are asked about first (a merge
    /// moves the folder's contents by a nested transfer, in the caller's activity group).
    /// Items on the folder's mount are renamed at once, one after the other on the
    /// user-initiated pool, never over an item, and make one `move` entry and one undo step
    /// ("Move", "Move %n Items"; none without `undoManager`). The mount table is only a first
    /// guess at which items can be renamed: a rename that fails with EXDEV queues the item like
    /// the others on another file system, which the transfer queue copies (`kind`), or moves
    /// when they come from a drop staging folder. Beeps once when any rename failed otherwise.
    /// Answers how many items were moved at once, queued or handled by merges. GUI thread.
    /// Items copied through the queue (`kind` copy, another file system) join the undo step
    /// when their operation ends. A merge's nested transfer adds to its caller's `step`, so the
    /// whole transfer undoes as one step.
    ///
    /// `landings`, when given, receives (source, where it landed) for each item moved at once
    /// and (source, none) for each item handed to the queue, in that order. In a folder-rules
    /// pass (ActivityContext::inRulesPass: the background agent, which runs no transfer queue)
    /// an item that would have to be copied across file systems stays where it is.
    static QCoro::Task<int> transfer(QList<QUrl> urls, QUrl folder, platform::UndoManager *undoManager, FileTransferKind kind,
                                     std::shared_ptr<TransferUndoStep> step = {}, std::shared_ptr<Landings> landings = {});
    /// Moves each item of `pairs` (where it was, where it is) back to where it was, under a free
    /// " copy" name beside it when that place is taken, records a `move` entry without place
    /// and registers the step that moves them forth again under `actionName`, so that undo and
    /// redo alternate. One alert names each item that could not move and why, one notice each
    /// item that landed under another name; when none moved the step goes back on its stack.
    /// GUI thread; the undo handler of every immediate move.
    static QCoro::Task<> moveBack(QList<std::pair<QUrl, QUrl>> pairs, platform::UndoManager *undoManager,
                                  QString actionName);
    /// Copies `urls` into `folder` through the transfer queue, after the collision question
    /// (merges copy the folder's contents); no undo step and no entry of its own. Mail
    /// attachments may be copied out. Answers the items queued plus those merged. GUI thread.
    static QCoro::Task<int> queueCopy(QList<QUrl> urls, QUrl folder);
    /// Moves `urls` into `folder` without an undo step or entry of its own: mail attachments
    /// left out, locked items and collisions asked about, items on the folder's mount renamed at
    /// once and the others (an EXDEV rename included) queued as a move. Answers the items moved,
    /// queued and merged. GUI thread.
    static QCoro::Task<int> queueMove(QList<QUrl> urls, QUrl folder);
    /// Renames `urls` into `folder` under free names, never over an item; an item the rename
    /// refuses with EXDEV is queued as a move. One beep when any failed otherwise. Answers the
    /// number renamed. GUI thread; the renames run on the user-initiated pool.
    static QCoro::Task<int> moveOnSameVolume(QList<QUrl> urls, QUrl folder);
    /// Puts the contents of `source` into `existing` by queueCopy() and adds its answer to
    /// `counter`.
    static QCoro::Task<> mergeByCopying(QUrl source, QUrl existing, std::shared_ptr<int> counter);
    /// Puts the contents of `source` into `existing` by queueMove(), adds its answer to
    /// `counter` and removes `source` when emptied (a ".DS_Store" left does not keep it), else
    /// leaves it to the transfer service to remove once the queue has emptied it.
    static QCoro::Task<> mergeByMoving(QUrl source, QUrl existing, std::shared_ptr<int> counter);
    /// Of `sources`, in order, those worth copying or moving into `destination`: not the
    /// destination itself, not already directly in it and not holding it, by the paths as
    /// written and with links resolved (the source's own last component is not followed: a link
    /// moves as a link). Reads the disk on the user-initiated pool. GUI thread.
    static QCoro::Task<QList<QUrl>> sourcesToTransfer(QList<QUrl> sources, QUrl destination);
    /// The same, but an item already directly in `destination` stays (a copy pasted into its
    /// own folder gets a " copy" name).
    static QCoro::Task<QList<QUrl>> sourcesToCopy(QList<QUrl> sources, QUrl destination);
    /// Records the `move` entry of items renamed at once into `destination`, or adds it to the
    /// open activity group; nothing for no pairs. The source app comes from the drop map. GUI
    /// thread.
    static void logMove(const QList<std::pair<QUrl, QUrl>> &pairs, const QUrl &destination);
    /// Runs on the renaming thread before each rename of an immediate move, a move back,
    /// renameItem() or a batch (its temporary names included), with the source and the chosen
    /// target (tests); an empty function removes it.
    static void setBeforeRenameForTesting(std::function<void(const QString &from, const QString &to)> hook);

    // ---- Transfer bookkeeping -------------------------------------------------------------

    /// The sum of the sizes of every entry under `folder` that is not a folder (hidden ones
    /// included, links counted as links); 0 when it cannot be read. Any thread; blocks on disk.
    static qint64 directorySize(const QUrl &folder);
    /// Finished transfer items for what landed at `urls`: a folder stands for its direct
    /// children, anything else for itself; one item per URL when that leaves none. Any thread;
    /// blocks on disk.
    static QList<FileTransferItem> completedItems(const QList<QUrl> &urls);
    // ---- Paste and copy -------------------------------------------------------------------

    /// Pastes what `clipboard` holds into `folder` and answers the URLs the paste produced:
    /// those placed at once, then the folders merged into. Nothing for a folder inside an
    /// archive. The app's own list first (a cut moves, then ends the list), else the cross-app
    /// paste, else the files another application put on the clipboard, always copied. Sources
    /// that are the folder or hold it are dropped (links resolved); a cut drops items already
    /// in the folder. Locked items of a cut and name collisions are asked about. The undo step
    /// is "Paste" for a copy and "Move" for a cut. A clipboard gone by then pastes nothing.
    /// While a script is set (tests), hands it the arguments and answers nothing. GUI thread.
    static QCoro::Task<QList<QUrl>> paste(FileClipboard *clipboard, QUrl folder, platform::UndoManager *undoManager);
    /// The paste that another application's late files need (file promises, sandboxed
    /// containers): a list when it handled the request (even an empty one), nothing when the
    /// request is not such a case.
    // Linux has no coordinated snapshots of another program's files, so apart from a test's
    // script this is never a case.
    static QCoro::Task<std::optional<QList<QUrl>>> pasteCrossApp(QUrl folder, platform::UndoManager *undoManager);
    using CrossAppScript = std::function<std::optional<QList<QUrl>>(const QUrl &)>;
    /// Answers pasteCrossApp() instead (tests); an empty function goes back to the real one.
    static void setPasteCrossAppForTesting(CrossAppScript script);
    /// Copies `urls` into `folder` with the undo name "Copy": sources that are the folder or
    /// hold it are left out (links resolved), collisions asked about (a merge copies the
    /// folder's contents), then performTransfer(). Answers the items placed at once plus the
    /// folders merged; 0 for a folder in mail storage. While a script is set (tests), hands it
    /// the arguments and answers 0. GUI thread.
    /// `landings` as for transfer().
    static QCoro::Task<int> copy(QList<QUrl> urls, QUrl folder, platform::UndoManager *undoManager,
                                 std::shared_ptr<Landings> landings = {});
    /// Places `sources`, already cleared of collisions, into `destination`. An item is placed at
    /// once when no verification is wanted (moves never, copies by the CopyVerification
    /// setting) and the mount table puts it on the destination's file system: a move is
    /// renamed (never over an item), a regular file is cloned, a link made again as a link;
    /// anything else, a refused clone and an EXDEV rename go to the transfer queue. The items
    /// placed at once make one `move`, `copy` or `extract` entry and one undo step ("Move",
    /// "Move %n Items"; for a copy `actionName`, or `actionName` with the count and " Items",
    /// which trashes the copies). Answers where the items placed at once landed, in source
    /// order. GUI thread; the placement runs on the user-initiated pool.
    /// Copies that go through the queue join the step once their operation ends: the step is
    /// registered then (TransferUndoStep). With `step`, everything joins that step (a paste or
    /// copy and its merges undo as one), which the caller seals.
    /// `landings` as for transfer().
    static QCoro::Task<QList<QUrl>> performTransfer(QList<QUrl> sources, QUrl destination, bool isMove,
                                                    platform::UndoManager *undoManager, QString actionName,
                                                    std::shared_ptr<TransferUndoStep> step = {},
                                                    std::shared_ptr<Landings> landings = {});
    /// The merge of a paste or copy: the contents of `source` go into `existing` by
    /// performTransfer() after their own collisions (merging to any depth); a move asks about
    /// locked items first and removes the emptied `source`, or leaves that to the transfer
    /// queue. `merged`, when given, receives `existing` (the paste's result); `counter`, when
    /// given, counts the merge (the copy's answer). GUI thread.
    static QCoro::Task<> mergeFolder(QUrl source, QUrl existing, bool isMove, platform::UndoManager *undoManager,
                                     QString actionName, std::shared_ptr<QList<QUrl>> merged, std::shared_ptr<int> counter,
                                     std::shared_ptr<TransferUndoStep> step = {});
    /// Asks whether `urls` shall be deleted for good; true for yes.
    static QCoro::Task<bool> confirmDeletion(QList<QUrl> urls);
    /// Deletes `urls` for good (mail attachments left out silently), forgets the way back of
    /// each deleted item and shows the failures, which it answers; the caller asked first.
    static QCoro::Task<QList<DeletionFailure>> deleteImmediately(QList<QUrl> urls);

    using DuplicateScript = std::function<std::expected<QUrl, QString>(const QUrl &, platform::UndoManager *)>;
    using TrashScript = std::function<void(const QList<QUrl> &, platform::UndoManager *, const QString &)>;
    using TransferScript = std::function<void(const QList<QUrl> &, const QUrl &, platform::UndoManager *, FileTransferKind)>;
    using CopyScript = std::function<void(const QList<QUrl> &, const QUrl &, platform::UndoManager *)>;
    using PasteScript = std::function<void(FileClipboard *, const QUrl &, platform::UndoManager *)>;
    using ConfirmScript = std::function<bool(const QList<QUrl> &)>;
    using DeleteScript = std::function<void(const QList<QUrl> &)>;
    static void setDuplicateForTesting(DuplicateScript script);
    static void setMoveToTrashForTesting(TrashScript script);
    static void setTransferForTesting(TransferScript script);
    static void setCopyForTesting(CopyScript script);
    static void setPasteForTesting(PasteScript script);
    static void setConfirmDeletionForTesting(ConfirmScript script);
    static void setDeleteImmediatelyForTesting(DeleteScript script);

    // ---- Volumes --------------------------------------------------------------------------

    /// Unmounts the file system mounted at `volume`: a network share through what mounted it
    /// (GVfs, or `umount` for the kernel's network mounts, unmountNetworkShare()), anything else
    /// through UDisks2 on the system bus, which also ejects its drive; the failure's text
    /// otherwise, after one beep (the caller decides whether to show the text). Waits off the
    /// GUI thread. A script set for testing answers instead of them all.
    static QCoro::Task<std::expected<void, QString>> eject(QUrl volume);
    /// eject() left to run on its own, for callers that show nothing more than its beep.
    static void ejectQuietly(const QUrl &volume);
    using EjectScript = std::function<std::expected<void, QString>(const QUrl &)>;
    static void setEjectForTesting(EjectScript script);

    // ---- Name collisions ------------------------------------------------------------------

    /// What to do with a source whose name an item in the destination already has. Keep both
    /// gives the source a free name; merge puts a folder's contents into the existing folder;
    /// cancel stops the whole operation.
    enum class CollisionChoice { keepBoth, replace, merge, skip, cancel };

    /// Puts the contents of the source folder into the existing folder of the same name and
    /// adds to the counter how many items it handled. The counter is touched on the GUI thread
    /// only.
    using MergeHandler = std::function<QCoro::Task<>(QUrl source, QUrl existing, std::shared_ptr<int> counter)>;

    /// The sources to hand on to a copy or move into `destination`, in the order given, once
    /// the collisions with items already there are settled: asked about (unless the setting
    /// keeps both), then acted on, only after every answer is in. Skipped and merged sources
    /// are left out; a replaced item goes to the Trash, and one that cannot (or that holds the
    /// source) stays while the source takes a free name, with one beep and one notice. Empty
    /// when the person cancelled. Each item replaced joins `step`, so that its undo puts it
    /// back. The disk is read on the user-initiated pool. GUI thread.
    static QCoro::Task<QList<QUrl>> resolveCollisions(QList<QUrl> sources, QUrl destination,
                                                      MergeHandler mergeHandler = {},
                                                      std::shared_ptr<int> counter = {},
                                                      std::shared_ptr<TransferUndoStep> step = {});
    /// One choice per name of `names` (at least one), in their order: skip for each in a
    /// folder-rules pass; the island's card when a window shows the transfer island; else
    /// one alert whose answer holds for every name (Merge offered when every name is in
    /// `mergeable`; Replace not offered when every name is in `sameItems`, whose incoming
    /// item is the very item already there, as in a paste into its own folder). `sources`
    /// names each name's incoming item, which the card shows too. GUI thread.
    static QCoro::Task<QList<CollisionChoice>> askAboutCollisions(QStringList names, QUrl destination,
                                                                  QSet<QString> mergeable,
                                                                  QHash<QString, QUrl> sources = {},
                                                                  QSet<QString> sameItems = {});
    /// The alert asked about colliding `names` in `destination`: Keep Both, Replace (unless
    /// not `offersReplace`), Merge (with `offersMerge`), Skip and Cancel.
    static platform::Alert collisionAlert(const QStringList &names, const QUrl &destination, bool offersMerge,
                                          bool offersReplace = true);
    /// The choice of a button of collisionAlert(); any other answer is cancel.
    static CollisionChoice collisionChoice(int button, bool offersMerge, bool offersReplace = true);
    /// Whether the folder `source` can be merged into `existing`: both plain folders, not the
    /// same item, and `existing` not inside `source`, by the paths as written, with links
    /// resolved and by file identity. Blocks on the disk: call it on a pool.
    static bool canMerge(const QUrl &source, const QUrl &existing);

    // ---- Locked items ---------------------------------------------------------------------

    /// Of `urls`, the locked ones (the immutable attribute set), in order; an item whose
    /// attribute cannot be read, a link, or a URL that is not a local file is not locked.
    /// Reads on the user-initiated pool.
    static QCoro::Task<QList<QUrl>> lockedItems(QList<QUrl> urls);
    /// Clears the lock of each of `urls` (a failure is passed over) and answers those that
    /// read unlocked afterwards, in order. Works on the user-initiated pool.
    static QCoro::Task<QList<QUrl>> unlock(QList<QUrl> urls);
    /// The items that may go on to be trashed (`forTrash`) or moved, in order. Locked ones are
    /// dropped without a question in a folder-rules pass, and with one beep and one notice when
    /// this process may not unlock them; otherwise the person is asked once: confirmed unlocks
    /// them (one beep when any stays locked, and those are dropped); declined drops them all.
    /// GUI thread.
    static QCoro::Task<QList<QUrl>> resolveLockedItems(QList<QUrl> items, bool forTrash);
    /// The question asked about `locked` (at least one) before trashing or moving them.
    static platform::Alert lockedItemsAlert(const QList<QUrl> &locked, bool forTrash);

    /// Shows the warning notice that says why items were kept or left out (tone warning, gone
    /// after 8 s); dropped when no notice service is installed. GUI thread.
    static void postKeptNotice(const QString &title, const QString &subtitle);

    // ---- Replacing ----------------------------------------------------------------------------

    /// Moves the existing item at `url` to the Trash and answers its URL there. Never deletes:
    /// when trashing fails the item stays and the failure is answered, so that a replacement
    /// that later fails cannot have cost the person the item. A URL that is not a local file is
    /// refused (EINVAL). Waits on the user-initiated pool.
    static QCoro::Task<std::expected<QUrl, platform::PosixError>> trashOrRemove(QUrl url);

    // ---- Free names -------------------------------------------------------------------------

    /// `name` as stem and extension: a real folder at `itemURL` (no link followed) keeps its
    /// whole name; otherwise the last extension splits off, and a leading or trailing dot gives
    /// none (".bashrc", "notes."). A status that cannot be read, or an item on a network mount
    /// (not looked at), counts as not a folder. Never fails.
    static std::pair<QString, QString> splitExtension(const QString &name, const QUrl &itemURL = {});
    /// The first free place for `name` in `folder`: the name, else stem + " copy", then
    /// " copy 2", " copy 3"…, each followed by "." and the extension when there is one
    /// (split as splitExtension() splits it, `itemURL` being the item the name comes from); the
    /// stem is shortened, on a character boundary, so that the whole name fits in 255 bytes.
    /// A name counts as taken when `alsoTaken` holds its path, or when something is there on a
    /// local disk (one statx, no link followed); a folder on a network mount or not local is
    /// not looked at. A name that is not one child's ("/" or NUL in it, ".", "..", empty) is
    /// refused with EINVAL. Any thread; blocks on the disk of `folder`.
    static std::expected<QUrl, platform::PosixError>
    uniqueDestination(const QString &name, const QUrl &folder, const QUrl &itemURL = {},
                      const std::function<bool(const QString &path)> &alsoTaken = {});
    /// The `n`th copy name (from 1) of an item of that stem and extension: "stem copy.ext",
    /// "stem copy 2.ext", with the stem shortened on a character boundary so that the whole
    /// name fits in 255 bytes (an extension too long to leave room is cut as part of the name).
    static QString copyName(const QString &stem, const QString &extension, int n);

    // ---- Folder helpers -------------------------------------------------------------------

    /// The entries of `folder` in the order the file system gives them, hidden ones included
    /// and ".DS_Store" (what other systems leave on shared volumes) left out; empty for a
    /// folder that cannot be read or is not local. Any thread; blocks on the disk.
    static QList<QUrl> folderContents(const QUrl &folder);
    /// Whether a real folder is at `url` (a link to one is not); false when its status cannot
    /// be read. Any thread; blocks on the disk.
    static bool isPlainFolder(const QUrl &url);
    /// A text naming the mounted file system that holds `url`'s path as written:
    /// "<major>:<minor> <mount point>". Reads the mount table only, never the path, so the GUI
    /// thread may ask. Nothing for a URL that is not a local file, or when the table cannot be
    /// read.
    static std::optional<QString> volumeIdentifier(const QUrl &url);

    // ---- Emptied folders ----------------------------------------------------------------

    /// Removes a folder that holds nothing, or nothing but ".DS_Store" (what other systems
    /// leave on shared volumes; removed with it). Answers whether the folder is gone: true too
    /// for a folder that cannot be listed, which is left alone, and for a link in its place,
    /// which is never opened through. Any thread; blocks on the disk.
    static bool removeFolderIfEmpty(const QUrl &folder);
};

/// Whether a copy or move whose names collide asks, or gives every colliding source a free
/// name, as the person chose in the settings.
class CopyCollisionBehavior
{
public:
    enum Value { ask, keepBoth };
    /// keepBoth only when the setting holds exactly the text "keepBoth"; anything else,
    /// a value of another type included, reads as ask. Any thread.
    static Value current();
    static QString title(Value value);
    static const QString settingKey;
};

} // namespace wf
