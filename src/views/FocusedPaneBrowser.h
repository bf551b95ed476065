#pragma once

class QUrl;

namespace wf {

class BrowserState;

/// The pane that has the focus in a window of two or more panes, shared by all windows and
/// held weakly; none otherwise. Only a window's pane focus writes it; the thumbnail view reads
/// it. GUI thread only.
BrowserState *focusedPaneBrowser();
void setFocusedPaneBrowser(BrowserState *pane);

/// Whether an item lies in the folder the focused pane shows, or no focused pane is on record
/// (none yet, cleared, or gone): its thumbnail is wanted first. GUI thread only.
bool isInFocusedPaneFolder(const QUrl &item);

} // namespace wf
