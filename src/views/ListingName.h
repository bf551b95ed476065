#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// What a screen reader calls the listing of a pane at `location` (the grid, the list's table):
/// a page's title, a mounted share's folder by its share, else the folder's name, "/" for the
/// root. Reads the mount table only.
QString listingName(const QUrl &location);

} // namespace wf
