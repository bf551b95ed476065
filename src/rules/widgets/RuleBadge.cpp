/*
 * Paints a rule's badge from three stored values: the rule's symbol, the missing flag and the
 * dimmed flag. Each setter stores its value and schedules a repaint. The fill and the symbol shown
 * are derived again at paint time, so the setters may be called in any order.
 */
#include "rules/widgets/RuleBadge.h"

#include "model/SystemColors.h"
#include "rules/FolderRule.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>

namespace wf {

RuleBadge::RuleBadge(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(28, 28);
    followTheme(this);
}

void RuleBadge::setRule(const FolderRule &rule)
{
    m_symbol = rule.symbol();
    update();
}

void RuleBadge::setMissing(bool missing)
{
    m_missing = missing;
    update();
}

void RuleBadge::setDimmed(bool dimmed)
{
    m_dimmed = dimmed;
    update();
}

// The missing flag wins over the rest. The other cases compare symbol names, so a name changed in
// FolderRule::symbol() has to change here too, or its badge falls back to the accent colour.
QColor RuleBadge::color() const
{
    const ColorScheme side = ControlColors::scheme();
    if (m_missing)
        return SystemColors::orange.in(side);
    if (m_symbol == u"trash.fill")
        return SystemColors::red.in(side);
    if (m_symbol == u"clock.fill")
        return SystemColors::gray.in(side);
    if (m_symbol == u"externaldrive.fill")
        return SystemColors::purple.in(side);
    return ControlColors::accent();
}

QString RuleBadge::symbolShown() const
{
    return m_missing ? QStringLiteral("exclamationmark.triangle.fill") : m_symbol;
}

void RuleBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(color(), m_dimmed ? 0.35 : 1));
    painter.drawRoundedRect(QRectF(rect()), 7, 7);
    const double ratio = devicePixelRatioF();
    const QPixmap symbol = symbolPixmap(symbolShown(), 12, Qt::white, ratio, true);
    // The pixmap is measured in device pixels: 24 px at ratio 2 is 12 wide, so it is drawn at x =
    // (28 - 12) / 2 = 8.
    const QSizeF size = QSizeF(symbol.size()) / ratio;
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), symbol);
}

} // namespace wf
