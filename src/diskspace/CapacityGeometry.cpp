#include "diskspace/CapacityGeometry.h"

#include <algorithm>

namespace wf {

QList<qreal> capacitySegmentWidths(const QList<DiskSpaceService::Segment> &segments, qreal width)
{
    using Kind = DiskSpaceService::Segment::Kind;
    qint64 total = 0;
    for (const DiskSpaceService::Segment &segment : segments)
        total += std::max<qint64>(segment.bytes, 0);
    const double divisor = double(std::max<qint64>(total, 1));
    QList<qreal> widths;
    widths.reserve(segments.size());
    for (const DiskSpaceService::Segment &segment : segments) {
        const qreal minimum = segment.kind == Kind::available ? 0.0 : 2.0;
        widths << std::max(minimum, width * double(std::max<qint64>(segment.bytes, 0)) / divisor);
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
