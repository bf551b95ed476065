#include "window/PaneLayout.h"

namespace wf::paneLayouts {

namespace {

// Pane counts, in case order.
constexpr std::array<int, 12> kPaneCounts{1, 2, 2, 3, 4, 4, 6, 6, 3, 4, 4, 5};

} // namespace

int paneCount(PaneLayout layout)
{
    return kPaneCounts[size_t(layout)];
}

PaneLayout nextWithSamePaneCount(PaneLayout layout)
{
    const int count = paneCount(layout);
    const size_t start = size_t(layout);
    for (size_t step = 1; step < kPaneCounts.size(); ++step) {
        const size_t next = (start + step) % kPaneCounts.size();
        if (kPaneCounts[next] == count)
            return PaneLayout(next);
    }
    return layout;
}

PaneLayout forPaneCount(int count)
{
    switch (count) {
    case 2:
        return PaneLayout::row2;
    case 3:
        return PaneLayout::row3;
    case 4:
        return PaneLayout::grid2x2;
    case 5:
        return PaneLayout::main4;
    default:
        return count >= 6 ? PaneLayout::grid3x2 : PaneLayout::single;
    }
}

} // namespace wf::paneLayouts
