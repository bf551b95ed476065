#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// The title a pane header and a column's title strip show for a location.
// TODO(stand-in): the pane header's own titles (search results, server and device roots); until
// the header is built this is the location's title as tabs show it.
QString headerTitle(const QUrl &url);

} // namespace wf
