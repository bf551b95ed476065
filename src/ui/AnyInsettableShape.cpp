#include "ui/AnyInsettableShape.h"

#include <algorithm>

namespace wf {

AnyInsettableShape AnyInsettableShape::capsule()
{
    return {};
}

AnyInsettableShape AnyInsettableShape::roundedRectangle(qreal radius)
{
    AnyInsettableShape shape;
    shape.m_radius = std::max<qreal>(0, radius);
    return shape;
}

AnyInsettableShape AnyInsettableShape::inset(qreal amount) const
{
    AnyInsettableShape shape = *this;
    shape.m_inset += amount;
    return shape;
}

qreal AnyInsettableShape::cornerRadius(const QRectF &rect) const
{
    const qreal half = std::min(rect.width(), rect.height()) / 2;
    return std::clamp<qreal>(m_radius.value_or(half), 0, std::max<qreal>(0, half));
}

QPainterPath AnyInsettableShape::path(const QRectF &rect) const
{
    const QRectF inner = rect.adjusted(m_inset, m_inset, -m_inset, -m_inset);
    QPainterPath path;
    if (inner.width() <= 0 || inner.height() <= 0)
        return path;
    const qreal radius = m_radius ? std::clamp<qreal>(*m_radius - m_inset, 0, std::min(inner.width(), inner.height()) / 2)
                                  : std::min(inner.width(), inner.height()) / 2;
    path.addRoundedRect(inner, radius, radius);
    return path;
}

} // namespace wf
