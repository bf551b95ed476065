#pragma once

#include "model/RawValue.h"
#include "browser/PaneLayoutNode.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <array>

namespace wf {

/// The twelve preset arrangements of a window's panes, in their fixed order, which the rules
/// below walk. Pane i of a layout is always the window's i-th pane. Pure; any thread.
enum class PaneLayout { single, row2, stack2, row3, row4, grid2x2, grid3x2, grid2x3, main2, main3, main3Below, main4 };

/// The stored forms, the way sessions and workspaces keep a window's layout.
template<>
inline constexpr auto rawValueTable<PaneLayout> = std::to_array<RawValueEntry<PaneLayout>>({
    {PaneLayout::single, "single"},
    {PaneLayout::row2, "row.2"},
    {PaneLayout::stack2, "stack.2"},
    {PaneLayout::row3, "row.3"},
    {PaneLayout::row4, "row.4"},
    {PaneLayout::grid2x2, "grid.2x2"},
    {PaneLayout::grid3x2, "grid.3x2"},
    {PaneLayout::grid2x3, "grid.2x3"},
    {PaneLayout::main2, "main.2"},
    {PaneLayout::main3, "main.3"},
    {PaneLayout::main3Below, "main.3below"},
    {PaneLayout::main4, "main.4"},
});

namespace paneLayouts {

/// The smallest pane a split layout may show, used by fitting().
inline constexpr double paneMinimumWidth = 260;
inline constexpr double paneMinimumHeight = 180;

/// The name shown in menus, tooltips and the layout picker, translated.
QString title(PaneLayout layout);
/// A newly built split tree; its panes are numbered 0 to n-1 in reading order.
PaneLayoutNode tree(PaneLayout layout);
/// How many panes the layout shows (1 to 6): the panes of its tree.
int paneCount(PaneLayout layout);
/// Every layout with the same pane count as `layout` (itself included), in case order.
QList<PaneLayout> layoutsWithPaneCountOf(PaneLayout layout);
/// The next layout, in case order and wrapping round, among those with the same pane count;
/// the layout itself when it is alone in its count.
PaneLayout nextWithSamePaneCount(PaneLayout layout);
/// The default layout for a number of panes: 1 single, 2 row2, 3 row3, 4 grid2x2, 5 main4,
/// 6 or more grid3x2; below 1 single.
PaneLayout forPaneCount(int count);
/// The layout to show in a width × height area with dividers `divider` thick: `layout` when
/// its minimum size (panes of paneMinimumWidth × paneMinimumHeight) fits, both bounds
/// inclusive; else the first that fits of the other layouts with its pane count, then of those
/// with one pane fewer, and so on, each group in case order; single when nothing fits.
PaneLayout fitting(PaneLayout layout, double width, double height, double divider);

} // namespace paneLayouts
} // namespace wf
