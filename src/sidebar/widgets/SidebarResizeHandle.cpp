#include "sidebar/widgets/SidebarResizeHandle.h"

#include "app/AppState.h"
#include "platform/DefaultsStore.h"

#include <QtGui/QMouseEvent>

#include <algorithm>
#include <cmath>

namespace wf {

SidebarResizeHandle::SidebarResizeHandle(AppState *app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("sidebarResizeHandle"));
    setCursor(Qt::SplitHCursor);
    onEnded = [](double width) {
        platform::DefaultsStore::shared().setDouble(QStringLiteral("Wrenfold.settings.sidebar.width"), width);
    };
    onCollapse = [this] {
        // TODO(stand-in): the sidebar's 0.18 s hiding transition
        if (m_app)
            m_app->setSidebarVisible(false);
    };
}

std::pair<double, double> SidebarResizeHandle::range(double minimumWidth)
{
    // An inverted range would make the clamp undefined.
    return {std::min(minimumWidth, maximumWidth), maximumWidth};
}

void SidebarResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_app)
        return QWidget::mousePressEvent(event);
    m_dragStartX = event->globalPosition().x();
    m_startWidth = m_app->sidebarWidth();
    event->accept();
}

void SidebarResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragStartX || !m_app)
        return QWidget::mouseMoveEvent(event);
    const double proposed = m_startWidth + event->globalPosition().x() - *m_dragStartX;
    const auto [lower, upper] = range(m_app->minimumSidebarWidth);
    if (proposed < lower - collapseMargin) {
        m_app->setSidebarCollapsedByDrag(true);
        return;
    }
    m_app->setSidebarCollapsedByDrag(false);
    m_app->setSidebarWidth(std::round(std::clamp(proposed, lower, upper)));
    event->accept();
}

void SidebarResizeHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragStartX || !m_app)
        return QWidget::mouseReleaseEvent(event);
    m_dragStartX.reset();
    event->accept();
    if (m_app->sidebarCollapsedByDrag()) {
        m_app->setSidebarCollapsedByDrag(false);
        if (onCollapse)
            onCollapse();
        return;
    }
    if (onEnded)
        onEnded(m_app->sidebarWidth());
}

} // namespace wf
