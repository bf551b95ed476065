#include "window/TabGroups.h"

#include <QtCore/QSet>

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

} // namespace wf::TabGroups
