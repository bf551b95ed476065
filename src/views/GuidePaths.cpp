#include "GuidePaths.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace wf {

namespace {

std::atomic<int> g_builds{0};

using Guide = NameCellGuide;

struct Builder {
    double m = 0;    ///< the row's middle, rounded
    double top = 0;
    double bottom = 0;
    double litWidth = 1;
    QPainterPath normal;
    QPainterPath lit;

    double width(bool isLit) const { return isLit ? litWidth : 1.0; }
    QPainterPath &path(bool isLit) { return isLit ? lit : normal; }

    void bar(bool isLit, double x, double from, double to)
    {
        if (to > from)
            path(isLit).addRect(QRectF(x, from, width(isLit), to - from));
    }

    /// An elbow at column x, whose vertical part starts at y0, turning into a stub to `tip`.
    void elbow(bool isLit, double x, double y0, double radius, double tip)
    {
        const double lw = width(isLit);
        const double big = std::max(lw, radius - lw / 2);
        const QPointF corner(x + lw / 2 + big, m + lw - radius);
        if (y0 < corner.y())
            path(isLit).addRect(QRectF(x, y0, lw, corner.y() - y0));
        path(isLit).addPolygon(GuidePaths::elbowPolygon(corner, big, lw));
        path(isLit).closeSubpath();
        if (tip > corner.x())
            path(isLit).addRect(QRectF(corner.x(), m, tip - corner.x(), lw));
    }
};

} // namespace

int GuidePaths::buildCount()
{
    return g_builds.load(std::memory_order_relaxed);
}

QPolygonF GuidePaths::elbowPolygon(QPointF corner, double radius, double lineWidth)
{
    QPolygonF points;
    points.reserve(50);
    const auto at = [&](double r, int k) {
        const double angle = std::numbers::pi - k * (std::numbers::pi / 2) / 24;
        return QPointF(corner.x() + r * std::cos(angle), corner.y() + r * std::sin(angle));
    };
    for (int k = 0; k <= 24; ++k)
        points << at(radius + lineWidth / 2, k);
    for (int k = 24; k >= 0; --k)
        points << at(radius - lineWidth / 2, k);
    double twiceArea = 0;
    for (qsizetype i = 0; i + 1 < points.size(); ++i)
        twiceArea += points[i].x() * points[i + 1].y() - points[i + 1].x() * points[i].y();
    if (twiceArea < 0)
        std::reverse(points.begin(), points.end());
    return points;
}

GuidePaths GuidePaths::build(const NameCellOutline &outline, double h, double top, double bottom,
                             double devicePixelRatio)
{
    g_builds.fetch_add(1, std::memory_order_relaxed);
    Builder b;
    b.m = std::round(h * 0.5);
    b.top = top;
    b.bottom = bottom;
    b.litWidth = devicePixelRatio >= 2 ? 1.5 : 1.0;
    // Pieces overlap where a line meets its elbow; all wind the same way, so they add up.
    b.normal.setFillRule(Qt::WindingFill);
    b.lit.setFillRule(Qt::WindingFill);
    if (outline.guides.isEmpty())
        return {};

    const double tip = 16.0 * outline.depth + 4 + 13 + (outline.isExpanded ? 1 : 0);
    for (qsizetype level = 0; level < outline.guides.size(); ++level) {
        const Guide &guide = outline.guides[level];
        const double x = 16.0 * double(level) + 11;
        const double radius = std::min(tip - x, 6.0);
        const double split = b.m + b.width(guide.litStub) - radius;
        switch (guide.shape) {
        case Guide::Shape::none: break;
        case Guide::Shape::through:
            if (guide.litAbove == guide.litBelow) {
                b.bar(guide.litAbove, x, top, bottom);
            } else {
                b.bar(guide.litAbove, x, top, b.m);
                b.bar(guide.litBelow, x, b.m, bottom);
            }
            break;
        case Guide::Shape::branch:
            if (guide.litAbove == guide.litBelow) {
                b.bar(guide.litAbove, x, top, bottom);
            } else {
                b.bar(guide.litAbove, x, top, split);
                b.bar(guide.litBelow, x, split, bottom);
            }
            b.elbow(guide.litStub, x, split, radius, tip);
            break;
        case Guide::Shape::last:
            if (guide.litAbove != guide.litStub) {
                b.bar(guide.litAbove, x, top, split);
                b.elbow(guide.litStub, x, split, radius, tip);
            } else {
                b.elbow(guide.litStub, x, top, radius, tip);
            }
            break;
        }
    }
    return {std::move(b.normal), std::move(b.lit)};
}

} // namespace wf
