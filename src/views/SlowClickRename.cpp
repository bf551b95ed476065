#include "views/SlowClickRename.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace wf {

bool SlowClickRename::hitsName(const QRectF &field, double textAdvance, QPointF point)
{
    if (field.isEmpty())
        return false;
    const double width = std::min(std::ceil(textAdvance) + kNameSlack, field.width());
    return point.x() >= field.left() && point.x() < field.left() + width && point.y() >= field.top()
           && point.y() < field.top() + field.height();
}

bool SlowClickRename::noteClick(const QUrl &url, bool wasSelected, bool onName, double time)
{
    const std::optional<Click> previous = std::exchange(last, Click{url, time});
    if (!wasSelected || !onName || !previous || previous->url != url)
        return false;
    const double interval = time - previous->time;
    // Compared with a little slack, so that the bounds hold whatever rounding the clock's
    // nanoseconds met on their way to seconds.
    constexpr double kEpsilon = 1e-9;
    return interval >= kMinimumInterval - kEpsilon && interval <= kMaximumInterval + kEpsilon;
}

} // namespace wf
