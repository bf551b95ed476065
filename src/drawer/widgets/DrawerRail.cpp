#include "drawer/widgets/DrawerRail.h"

#include "platform/StandInCalls.h"
#include "platform/WindowSystem.h"

#include <QtGui/QWindow>

namespace wf {

DrawerRailPanel::DrawerRailPanel(DrawerService &service, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_service(service)
{
    setObjectName(QStringLiteral("drawer.rail"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    winId();
    platform::skipTaskbar(windowHandle());
    platform::showOnAllDesktops(windowHandle());
}

void DrawerRailHint::show(const QRect &, bool)
{
    platform::StandInCalls::record(QStringLiteral("DrawerRailHint::show()"));
    m_shown = true;
}

void DrawerRailHint::hide()
{
    platform::StandInCalls::record(QStringLiteral("DrawerRailHint::hide()"));
    m_shown = false;
}

} // namespace wf
