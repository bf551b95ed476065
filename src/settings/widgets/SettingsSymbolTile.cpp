#include "SettingsSymbolTile.h"

#include "SettingsStyle.h"

#include <QtGui/QPainter>

namespace wf {

SettingsSymbolTile::SettingsSymbolTile(QString symbol, int points, int side, Color color, Color fill, qreal radius,
                                       QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_points(points)
    , m_color(std::move(color))
    , m_fill(std::move(fill))
    , m_radius(radius)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingsSymbolTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_fill) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill());
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }
    SettingsStyle::drawSymbol(painter, QRectF(rect()), m_symbol, m_points, m_color());
}

} // namespace wf
