#include "ui/widgets/SymbolButton.h"

#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>

namespace wf {

SymbolButton::SymbolButton(const QString &symbol, int glyph, int frame, QWidget *parent, std::function<QColor()> color)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_glyph(glyph)
    , m_color(color ? std::move(color) : [] { return ControlColors::secondary(); })
{
    setFixedSize(frame, frame);
    setCursor(Qt::ArrowCursor);
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(0.35);
    const QPointF at((width() - m_glyph) / 2.0, (height() - m_glyph) / 2.0);
    painter.drawPixmap(at, symbolPixmap(m_symbol, m_glyph, m_color(), devicePixelRatioF()));
}

} // namespace wf
