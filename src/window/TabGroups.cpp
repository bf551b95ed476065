#include "window/TabGroups.h"
#include "window/TabGroupSegments.h"

#include "window/TabGroup.h"

#include <QtCore/QSet>

#include <algorithm>

namespace wf::TabGroups {

QList<int> groupedOrder(const GroupIDs &ids)
{
    QList<int> order;
    order.reserve(ids.size());
    QSet<QUuid> placed;
    for (int i = 0; i < ids.size(); ++i) {
        const std::optional<QUuid> &id = ids.at(i);
        if (!id) {
            order << i;
            continue;
        }
        if (placed.contains(*id))
            continue;
        placed.insert(*id);
        for (int j = i; j < ids.size(); ++j) {
            if (ids.at(j) == id)
                order << j;
        }
    }
    return order;
}

ClosedRange run(int around, const GroupIDs &ids, int notBefore)
{
    ClosedRange range{around, around};
    while (range.lower > notBefore && ids.at(range.lower - 1) == ids.at(around))
        --range.lower;
    while (range.upper < ids.size() - 1 && ids.at(range.upper + 1) == ids.at(around))
        ++range.upper;
    return range;
}

TagColor suggestedColor(const QList<TabGroup> &groups)
{
    using Color = TagColor;
    for (const Color color : {Color::blue, Color::green, Color::purple, Color::orange, Color::red, Color::yellow, Color::gray}) {
        if (std::ranges::none_of(groups, [color](const TabGroup &group) { return group.color == color; }))
            return color;
    }
    return Color::blue;
}

QList<Segment> segments(const QList<std::pair<QUuid, std::optional<QUuid>>> &tabs, const QList<TabGroup> &groups)
{
    QList<Segment> result;
    int i = 0;
    const int count = int(tabs.size());
    while (i < count) {
        const std::optional<QUuid> &groupID = tabs[i].second;
        const auto group = groupID
            ? std::find_if(groups.cbegin(), groups.cend(), [&](const TabGroup &g) { return g.id == *groupID; })
            : groups.cend();
        if (group == groups.cend()) {
            result.append(Segment{tabs[i].first, std::nullopt, i, i + 1});
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < count && tabs[j].second == groupID)
            ++j;
        result.append(Segment{*groupID, *group, i, j});
        i = j;
    }
    return result;
}

} // namespace wf::TabGroups
