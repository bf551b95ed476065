#pragma once

namespace wf {

class BrowserState;

/// The pane that has the focus in a window of two or more panes, shared by all windows and
/// held weakly; none otherwise. Only a window's pane focus writes it; the thumbnail view reads
/// it. GUI thread only.
BrowserState *focusedPaneBrowser();
void setFocusedPaneBrowser(BrowserState *pane);

} // namespace wf
