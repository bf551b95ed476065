#include "sidebar/widgets/SidebarRailView.h"

namespace wf {

SidebarRailView::SidebarRailView(QWidget *parent)
    : SurfaceBackground(Kind::sidebar, parent)
{
    setObjectName(QStringLiteral("sidebarRailView"));
}

} // namespace wf
