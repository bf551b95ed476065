#include "diskspace/CapacityGeometry.h"

#include <algorithm>
#include <limits>

namespace wf {

qint64 capacityTotal(const QList<DiskSpaceService::Segment> &segments)
{
    // Figures come from a cache file too: the sum saturates rather than wrap.
    qint64 total = 0;
    for (const DiskSpaceService::Segment &segment : segments) {
        const qint64 bytes = std::max<qint64>(segment.bytes, 0);
        total = bytes > std::numeric_limits<qint64>::max() - total ? std::numeric_limits<qint64>::max() : total + bytes;
    }
    return total;
}

QList<qreal> capacitySegmentWidths(const QList<DiskSpaceService::Segment> &segments, qreal width)
{
    using Kind = DiskSpaceService::Segment::Kind;
    // In floating point throughout: no share of any figures can overflow, and each is at most
    // the whole bar.
    long double total = 0;
    for (const DiskSpaceService::Segment &segment : segments)
        total += (long double)std::max<qint64>(segment.bytes, 0);
    const long double divisor = std::max<long double>(total, 1);
    const qreal bar = std::max<qreal>(width, 0);
    QList<qreal> widths;
    widths.reserve(segments.size());
    for (const DiskSpaceService::Segment &segment : segments) {
        const qreal minimum = segment.kind == Kind::available ? 0.0 : 2.0;
        const qreal share = qreal((long double)bar * (long double)std::max<qint64>(segment.bytes, 0) / divisor);
        widths << std::clamp(share, minimum, std::max(minimum, bar));
    }
    return widths;
}

FlowArrangement arrange(const QList<QSizeF> &sizes, qreal maxWidth, qreal spacing, qreal lineSpacing)
{
    FlowArrangement result;
    qreal x = 0;
    qreal y = 0;
    qreal lineHeight = 0;
    qreal maxX = 0;
    for (const QSizeF &size : sizes) {
        if (x > 0 && x + size.width() > maxWidth) {
            y += lineHeight + lineSpacing;
            x = 0;
            lineHeight = 0;
        }
        result.positions << QPointF(x, y);
        x += size.width() + spacing;
        maxX = std::max(maxX, x - spacing);
        lineHeight = std::max(lineHeight, size.height());
    }
    result.size = QSizeF(maxX, y + lineHeight);
    return result;
}

} // namespace wf
