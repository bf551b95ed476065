#include "ui/widgets/ToneBadge.h"

#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr int kGlyph = 13;

} // namespace

ToneBadge::ToneBadge(const QString &symbol, std::function<QColor()> color, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_color(std::move(color))
{
    setFixedSize(kSize, kSize);
}

void ToneBadge::setSymbol(const QString &symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

void ToneBadge::setColor(std::function<QColor()> color)
{
    m_color = std::move(color);
    update();
}

void ToneBadge::paintEvent(QPaintEvent *)
{
    const QColor color = m_color();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(color, 0.18));
    painter.drawEllipse(QRectF(0, 0, kSize, kSize));
    painter.drawPixmap(QPointF((kSize - kGlyph) / 2.0, (kSize - kGlyph) / 2.0),
                       symbolPixmap(m_symbol, kGlyph, color, devicePixelRatioF()));
}

} // namespace wf
