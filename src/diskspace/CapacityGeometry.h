#pragma once

#include "diskspace/DiskSpaceService.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>

namespace wf {

/// The gap between two segments of the capacity bar.
inline constexpr qreal kCapacitySegmentGap = 1.5;

/// The bytes of all `segments`, those below 0 as 0, at most the largest qint64. Pure.
qint64 capacityTotal(const QList<DiskSpaceService::Segment> &segments);

/// The widths of the capacity bar's segments, in order, for a bar `width` wide: each its share
/// of the total (an empty or all-zero list divides by 1), at least 2 wide so that a small share
/// still shows, except Available, which may vanish, and never wider than the bar, whatever the
/// figures. The width is not reduced for the gaps or the minimums: what runs past the end is
/// clipped. Pure.
QList<qreal> capacitySegmentWidths(const QList<DiskSpaceService::Segment> &segments, qreal width);

/// Where a row of items goes when it wraps into lines, and the size it takes.
struct FlowArrangement {
    /// Each item's top-left corner, in order.
    QList<QPointF> positions;
    /// The widest line and the lines' height; zero by zero for no items.
    QSizeF size;
    friend bool operator==(const FlowArrangement &, const FlowArrangement &) = default;
};

/// Lays `sizes` out left to right, starting a new line when an item would run past `maxWidth`
/// (strictly), except at a line's start, where an item stays even when wider. Lines are
/// `lineSpacing` apart, items of one line `spacing` apart. Pass infinity for one line. Pure.
FlowArrangement arrange(const QList<QSizeF> &sizes, qreal maxWidth, qreal spacing, qreal lineSpacing);

} // namespace wf
