#pragma once

#include "window/TabGroup.h"

#include <QtCore/QList>
#include <QtCore/QUuid>

#include <optional>
#include <utility>

namespace wf::TabGroups {

/// One piece of the tab strip: a group's run of tabs, or a single ungrouped tab.
struct Segment {
    QUuid id;                      ///< the group's id, or the ungrouped tab's own id
    std::optional<TabGroup> group; ///< none for an ungrouped tab
    int begin = 0;                 ///< the positions covered, half open
    int end = 0;
    friend bool operator==(const Segment &, const Segment &) = default;
};

/// The strip's segments in order, from the tabs' (id, group id) pairs in strip order and the
/// store's groups: each run of one stored group's tabs is one segment, and every other tab
/// (no group, or an id no stored group has) stands alone. Pure.
QList<Segment> segments(const QList<std::pair<QUuid, std::optional<QUuid>>> &tabs, const QList<TabGroup> &groups);

} // namespace wf::TabGroups
