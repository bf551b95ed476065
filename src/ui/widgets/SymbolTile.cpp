#include "ui/widgets/SymbolTile.h"

#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace wf {

SymbolTile::SymbolTile(const QString &symbol, double fraction, int side, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_fraction(fraction)
    , m_side(side)
{
    setFixedSize(side, side);
}

void SymbolTile::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

void SymbolTile::setSide(int side)
{
    m_side = side;
    setFixedSize(side, side);
    update();
}

void SymbolTile::setOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

void SymbolTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const QColor accent = ControlColors::accent();
    const double radius = 0.22 * m_side;
    QPainterPath square;
    square.addRoundedRect(QRectF(0, 0, m_side, m_side), radius, radius);
    painter.fillPath(square, ControlColors::withOpacity(accent, 0.12));
    const QPixmap symbol = symbolPixmap(m_symbol, int(m_fraction * m_side), accent, devicePixelRatioF());
    const QSizeF size = symbol.deviceIndependentSize();
    painter.drawPixmap(QPointF((m_side - size.width()) / 2, (m_side - size.height()) / 2), symbol);
}

} // namespace wf
