/*
 * Paints a card's background from two independent flags. Each setter repaints only on a real
 * change, and paintEvent() picks one look from the flags, with the colours read from the current
 * theme at each paint.
 */
#include "rules/widgets/RuleCard.h"

#include "model/SystemColors.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QPainter>

namespace wf {

RuleCard::RuleCard(QWidget *parent)
    : QWidget(parent)
{
    followTheme(this);
}

void RuleCard::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void RuleCard::setWarning(bool warning)
{
    if (m_warning == warning)
        return;
    m_warning = warning;
    update();
}

void RuleCard::paintEvent(QPaintEvent *)
{
    struct Look {
        QColor color;
        double fill;
        double border;
    };
    const Look look = m_warning       ? Look{SystemColors::orange.in(ControlColors::scheme()), 0.12, 0.35}
                      : m_highlighted ? Look{ControlColors::accent(), 0.08, 0.55}
                                      : Look{ControlColors::primary(), 0.045, 0.08};
    // Tests the highlight flag and not the chosen look, so a card with both flags keeps the
    // thicker line in the warning colour.
    const double line = m_highlighted ? 1.5 : 1;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ControlColors::withOpacity(look.color, look.border), line));
    painter.setBrush(ControlColors::withOpacity(look.color, look.fill));
    // Stroked inside the edge, as the card's size is the content's.
    const double inset = line / 2;
    // A pen is centred on its path: a 1.5 px line reaches 0.75 px to either side, so without the
    // inset its outer half would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 12, 12);
}

} // namespace wf
