#include "ui/widgets/ResizeDragStrip.h"

#include <QtGui/QMouseEvent>

namespace wf {

ResizeDragStrip::ResizeDragStrip(Axis axis, ChangedFunction onChanged, EndedFunction onEnded, QWidget *parent)
    : QWidget(parent)
    , m_axis(axis)
    , m_onChanged(std::move(onChanged))
    , m_onEnded(std::move(onEnded))
{
    setCursor(axis == Axis::vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor);
}

void ResizeDragStrip::setAxis(Axis axis)
{
    if (axis == m_axis)
        return;
    m_axis = axis;
    setCursor(axis == Axis::vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor);
}

qreal ResizeDragStrip::position(Axis axis, const QPointF &global)
{
    // Screen y grows downwards here, so a drag down already gives a growing position.
    return axis == Axis::horizontal ? global.x() : global.y();
}

void ResizeDragStrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_start = position(m_axis, event->globalPosition());
}

void ResizeDragStrip::mouseMoveEvent(QMouseEvent *event)
{
    if (m_start && m_onChanged)
        m_onChanged(position(m_axis, event->globalPosition()) - *m_start);
}

void ResizeDragStrip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_start)
        return;
    m_start.reset();
    if (m_onEnded)
        m_onEnded();
}

} // namespace wf
