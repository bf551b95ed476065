/*
 * Computes scroll origins for a pane's views and remembers one offset per folder. Both record()
 * and restoredOrigin() measure from the smallest origin that originRange() gives, so an offset
 * survives a change of insets. The offsets themselves live in the pane.
 */
#include "browser/ScrollMemory.h"

#include "browser/BrowserState.h"
#include "platform/Paths.h"

#include <algorithm>

namespace wf::ScrollMemory {

namespace {

/// `value` kept within [low, high]; a value that cannot be compared gives `low`.
double clamped(double value, double low, double high)
{
    // The comparisons are negated so that NaN, which fails each of them, ends up at `low`.
    if (!(value >= low))
        return low;
    if (!(value <= high))
        return high;
    return value;
}

/// `value`, but never below `low`; `low` when they cannot be compared.
double atLeast(double value, double low)
{
    return value >= low ? value : low;
}

} // namespace

OriginRange originRange(const ScrollGeometry &g)
{
    const QSizeF document = g.documentSize.value_or(QSizeF(0, 0));
    OriginRange range;
    // Insets let the origin go below zero. With a top inset of 50, a height of 600 and a document
    // of 1000, y runs from -50 to 400; a document of 300 would give -300, so the maximum is raised
    // to -50.
    range.minX = -g.insets.left();
    range.minY = -g.insets.top();
    range.maxX = atLeast(document.width() + g.insets.right() - g.boundsSize.width(), range.minX);
    range.maxY = atLeast(document.height() + g.insets.bottom() - g.boundsSize.height(), range.minY);
    return range;
}

std::optional<QPointF> reveal(const QRectF &rect, const ScrollGeometry &g)
{
    if (!g.documentSize)
        return std::nullopt;
    const double bx = g.origin.x();
    const double by = g.origin.y();
    const QMarginsF &in = g.insets;
    const double visibleTop = by + in.top();
    const double visibleBottom = visibleTop + std::max(0.0, g.boundsSize.height() - in.top() - in.bottom());
    const double visibleLeft = bx + in.left();
    const double visibleRight = visibleLeft + std::max(0.0, g.boundsSize.width() - in.left() - in.right());

    double y = by;
    const bool contained = rect.left() >= visibleLeft && rect.right() <= visibleRight && rect.top() >= visibleTop
                           && rect.bottom() <= visibleBottom;
    if (!contained) {
        // The top edge is tested first, so a rect overflowing both ends is aligned at its top. If
        // 100 to 700 is visible, a rect from 680 to 720 moves y by 20.
        if (visibleTop > rect.top())
            y = by - (visibleTop - rect.top());
        else if (rect.bottom() > visibleBottom)
            y = by + (rect.bottom() - visibleBottom);
        // For a short document `b` can lie below `a`, so the bounds are sorted before clamping.
        const double a = -in.top();
        const double b = g.documentSize->height() + in.bottom() - g.boundsSize.height();
        y = clamped(y, std::min(a, b), std::max(a, b));
    }
    if (y == by)
        return std::nullopt;
    return QPointF(bx, y);
}

void record(BrowserState &pane, const QUrl &folder, ViewMode mode, const ScrollGeometry &geometry)
{
    QHash<QUrl, Offset> &offsets = pane.scrollOffsets();
    // Reaching the limit drops all remembered folders at once, which bounds the table without
    // tracking age.
    if (offsets.size() >= kMaxFolders)
        offsets.clear();
    const OriginRange range = originRange(geometry);
    const QPointF fromTop(std::max(0.0, geometry.origin.x() - range.minX), std::max(0.0, geometry.origin.y() - range.minY));
    offsets.insert(platform::canonicalUrl(folder), Offset{fromTop, mode});
}

std::optional<QPointF> restoredOrigin(const BrowserState &pane, ViewMode mode, const ScrollGeometry &geometry)
{
    if (!geometry.documentSize)
        return std::nullopt;
    const OriginRange range = originRange(geometry);
    const auto it = pane.scrollOffsets().constFind(pane.currentURL());
    // An offset recorded in another view mode is ignored, and the view starts at the top left.
    if (it == pane.scrollOffsets().constEnd() || it->mode != mode)
        return QPointF(range.minX, range.minY);
    // Clamping covers a document that has shrunk since. An offset of 200 under a top inset of 30
    // gives y = 170, if the range reaches that far.
    return QPointF(clamped(range.minX + it->fromTop.x(), range.minX, range.maxX),
                   clamped(range.minY + it->fromTop.y(), range.minY, range.maxY));
}

} // namespace wf::ScrollMemory
