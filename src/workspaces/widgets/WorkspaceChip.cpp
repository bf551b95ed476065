#include "workspaces/widgets/WorkspaceChip.h"

namespace wf {

WorkspaceChip::WorkspaceChip(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("workspaceChip"));
    resize(0, 30);
}

} // namespace wf
