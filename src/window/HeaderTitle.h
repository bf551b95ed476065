#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// The title a pane header and a column's title strip show for a location, first match:
/// "Recents"; a tag's page, the tag's name (a colour tag in its canonical spelling); "Tags";
/// "Mail Attachments"; a cloud domain's root, the provider's name without the account; else
/// the location's own name (localizedName(): "Trash" for the home Trash). GUI thread.
QString headerTitle(const QUrl &url);

} // namespace wf
