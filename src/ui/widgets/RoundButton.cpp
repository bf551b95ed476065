#include "ui/widgets/RoundButton.h"

#include <algorithm>

namespace wf {

RoundButton::RoundButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
}

void RoundButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RoundButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool RoundButton::hitButton(const QPoint &pos) const
{
    const qreal radius = std::min(width(), height()) / 2.0;
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return d.x() * d.x() + d.y() * d.y() <= radius * radius;
}

} // namespace wf
