#pragma once

#include <QtCore/QLatin1StringView>

namespace wf {

/// Posted on the notification bus after an item's Finder tags were written, with the item's
/// file URL as the object. Panes, the compact info bar and the gallery's info panel observe it.
inline constexpr QLatin1StringView kFileTagsDidChange{"Wrenfold.fileTagsDidChange"};

/// Posted on the notification bus when a window's pane focus moved by a click or a command,
/// with the window's active pane (a BrowserState, as a QObject *) as the object. List and grid
/// views observe it.
inline constexpr QLatin1StringView kPaneFocused{"Wrenfold.paneFocused"};

} // namespace wf
