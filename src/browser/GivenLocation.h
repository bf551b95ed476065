#pragma once

#include <QtCore/QUrl>

#include <optional>

namespace wf {

class BrowserState;

/// A location a saved workspace gave a pane. While the pane shows it, a folder gone from there
/// is shown as moved or deleted and never left for its nearest existing folder: the workspace
/// would save that folder in its place. The pane forgets it when it shows another location.
/// GUI thread.
void setGivenLocation(BrowserState *pane, const std::optional<QUrl> &url);
std::optional<QUrl> givenLocation(const BrowserState *pane);

} // namespace wf
