#pragma once

#include "window/TabGroups.h"

#include <QtCore/QList>
#include <QtCore/QUuid>

namespace wf {

/// A tab pill dragged sideways within the run of tabs it may move in: where it stands and
/// where the others slide. Pure.
namespace TabReorder {

/// A pill's resting horizontal extent when the drag began, in window coordinates.
struct Span {
    qreal minX = 0;
    qreal width = 0;
    friend bool operator==(const Span &, const Span &) = default;
};

/// The drag in progress. `range` holds `source` and at least one other index, and both of its
/// ends index into `spans` (one per tab; (0, 0) outside the range).
struct Drag {
    QUuid id;
    int source = 0;
    TabGroups::ClosedRange range;
    QList<Span> spans;
    qreal gap = 6;
    qreal dx = 0; ///< the pointer's horizontal move since the drag began

    friend bool operator==(const Drag &, const Drag &) = default;

    /// dx kept within the range: the dragged pill stops with its edge on the outer pills' edges.
    qreal clampedDX() const;
    /// The index the tab would move to now: past a neighbour only when its leading or trailing
    /// edge passes that neighbour's midpoint strictly.
    int destination() const;
    /// How far the pill at `index` is shifted: the dragged pill by clampedDX(), the pills it
    /// passed by the dragged pill's width plus the gap, towards its old place; others by 0.
    qreal offset(int index) const;
};

} // namespace TabReorder

/// How a pill's drag moves, from its translation (w, h) since the press. Pure.
namespace TabPillDrag {

inline constexpr qreal kStartDistance = 6;
inline constexpr qreal kDeadZone = 24;
inline constexpr qreal kTearOffThreshold = 60;
inline constexpr qreal kUpwardFactor = 0.6;

/// Vertical (lifted out of the strip) when |h| > 24 and (|h| > 2|w|, or h > threshold, or
/// h < −0.6 × threshold); horizontal otherwise.
bool isVertical(qreal w, qreal h, qreal threshold = kTearOffThreshold);
/// Whether a release at vertical translation h tears the tab off: strictly beyond threshold
/// downwards or 0.6 × threshold upwards.
bool tearsOff(qreal h, qreal threshold = kTearOffThreshold);

} // namespace TabPillDrag

/// The tab strip's arithmetic. Pure.
namespace TabStripLayout {

inline constexpr qreal kPinnedMinWidth = 140;
inline constexpr qreal kMinWidth = 116;
inline constexpr qreal kSpacing = 6;
inline constexpr qreal kNewTabWidth = 28;
inline constexpr qreal kGroupChipCost = 76;

/// What the inline test reads of a tab.
struct TabInfo {
    bool pinned = false;
    std::optional<QUuid> groupID;
};

/// Whether every visible pill fits side by side at its minimum width in a bar `width` wide:
/// 140 per pinned and 116 per other visible tab, 6 between them, 6 + 28 for the New Tab
/// button and 76 per group in use (collapsed ones included), against width − 20 − the
/// sidebar's layout width − 8 − the chip's width. A width that is not finite always fits.
bool fitsInline(qreal width, const QList<TabInfo> &tabs, const QList<TabGroup> &groups,
                qreal sidebarLayoutWidth, qreal chipWidth);

/// Whether a separator follows the tab at `index`: it has a next tab of the same group (or
/// both ungrouped) and neither is the active one.
bool showsSeparator(int index, const TabGroups::GroupIDs &ids, int activeIndex);

/// The anchor the scroll arrows step from, after a step of `step` (−3 or +3) from `anchor`
/// over `count` tabs.
int steppedAnchor(int anchor, int step, int count);

} // namespace TabStripLayout
} // namespace wf
