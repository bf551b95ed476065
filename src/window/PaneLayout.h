#pragma once

#include "model/RawValue.h"

#include <array>

namespace wf {

/// The twelve preset arrangements of a window's panes, in their fixed order. Pure; any thread.
// TODO(stand-in): the layout tree, titles, minimum sizes, fitting and pane frames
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

/// How many panes the layout shows (1 to 6).
int paneCount(PaneLayout layout);
/// The next layout, in case order and wrapping round, among those with the same pane count;
/// the layout itself when it is alone in its count.
PaneLayout nextWithSamePaneCount(PaneLayout layout);
/// The default layout for a number of panes: 1 single, 2 row2, 3 row3, 4 grid2x2, 5 main4,
/// 6 or more grid3x2; below 1 single.
PaneLayout forPaneCount(int count);

} // namespace paneLayouts
} // namespace wf
