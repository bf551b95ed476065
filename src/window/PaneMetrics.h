#pragma once

#include "window/LayoutMode.h"

namespace wf {

/// How much chrome a pane's header and bars show, from most to least. Never stored.
enum class PaneChrome { full, medium, compact };

/// The mode and chrome one pane of a split window adapts to, from its own width.
struct PaneMetrics {
    LayoutMode mode = LayoutMode::regular;
    PaneChrome chrome = PaneChrome::full;

    /// The mode is rail below 480, floating below 680, else regular (a pane is never mini);
    /// the chrome is compact below 380, medium below 560, else full. The one place these steps live.
    static constexpr PaneMetrics forPaneWidth(double width)
    {
        const LayoutMode mode = width < 480 ? LayoutMode::rail : width < 680 ? LayoutMode::floating : LayoutMode::regular;
        const PaneChrome chrome = width < 380 ? PaneChrome::compact : width < 560 ? PaneChrome::medium : PaneChrome::full;
        return {mode, chrome};
    }

    bool operator==(const PaneMetrics &) const = default;
};

} // namespace wf
