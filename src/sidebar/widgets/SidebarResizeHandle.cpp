#include "sidebar/widgets/SidebarResizeHandle.h"

#include "app/AppState.h"
#include "platform/DefaultsStore.h"
#include "ui/ThemeService.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace wf {

SidebarResizeHandle::SidebarResizeHandle(AppState *app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("sidebar.resize"));
    setAccessibleName(tr("Resize sidebar"));
    setCursor(Qt::SplitHCursor);
    onEnded = [](double width) {
        platform::DefaultsStore::shared().setDouble(QStringLiteral("Wrenfold.settings.sidebar.width"), width);
    };
    onCollapse = [this] {
        if (m_app)
            m_app->setSidebarVisible(false);
    };
}

std::pair<double, double> SidebarResizeHandle::range(double minimumWidth)
{
    // An inverted range would make the clamp undefined.
    return {std::min(minimumWidth, maximumWidth), maximumWidth};
}

double SidebarResizeHandle::clampedWidth(double proposed, double lower, double upper)
{
    const double lo = std::ceil(lower);
    const double hi = std::max(std::floor(upper), lo);
    return std::clamp(std::round(proposed), lo, hi);
}

void SidebarResizeHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(lineOffset, 0, 1, height()), ThemeService::separatorColor());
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
    m_app->setSidebarWidth(clampedWidth(proposed, lower, upper));
    event->accept();
}

void SidebarResizeHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragStartX || !m_app)
        return QWidget::mouseReleaseEvent(event);
    m_dragStartX.reset();
    event->accept();
    if (m_app->sidebarCollapsedByDrag()) {
        m_app->setSidebarWidth(m_startWidth);
        m_app->setSidebarCollapsedByDrag(false);
        if (onCollapse)
            onCollapse();
        return;
    }
    if (onEnded)
        onEnded(m_app->sidebarWidth());
}

} // namespace wf
