#pragma once

#include "rules/OrganizeService.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

namespace wf {

class BrowserState;

namespace platform {
class UndoManager;
} // namespace platform

/// Carrying an organize plan out: each bucket's files moved into the subfolder of its name.
namespace OrganizeMoves {

/// Moves the files of each group of `plan`, in plan order, into `parent`'s subfolder named
/// after its bucket, one bucket after the other, each inside an activity grouping: files that
/// lie there already are left out, a missing subfolder is made (only as a real folder), and a
/// bucket whose name something else holds (a file, a link to elsewhere) is skipped, checked
/// without following links just before its move. Moves go through FileOperations::transfer()
/// (kind copy for what would have to cross file systems), which settles collisions and reports
/// its failures. The undo is one step "Organize" committed on `undoManager` at the end (none:
/// nothing is registered), so nothing the person does meanwhile joins it; it puts every file
/// back and removes the subfolders it made once they are empty. One warning notice then names
/// the buckets skipped, and `pane` reloads. GUI thread; the disk is read and written on the
/// user-initiated pool.
QCoro::Task<> apply(QList<OrganizeService::Group> plan, QUrl parent, QPointer<BrowserState> pane,
                    QPointer<platform::UndoManager> undoManager);

/// The undo action name of an organize: "Organize".
QString undoActionName();

} // namespace OrganizeMoves

} // namespace wf
