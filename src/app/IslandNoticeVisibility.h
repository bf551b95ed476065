#pragma once

#include "ui/IslandNoticeService.h"

namespace wf {

class AppState;

/// Whether `window` shows `notice`: never in a window of several panes when the notice has a
/// folder; else, while its pane lives, only in the window holding that pane (among its tabs
/// or its pane slots); else in every window.
bool isNoticeVisible(const IslandNoticeService::Notice &notice, const AppState *window, bool multiPane);

} // namespace wf
