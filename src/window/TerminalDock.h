#pragma once

namespace wf {

/// The embedded terminal panel of one pane: shown or not, and its height in points.
struct TerminalDock {
    bool isVisible = false;
    double height = 240;
    friend bool operator==(const TerminalDock &, const TerminalDock &) = default;
};

} // namespace wf
