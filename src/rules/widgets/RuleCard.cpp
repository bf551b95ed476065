#include "rules/widgets/RuleCard.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QPainter>

namespace wf {

RuleCard::RuleCard(QWidget *parent)
    : QWidget(parent)
{
    followTheme(this);
}

void RuleCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = ControlColors::primary();
    painter.setPen(QPen(ControlColors::withOpacity(base, 0.08), 1));
    painter.setBrush(ControlColors::withOpacity(base, 0.045));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace wf
