#pragma once

#include "sidebar/SidebarRowDrop.h"

#include <QtCore/QList>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

// Files and folders dropped into Favorites become pins at the drop position. A caller takes
// the candidates first; with any, it pins them and then places them. All on the shared pinned
// items; GUI thread.

/// The file URLs of a drop, each a link followed to its target (kept as it is on a network
/// mount), standardized, each once, none that is pinned already.
QList<QUrl> newPinCandidates(const QList<QUrl> &urls);

/// Pins the URLs so that they stand at the top of the pins in the given order.
void pinDroppedURLs(const QList<QUrl> &urls);

/// Moves the pinned URLs, in order, to where the drop landed: before `target` for its top
/// edge; for its bottom edge before `next` when that is a pin, else just after `target` when
/// `target` is a pin (before the pin that follows it, or to the end), else to the end. A URL
/// that is not pinned is skipped.
void placeDroppedPins(const QList<QUrl> &urls, SidebarRowDrop::Edge edge, const std::optional<QUrl> &next,
                      const QUrl &target);

} // namespace wf
