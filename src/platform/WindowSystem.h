#pragma once

#include <optional>

class QRegion;
class QWindow;

namespace wf::platform {

// How Wrenfold's floating panels meet the window system. GUI thread.

/// Whether a compositing manager draws the app's windows, so that a translucent window shows
/// what lies behind it: on X11 when the `_NET_WM_CM_S<n>` selection of the display's screen n
/// has an owner, always on Wayland, never elsewhere (the offscreen platform included). Asks
/// the X server each time.
bool compositorRunning();

/// Leaves the window out of the taskbar and the pager, and so out of the window manager's
/// window cycling: on X11 it adds `_NET_WM_STATE_SKIP_TASKBAR` and `_NET_WM_STATE_SKIP_PAGER`
/// to the window's state, which Qt keeps when it maps the window. Call before the window is
/// first shown. Nothing elsewhere.
void skipTaskbar(QWindow *window);

/// Whether the app may place and size its own windows, put one at a screen edge and keep it
/// above the others: false on native Wayland, where only the compositor moves a window
/// (startSystemMove(), startSystemResize()); true elsewhere, X11 through XWayland included.
bool canPlaceWindows();

/// Answers canPlaceWindows() with `answer` instead of asking the platform; none asks again
/// (tests that stand in for a native Wayland session).
void setCanPlaceWindowsForTesting(std::optional<bool> answer);

/// Shows the window on every virtual desktop: on X11 `_NET_WM_STATE_STICKY` and
/// `_NET_WM_DESKTOP` 0xFFFFFFFF. Call before the window is first shown. Nothing elsewhere.
void showOnAllDesktops(QWindow *window);

/// Makes the window a dock on X11 (`_NET_WM_WINDOW_TYPE_DOCK`), which window managers keep
/// above normal windows, undecorated and out of focus cycling. Call after the window is made
/// and before it is first shown. Nothing elsewhere.
void setDockWindowType(QWindow *window);

/// Where clicks land on the window: only inside `region` (window coordinates); the rest lets
/// them through to what lies beneath. On X11 the shape extension's input shape; on Wayland the
/// window's mask, which Qt gives the compositor as the input region. An empty region takes no
/// clicks at all.
void setInputShape(QWindow *window, const QRegion &region);

/// Whether the keyboard focus is with a window the window manager manages other than `own`
/// (another program's window, or another of ours): on X11 the input focus, or a window it lies
/// in, is one of `_NET_CLIENT_LIST`. False when the focus went to no window at all (the window
/// manager's own, or none), which happens while a window manager passes the focus on. Asks the
/// X server; true elsewhere.
bool focusIsWithAnotherWindow(QWindow *own);

/// What of the window is drawn at all, on X11 without a compositor, where nothing can be
/// translucent: the shape extension's bounding shape; an empty region shows nothing. Nothing
/// elsewhere.
void setBoundingShape(QWindow *window, const QRegion &region);
/// Draws the whole window again.
void clearBoundingShape(QWindow *window);

} // namespace wf::platform
