#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// What a screen reader calls the listing of a pane at `location` (the grid, the list's table):
/// a page's title, else the folder's name, "/" for the root. Pure.
QString listingName(const QUrl &location);

} // namespace wf
