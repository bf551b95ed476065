#include "window/widgets/PaneKnobs.h"

#include <QtGui/QMouseEvent>

#include <cmath>

namespace wf {

namespace {

QPointF inParent(const QWidget *widget, const QMouseEvent *event)
{
    return widget->mapToParent(event->position());
}

} // namespace

SplitDividerKnob::SplitDividerKnob(bool vertical, QWidget *parent)
    : QWidget(parent)
    , m_vertical(vertical)
{
    setObjectName(QStringLiteral("pane.dividerKnob"));
    setCursor(vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void SplitDividerKnob::mousePressEvent(QMouseEvent *event)
{
    m_didDrag = false;
    m_pressed = true;
    m_downPoint = event->scenePosition();
    event->accept();
}

void SplitDividerKnob::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        if (onHover)
            onHover(inParent(this, event));
        return;
    }
    const QPointF moved = event->scenePosition() - m_downPoint;
    if (std::abs(moved.x()) > dragThreshold || std::abs(moved.y()) > dragThreshold)
        m_didDrag = true;
    // The divider follows from the first movement, before the threshold decides about a click.
    if (parentWidget() && onDrag)
        onDrag(inParent(this, event));
}

void SplitDividerKnob::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_pressed)
        return;
    m_pressed = false;
    if (!m_didDrag && onToggle)
        onToggle();
}

void SplitDividerKnob::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (onHover)
        onHover(std::nullopt);
}

PaneCornerKnob::PaneCornerKnob(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pane.cornerKnob"));
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void PaneCornerKnob::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void PaneCornerKnob::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::NoButton) {
        if (onHover)
            onHover(inParent(this, event));
        return;
    }
    if (parentWidget() && onDrag)
        onDrag(inParent(this, event));
}

void PaneCornerKnob::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (onHover)
        onHover(std::nullopt);
}

} // namespace wf
