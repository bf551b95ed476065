#pragma once

namespace wf {

class ContentView;

/// How the keyboard moves between the parts of a browser window's content, as the desktop's
/// file managers move it.
///
/// Tab and Shift+Tab walk every focus stop (a visible, enabled widget that takes Tab focus)
/// with the parts in this order: the sidebar, the address bar, the rest of the title row (the
/// toolbar), then each pane in the window's pane order, its folder content before its
/// preview, and last whatever lies over the panes (status bar, island). Inside a part the
/// stops come in reading order (FocusOrder::walkOrder()); the walk wraps around. A file view that does not take
/// its pane's keyboard (a Miller column other than the active one) is no stop, and neither is
/// the address bar's capsule while its field is shown, nor anything in a part still moving out
/// (hidden for the window's state, only not yet out of sight).
///
/// F6 and Shift+F6 go from part to part among the panes and the sidebar only, each pane's
/// file view (else the rest of its content) and the sidebar's own stop; from elsewhere F6
/// goes to the focused pane. A pane given the keyboard this way becomes the focused pane.
/// GUI thread.
namespace WindowFocusCycle {

/// Tab (`forward`) or Shift+Tab from the focus widget of `content`'s window; false when the
/// content holds no stop, leaving the key to Qt.
bool moveTab(ContentView *content, bool forward);

/// F6 (`forward`) or Shift+F6; false when neither a pane nor the sidebar can take the keyboard.
bool moveBetweenPanes(ContentView *content, bool forward);

} // namespace WindowFocusCycle
} // namespace wf
