#include "ui/widgets/HairlineBox.h"

#include "ui/ControlColors.h"
#include "ui/ThemeService.h"

#include <QtGui/QPainter>

namespace wf {

HairlineBox::HairlineBox(std::function<QColor()> fill, QWidget *parent)
    : QWidget(parent), m_fill(std::move(fill))
{
}

void HairlineBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The edge is drawn inside the box.
    const QRectF area = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    painter.setPen(QPen(ControlColors::withOpacity(ThemeService::separatorColor(), 0.6), 0.5));
    painter.setBrush(m_fill());
    painter.drawRoundedRect(area, kRadius, kRadius);
}

} // namespace wf
