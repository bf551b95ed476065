#pragma once

#include "drawer/ShelfService.h"

#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

namespace wf {

class BrowserState;

namespace platform {
class UndoManager;
}

/// Puts the Shelf's files into a folder: moved, copied, or as aliases (absolute symbolic
/// links). Acts on the selected items, or on all when none is selected, leaving out those
/// whose file is missing. GUI thread.
namespace ShelfPlacement {

/// Places the Shelf's targets into `folder` and answers whether it ran. False, and nothing
/// happens, when `folder` is no existing local folder (a virtual page, a place inside an
/// archive, a file), when the Shelf is empty or when every target is missing.
/// - move: FileOperations::transfer() in one activity group; each target with nothing left at
///   its path leaves the Shelf, those refused or skipped stay;
/// - copy: FileOperations::copy() in one activity group; the Shelf stays as it is;
/// - alias: one link per target at the first free name, each logged as its own `alias` entry,
///   and with `undoManager` one step "Make Alias" that trashes the links still as made; a
///   target whose link fails is skipped.
/// A placement that leaves the Shelf empty closes it.
QCoro::Task<bool> place(ShelfService::Placement placement, QUrl folder, platform::UndoManager *undoManager);

/// place() into `pane`'s current folder, then reloads the pane; beeps when it did not run.
/// The caller reads its window's active pane and undo manager at the click.
QCoro::Task<> placeIntoActivePane(ShelfService::Placement placement, BrowserState *pane, platform::UndoManager *undoManager);

} // namespace ShelfPlacement
} // namespace wf
