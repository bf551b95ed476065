#pragma once

#include <QtCore/QLatin1StringView>

namespace wf {

/// Whether a pane divider is being dragged right now: set while the mouse is down on a divider
/// of a PaneSplitView, its only writer. Views that redraw or relayout cheaply during a window's
/// live resize treat that time the same way. GUI thread only.
bool resizeInFlight();
void setResizeInFlight(bool inFlight);

/// Posted on the notification bus when a divider drag that set resizeInFlight() ends.
inline constexpr QLatin1StringView kResizeInFlightDidEnd{"Wrenfold.resizeInFlightDidEnd"};

} // namespace wf
