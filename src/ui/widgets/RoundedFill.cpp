#include "ui/widgets/RoundedFill.h"

#include <QtGui/QPainter>

namespace wf {

RoundedFill::RoundedFill(std::function<QColor()> color, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_color(std::move(color))
    , m_radius(radius)
{
}

void RoundedFill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color());
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

} // namespace wf
