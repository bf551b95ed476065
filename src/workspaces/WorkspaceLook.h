#pragma once

#include "workspaces/WorkspacesService.h"

#include <QtGui/QColor>
#include <QtCore/QString>

namespace wf {

/// The colour every view paints a workspace colour in: the system colour of the same name on
/// the side in force, and the system gray for `none`. Read while painting, so a change of side
/// re-colours what is on screen at its next repaint. GUI thread.
QColor workspaceTint(WorkspaceColor color);

/// The symbol name drawn for a workspace symbol ("square.stack.3d.up.fill" for `stack`). Pure.
QString workspaceSymbolImage(WorkspaceSymbol symbol);

} // namespace wf
