#pragma once

#include <QtCore/QLatin1StringView>

namespace wf {

/// Posted on the notification bus when a window's pane focus moved by a click or a command,
/// with the window's active pane (a BrowserState, as a QObject *) as the object. List and grid
/// views observe it.
inline constexpr QLatin1StringView kPaneFocused{"Wrenfold.paneFocused"};

} // namespace wf
