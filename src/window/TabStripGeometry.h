#pragma once

#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QPainterPath>

#include <optional>

namespace wf {

/// How wide a tab pill is: as wide as its content, at least `min` and at most `max`, and
/// narrower than its content only when the strip offers less, never below `min`. Pure.
struct HuggingWidth {
    qreal min = 0;
    qreal max = 0;

    /// The width for content of `ideal` width (rounded up to a whole pixel), offered `offered`
    /// by the strip (none: as much as it likes).
    qreal width(qreal ideal, std::optional<qreal> offered = std::nullopt) const;
};

/// The cross on a pill's close button: a 4.5 px square's two diagonals, centred in the
/// rectangle whatever its size. Pure.
namespace CloseCross {
QPainterPath path(const QRectF &rect);
inline constexpr qreal kSide = 4.5;
} // namespace CloseCross

/// The active pill's outline, worked out apart from the widget. Pure.
namespace TabPillOutline {

/// One device pixel, in logical pixels, at device pixel ratio `scale`: max(1, ⌈s⌉) / s, and 1
/// for a ratio of 0 or below.
qreal width(qreal scale);

/// The gradient's stops, leading to trailing, around `accent`: the accent with a warmer, darker
/// stop before it (light side) or two cooler, paler ones after it (dark side). An invalid
/// accent gives [accent, accent].
QList<QColor> stops(const QColor &accent, bool dark);

} // namespace TabPillOutline
} // namespace wf
