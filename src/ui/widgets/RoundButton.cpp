#include "ui/widgets/RoundButton.h"

#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>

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

void RoundButton::paintSymbolOnCircle(const QString &symbol, int points, const QColor &glyph, const QColor &circle)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (circle.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(circle);
        painter.drawEllipse(QRectF(rect()));
    }
    const QPixmap pixmap = symbolPixmap(symbol, points, glyph, devicePixelRatioF());
    const QSizeF size = pixmap.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), pixmap);
}

} // namespace wf
