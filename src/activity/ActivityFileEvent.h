#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtGui/QColor>

#include <optional>

namespace wf {

class ActivityLog;

/// One thing the history says happened to a file, as the file's own views show it.
struct ActivityFileEvent {
    qint64 id = 0;    ///< the entry's id
    QDateTime date;
    QString symbol;   ///< a symbol name (platform::SymbolNames)
    QColor tint;
    QString title;    ///< "Locked", "Renamed", …
    std::optional<QString> who; ///< "You", a rule's or a device's name

    friend bool operator==(const ActivityFileEvent &, const ActivityFileEvent &) = default;
};

/// The newest events of the file at `url` (a local file URL), newest first, at most `limit`:
/// entries one of whose items ends at the file's canonical path; through a move, rename, trash
/// or put-back the walk goes on with that item's earlier path, and it stops at the entry that
/// made the file. Undone entries are skipped. GUI thread.
// TODO(stand-in): reads the newest entries the log keeps in memory (recent()), not the
// database, and titles are short words rather than the history's own sentences.
QList<ActivityFileEvent> activityFileEvents(const ActivityLog &log, const QUrl &url, int limit);
// ActivityLog::fileEvents() calls it for the shared log.

} // namespace wf
