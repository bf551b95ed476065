#pragma once

#include "browser/PaneLayout.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace wf {

/// "1 tab" for a count of one, else "{n} tabs" (0 and negative counts too). GUI thread
/// (translated texts), like every text here.
QString workspaceTabCountText(qint64 count);
/// "1 folder" / "{n} folders".
QString workspaceFolderCountText(qint64 count);
/// "1 pane" / "{n} panes".
QString workspacePaneCountText(qint64 count);

/// "just now" under a minute and for a date after `now`; otherwise how long ago in words
/// ("2 hours ago", "yesterday", "3 weeks ago").
QString workspaceRelativeTimeText(const QDateTime &date, const QDateTime &now);

/// Phrases joined as a list is read: "A", "A and B", "A, B and C"; empty for none.
QString joinedList(const QStringList &phrases);

/// The one-line description of a layout the layout gallery shows ("Three panes in a row.").
QString workspaceLayoutDescription(PaneLayout layout);

} // namespace wf
