#pragma once

namespace wf {

/// How much of the window's furniture is shown, from widest to narrowest window. Never stored.
enum class LayoutMode {
    regular,  ///< sidebar docked beside the panes, every row shown
    floating, ///< compact: the sidebar is a rail or floats over the panes when revealed
    rail,     ///< a narrower compact window, shown like floating
    mini,     ///< no sidebar, toolbar row or status bar: one mini title bar
};

namespace layoutModes {

/// The window's mode for its content width: below 560 mini, below 720 rail, below 1000
/// floating, else regular. The one place these steps live.
constexpr LayoutMode forContentWidth(double width)
{
    if (width < 560)
        return LayoutMode::mini;
    if (width < 720)
        return LayoutMode::rail;
    if (width < 1000)
        return LayoutMode::floating;
    return LayoutMode::regular;
}

} // namespace layoutModes
} // namespace wf
