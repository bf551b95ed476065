#pragma once

// What the moves into a folder and the paste transfer share: renaming into a folder, the split
// by file system, the entry of what was placed at once and the undo of a move.

#include "activity/ActivityKind.h"
#include "operations/UndoReport.h"
#include "operations/FailureNotice.h"
#include "platform/UndoManager.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

namespace wf::placement {

using Pairs = QList<std::pair<QUrl, QUrl>>;

/// What one run of renames did.
struct RenameOutcome {
    Pairs moved;            ///< (from, to) in the order the renames happened
    QList<QUrl> crossed;    ///< refused with EXDEV: to go through the queue
    QList<FailureNotice::Failure> failed; ///< refused for any other reason: the item stays
    /// For moves back: what could not move and why, what landed under another name.
    UndoReport report;
    /// For moves back: (where it was, where it is) of items refused with EXDEV, for the queue.
    Pairs crossedBack;
    /// For moves back: (from, to) of items the queue moved back, which it records itself.
    Pairs queuedBack;
};

/// Renames each of `sources` into `destination` under its free name, never over an item, on
/// the user-initiated pool; saved folder views follow. GUI thread.
/// `journal`: the folder-rules pass's, which notes each rename just before it is tried.
QCoro::Task<RenameOutcome> renameOffThread(QList<QUrl> sources, QUrl destination, std::shared_ptr<RulesPassJournal> journal = {});

/// Moves the items of `pairs` (a, b) from b back to a, or beside a under a free name, never
/// over an item: renamed on the user-initiated pool (saved folder views follow), and what lies
/// on another file system through the transfer queue, waiting until that move has ended. The
/// outcome's `moved` are the renames, its `queuedBack` the queue's moves (which the queue
/// records); its report says what could not move and what landed elsewhere. Nothing is shown,
/// nor are the renames recorded. GUI thread.
QCoro::Task<RenameOutcome> moveBackOffThread(Pairs pairs);

/// Sources split by the mount table into those on the destination's file system and the rest,
/// in order. Two identifiers that cannot be read count as one file system.
std::pair<QList<QUrl>, QList<QUrl>> splitByVolume(const QList<QUrl> &sources, const QUrl &destination);

/// The items of `all` that are in `some` or `more`, in the order of `all`.
QList<QUrl> inOrder(const QList<QUrl> &all, const QList<QUrl> &some, const QList<QUrl> &more);

/// Records one entry of `kind` for `pairs` with the calling thread's activity context: each
/// item from the archive entry it was extracted from, from nothing for a staged copy, else from
/// its source. Nothing for no pairs.
void recordPlaced(ActivityKind kind, const Pairs &pairs, const std::optional<QString> &place,
                  const std::optional<QString> &sourceApp);

/// Registers the step that moves `pairs` back, in the undo context read before the caller's
/// first wait; the name is set only for a step of its own.
/// Records moves back, `moved` as (where the item was, where it is now), in the calling
/// thread's activity context: as the history's own undo records them when the history holds
/// the step they take back (linked to its entry, which then reads as undone; a rename when
/// every item kept its folder), and when that step was itself an undo, its step is done again.
/// Looks for the step in the history's recent entries. GUI thread.
void recordMovedBack(const Pairs &moved);
void registerMoveBack(const QPointer<platform::UndoManager> &undoManager, platform::UndoManager::Context undoContext,
                      const Pairs &pairs, const QString &actionName, const QString &stepName);

} // namespace wf::placement
