#include "window/TabReorder.h"

#include "window/TabGroup.h"

#include <QtCore/QSet>

#include <algorithm>
#include <cmath>

namespace wf {

namespace TabReorder {

qreal Drag::clampedDX() const
{
    const Span &from = spans.at(source);
    const Span &first = spans.at(range.lower);
    const Span &last = spans.at(range.upper);
    const qreal low = first.minX - from.minX;
    const qreal high = (last.minX + last.width) - (from.minX + from.width);
    return std::min(std::max(dx, low), high);
}

int Drag::destination() const
{
    const auto midX = [&](int k) { return spans.at(k).minX + spans.at(k).width * 0.5; };
    const qreal left = spans.at(source).minX + clampedDX();
    const qreal right = left + spans.at(source).width;
    int t = source;
    while (t < range.upper && right > midX(t + 1))
        ++t;
    while (t > range.lower && left < midX(t - 1))
        --t;
    return t;
}

qreal Drag::offset(int index) const
{
    if (index == source)
        return clampedDX();
    const int to = destination();
    const qreal shift = gap + spans.at(source).width;
    if (source < index && index <= to)
        return -shift;
    if (to <= index && index < source)
        return shift;
    return 0;
}

} // namespace TabReorder

namespace TabPillDrag {

bool isVertical(qreal w, qreal h, qreal threshold)
{
    return std::abs(h) > kDeadZone
        && (std::abs(h) > 2 * std::abs(w) || h > threshold || h < -kUpwardFactor * threshold);
}

bool tearsOff(qreal h, qreal threshold)
{
    return h > threshold || h < -kUpwardFactor * threshold;
}

} // namespace TabPillDrag

namespace TabStripLayout {

bool fitsInline(qreal width, const QList<TabInfo> &tabs, const QList<TabGroup> &groups,
                qreal sidebarLayoutWidth, qreal chipWidth)
{
    if (!std::isfinite(width))
        return true;
    QSet<QUuid> collapsed;
    for (const TabGroup &group : groups) {
        if (group.isCollapsed)
            collapsed.insert(group.id);
    }
    QSet<QUuid> used;
    qreal needed = 0;
    int visible = 0;
    for (const TabInfo &tab : tabs) {
        if (tab.groupID)
            used.insert(*tab.groupID);
        if (tab.groupID && collapsed.contains(*tab.groupID))
            continue;
        needed += tab.pinned ? kPinnedMinWidth : kMinWidth;
        ++visible;
    }
    needed += kSpacing * std::max(0, visible - 1) + kSpacing + kNewTabWidth + kGroupChipCost * qreal(used.size());
    const qreal available = std::max<qreal>(0, width - 20 - sidebarLayoutWidth - 8 - chipWidth);
    return available >= needed;
}

bool showsSeparator(int index, const TabGroups::GroupIDs &ids, int activeIndex)
{
    if (index < 0 || index + 1 >= ids.size())
        return false;
    return ids.at(index) == ids.at(index + 1) && index != activeIndex && index + 1 != activeIndex;
}

int steppedAnchor(int anchor, int step, int count)
{
    if (count <= 0)
        return 0;
    return std::clamp(anchor + step, 0, count - 1);
}

} // namespace TabStripLayout
} // namespace wf
