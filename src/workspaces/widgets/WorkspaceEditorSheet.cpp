#include "workspaces/widgets/WorkspaceEditorSheet.h"

namespace wf {

WorkspaceEditorSheet::WorkspaceEditorSheet(const AppState::WorkspaceSheetRequest &request, QWidget *parent)
    : WindowSheet(tr("New Workspace"), parent)
    , m_request(request)
{
    setObjectName(QStringLiteral("workspaceEditorSheet"));
}

} // namespace wf
