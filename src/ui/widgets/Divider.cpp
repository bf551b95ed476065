#include "ui/widgets/Divider.h"

#include "ui/widgets/ControlAccessibility.h"

#include "ui/ThemeService.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QPainter>

namespace wf {

Divider::Divider(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
    , m_orientation(orientation)
{
    installControlAccessibility();
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    followTheme(this);
}

void Divider::setOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.fillRect(rect(), ThemeService::separatorColor());
}

} // namespace wf
