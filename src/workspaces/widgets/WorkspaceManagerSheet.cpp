#include "workspaces/widgets/WorkspaceManagerSheet.h"

namespace wf {

WorkspaceManagerSheet::WorkspaceManagerSheet(QWidget *parent)
    : WindowSheet(tr("Workspaces"), parent)
{
    setObjectName(QStringLiteral("workspaceManagerSheet"));
}

} // namespace wf
