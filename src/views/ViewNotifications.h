#pragma once

#include <QtCore/QLatin1StringView>

namespace wf {

/// Posted on the notification bus after an item's Finder tags were written, with the item's
/// file URL as the object. Panes, the compact info bar and the gallery's info panel observe it.
inline constexpr QLatin1StringView kFileTagsDidChange{"Wrenfold.fileTagsDidChange"};

} // namespace wf
