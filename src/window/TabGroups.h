#pragma once

#include "model/TagColor.h"

#include <QtCore/QList>
#include <QtCore/QUuid>

#include <optional>

namespace wf {

struct TabGroup;

/// The order rules of grouped tabs, on the tabs' group ids in tab order. Pure.
namespace TabGroups {

using GroupIDs = QList<std::optional<QUuid>>;

/// A closed range of tab positions.
struct ClosedRange {
    int lower = 0;
    int upper = 0;
    friend bool operator==(const ClosedRange &, const ClosedRange &) = default;
};

/// The positions in the order the tabs must stand in so that each group's tabs are adjacent:
/// ungrouped tabs keep their places, and a group's tabs gather, in their order, at the place
/// of its first tab. A permutation of 0..n-1.
QList<int> groupedOrder(const GroupIDs &ids);

/// The run of positions around `around` whose group id equals its id (two absent ids are
/// equal), reaching no lower than `notBefore`.
ClosedRange run(int around, const GroupIDs &ids, int notBefore);

/// The colour offered for a new group: the first of blue, green, purple, orange, red, yellow
/// and gray that no group uses; blue when every one is used.
TagColor suggestedColor(const QList<TabGroup> &groups);

} // namespace TabGroups

} // namespace wf
