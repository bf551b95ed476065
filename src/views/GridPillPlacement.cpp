#include "views/GridPillPlacement.h"

#include <algorithm>

namespace wf {

namespace {

constexpr double kMargin = 8;
constexpr double kGap = 6;

} // namespace

QRectF gridPillFrame(const QRectF &selection, const QRectF &bounds, const QSizeF &size)
{
    const double left = bounds.left() + kMargin;
    const double x = std::min(std::max(left, bounds.right() - size.width() - kMargin),
                              std::max(left, selection.center().x() - size.width() / 2));
    const double below = selection.bottom() + kGap;
    const double y = below + size.height() <= bounds.bottom() ? below : selection.top() - size.height() - kGap;
    return {x, y, size.width(), size.height()};
}

} // namespace wf
