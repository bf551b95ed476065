#pragma once

#include "inspect/QuickLookCoordinator.h"

namespace wf {

class BrowserState;

/// A pane as Quick Look follows it: its selected items in display order, and its selection
/// changes. GUI thread.
QuickLookCoordinator::FollowedPane quickLookFollowedPane(BrowserState *state);

/// Routes the panes' Quick Look (InspectorBridge) to the coordinator, following the pane that
/// asked. Called once at start (AppMain), and by tests.
void installQuickLookBridge();

} // namespace wf
