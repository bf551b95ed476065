#include "ui/widgets/CapsuleIconButton.h"

#include "ui/ControlColors.h"
#include "ui/widgets/GlassChip.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr int kGlyph = 13;

} // namespace

CapsuleIconButton::CapsuleIconButton(const QString &symbol, QWidget *parent)
    : RoundButton(parent)
    , m_symbol(symbol)
{
    setFixedSize(kSize, kSize);
    prepareSymbol(symbol, kGlyph, devicePixelRatioF());
}

void CapsuleIconButton::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    prepareSymbol(symbol, kGlyph, devicePixelRatioF());
    update();
}

void CapsuleIconButton::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

void CapsuleIconButton::setTone(Tone tone)
{
    if (m_tone == tone)
        return;
    m_tone = tone;
    update();
}

QColor CapsuleIconButton::glyphColor() const
{
    if (!isEnabled())
        return ControlColors::withOpacity(ControlColors::secondary(), 0.45);
    if (m_active || m_tone == Tone::accent)
        return ControlColors::systemAccent(); // the accent under every theme
    return m_tone == Tone::secondary ? ControlColors::secondary() : ControlColors::primary();
}

double CapsuleIconButton::chipTint() const
{
    if (!isEnabled())
        return 0;
    if (m_active)
        return 0.16;
    return isHovered() ? 0.14 : 0.10;
}




void CapsuleIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    GlassChip{.tint = chipTint()}.paint(painter, rect());
    const QPixmap pixmap = symbolPixmap(m_symbol, kGlyph, glyphColor(), devicePixelRatioF());
    painter.drawPixmap(QPointF((kSize - kGlyph) / 2.0, (kSize - kGlyph) / 2.0), pixmap);
}

} // namespace wf
