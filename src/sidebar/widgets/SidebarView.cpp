#include "sidebar/widgets/SidebarView.h"

namespace wf {

SidebarView::SidebarView(QWidget *parent)
    : SurfaceBackground(Kind::sidebar, parent)
{
    setObjectName(QStringLiteral("sidebarView"));
}

} // namespace wf
