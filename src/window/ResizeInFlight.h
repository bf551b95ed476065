#pragma once

#include <QtCore/QLatin1StringView>

namespace wf {

/// Whether a pane divider is being dragged right now. Views that redraw or relayout cheaply
/// during a window's live resize treat that time the same way. GUI thread only.
// TODO(stand-in): nothing sets the flag or posts kResizeInFlightDidEnd until the split view's
// divider dragging exists.
bool resizeInFlight();
void setResizeInFlight(bool inFlight);

/// Posted on the notification bus when a divider drag that set resizeInFlight() ends.
inline constexpr QLatin1StringView kResizeInFlightDidEnd{"Wrenfold.resizeInFlightDidEnd"};

} // namespace wf
