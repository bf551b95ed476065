#include "ui/widgets/SymbolGlyph.h"

#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>

namespace wf {

SymbolGlyph::SymbolGlyph(QString symbol, int points, std::function<QColor()> color, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_points(points)
    , m_color(std::move(color))
{
    setFixedSize(points, points);
}

void SymbolGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, symbolPixmap(m_symbol, m_points, m_color(), devicePixelRatioF()));
}

} // namespace wf
