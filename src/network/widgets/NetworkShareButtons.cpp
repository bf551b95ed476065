/*
 * Draws two round buttons for a share, faded at rest and at full strength while hovered or
 * focused. Colours are fetched at each paint, so a repaint is enough to follow the theme.
 */
#include "network/widgets/NetworkShareButtons.h"

#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtCore/QCoreApplication>

namespace wf {

NetworkEjectButton::NetworkEjectButton(double restingOpacity, QWidget *parent) : RoundButton(parent), m_restingOpacity(restingOpacity)
{
    setFixedSize(kSize, kSize);
    // Set explicitly so that the button does not inherit a cursor from the widget it lies on.
    setCursor(Qt::ArrowCursor);
    //: Network page: the button that unmounts a share
    const QString eject = QCoreApplication::translate("NetworkEjectButton", "Eject");
    setToolTip(eject);
    setAccessibleName(eject);
    followTheme(this);
}

void NetworkEjectButton::paintEvent(QPaintEvent *)
{
    const bool lit = isHovered() || hasFocus();
    QColor circle = lit ? ControlColors::accent() : ThemeService::controlHoverStyle();
    QColor glyph = lit ? ControlColors::onAccent() : ControlColors::secondary();
    if (!lit) {
        // Multiplying keeps any transparency the theme colour already has: an alpha of 0.8 at a
        // resting opacity of 0.5 gives 0.4.
        circle.setAlphaF(circle.alphaF() * m_restingOpacity);
        glyph.setAlphaF(glyph.alphaF() * m_restingOpacity);
    }
    paintSymbolOnCircle(QStringLiteral("eject.fill"), 9, glyph, circle);
}

NetworkShareMenuButton::NetworkShareMenuButton(int size, double restingOpacity, QWidget *parent)
    : RoundButton(parent), m_restingOpacity(restingOpacity)
{
    setFixedSize(size, size);
    //: Network page: the button that opens a share's menu
    const QString more = QCoreApplication::translate("NetworkShareMenuButton", "More");
    setToolTip(more);
    setAccessibleName(more);
    followTheme(this);
}

void NetworkShareMenuButton::setRestingOpacity(double opacity)
{
    m_restingOpacity = opacity;
    update();
}

double NetworkShareMenuButton::drawnOpacity() const
{
    // Focus counts like hovering, so a button with a resting opacity of 0 still appears when
    // reached by keyboard.
    return isHovered() || hasFocus() ? 1.0 : m_restingOpacity;
}

void NetworkShareMenuButton::paintEvent(QPaintEvent *)
{
    QColor glyph = ControlColors::secondary();
    glyph.setAlphaF(glyph.alphaF() * drawnOpacity());
    paintSymbolOnCircle(QStringLiteral("ellipsis"), 11, glyph, Qt::transparent);
}

} // namespace wf
