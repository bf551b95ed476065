#pragma once

#include <optional>

class QWindow;

namespace wf::platform {

// How Wrenfold's floating panels meet the window system. GUI thread.

/// Whether a compositing manager draws the app's windows, so that a translucent window shows
/// what lies behind it: on X11 when the `_NET_WM_CM_S0` selection has an owner, always on
/// Wayland, never elsewhere (the offscreen platform included). Asks the X server each time.
bool compositorRunning();

/// Leaves the window out of the taskbar and the pager, and so out of the window manager's
/// window cycling: on X11 it adds `_NET_WM_STATE_SKIP_TASKBAR` and `_NET_WM_STATE_SKIP_PAGER`
/// to the window's state, which Qt keeps when it maps the window. Call before the window is
/// first shown. Nothing elsewhere.
void skipTaskbar(QWindow *window);

/// Whether the app may put its own windows where it wants them (a panel at a screen edge, kept
/// above the others): false on native Wayland, whose compositor places every window, true
/// elsewhere (XWayland and the offscreen platform included).
bool canPlaceWindows();

/// Answers canPlaceWindows() with `answer` instead of asking the platform; none asks again
/// (tests that stand in for a native Wayland session).
void setCanPlaceWindowsForTesting(std::optional<bool> answer);

} // namespace wf::platform
