#pragma once

#include <QtCore/QList>
#include <QtCore/QUrl>

class QMimeData;

namespace wf {

/// Entries dragged out of an archive travel as their entry URLs under a private type, and
/// are written out only where they land. GUI thread.
// TODO(stand-in): the archive views' drag source (archives) sets dragInProgress and writes the
// type; only the reading side exists so far.
namespace ArchiveEntryPromise {

/// The private drag type: the entry URLs, one encoded URL a line.
inline constexpr char kMimeType[] = "application/x-wrenfold-archive-entry";

/// Whether a drag of archive entries out of this app is under way: one flag for the process,
/// read and written on any thread.
bool dragInProgress();
void setDragInProgress(bool inProgress);

/// The entry URLs a drag carries under the private type, in order; only URLs of the archive
/// scheme count.
QList<QUrl> entryURLs(const QMimeData &data);
/// Puts the entry URLs on `data` under the private type.
void writeEntryURLs(QMimeData &data, const QList<QUrl> &entries);

} // namespace ArchiveEntryPromise
} // namespace wf
