#include "sidebar/widgets/SidebarView.h"

#include "ui/ThemeService.h"

#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr qreal kSeparatorWidth = 0.5;
constexpr qreal kSeparatorOpacity = 0.5;

} // namespace

SidebarView::SidebarView(Dock dock, QWidget *parent)
    : SurfaceBackground(dock == Dock::floating ? Kind::floating : Kind::sidebar, parent)
    , m_dock(dock)
{
    setObjectName(dock == Dock::floating ? QStringLiteral("floatingSidebar") : QStringLiteral("sidebarView"));
}

void SidebarView::paintEvent(QPaintEvent *event)
{
    SurfaceBackground::paintEvent(event);
    if (m_dock != Dock::floating)
        return;
    // Over the panes the sidebar needs an edge of its own besides its shadow.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor line = ThemeService::separatorColor();
    line.setAlphaF(line.alphaF() * kSeparatorOpacity);
    painter.fillRect(QRectF(width() - kSeparatorWidth, 0, kSeparatorWidth, height()), line);
}

} // namespace wf
