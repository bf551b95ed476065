#pragma once

#include <QtCore/QRectF>
#include <QtGui/QPainterPath>

#include <optional>

namespace wf {

/// A capsule or a rounded rectangle chosen at run time, which can be inset: one stroke
/// drawn inside the edge serves either. Insetting an inset shape adds the amounts. A value;
/// any thread.
class AnyInsettableShape
{
public:
    /// A capsule: its corner radius is half its shorter side.
    static AnyInsettableShape capsule();
    static AnyInsettableShape roundedRectangle(qreal radius);

    /// The shape in `rect`, inset by insetAmount(); a rounded rectangle's corners shrink with
    /// the inset so that the inner edge stays concentric with the outer one.
    QPainterPath path(const QRectF &rect) const;
    AnyInsettableShape inset(qreal amount) const;

    qreal insetAmount() const { return m_inset; }
    bool isCapsule() const { return !m_radius; }
    /// The corner radius of the uninset shape in `rect`.
    qreal cornerRadius(const QRectF &rect) const;

    friend bool operator==(const AnyInsettableShape &, const AnyInsettableShape &) = default;

private:
    std::optional<qreal> m_radius; ///< none for a capsule
    qreal m_inset = 0;
};

} // namespace wf
