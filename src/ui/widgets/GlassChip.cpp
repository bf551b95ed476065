#include "ui/widgets/GlassChip.h"

#include "ui/AnyInsettableShape.h"
#include "ui/ControlColors.h"

#include <QtGui/QPainter>

#include <algorithm>

namespace wf {

QColor GlassChip::fillColor(ColorScheme scheme) const
{
    if (color)
        return ControlColors::withOpacity(*color, std::min(tint * 2.2, 1.0));
    return ControlColors::withOpacity(ControlColors::primary(scheme), scheme == ColorScheme::light ? tint * 0.5 : tint);
}

QColor GlassChip::borderColor(ColorScheme scheme)
{
    return ControlColors::withOpacity(ControlColors::primary(scheme), scheme == ColorScheme::light ? 0.18 : 0.08);
}

void GlassChip::paint(QPainter &painter, const QRectF &rect) const
{
    paint(painter, rect, ControlColors::scheme());
}

void GlassChip::paint(QPainter &painter, const QRectF &rect, ColorScheme scheme) const
{
    // States that must look bare (a disabled icon button, a prominent pill) pass 0.
    if (tint == 0)
        return;
    const AnyInsettableShape shape = radius ? AnyInsettableShape::roundedRectangle(*radius) : AnyInsettableShape::capsule();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor(scheme));
    painter.drawPath(shape.path(rect));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(borderColor(scheme), 1));
    painter.drawPath(shape.inset(0.5).path(rect));
    painter.restore();
}

} // namespace wf
