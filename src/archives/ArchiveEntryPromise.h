#pragma once

#include <QtCore/QList>
#include <QtCore/QUrl>

class QMimeData;

namespace wf {

struct FileItem;

/// Entries dragged out of an archive travel as their entry URLs under a private type, which the
/// app's own drop targets read; other applications get files made only when they ask. GUI
/// thread.
namespace ArchiveEntryPromise {

/// The private drag type: the entry URLs, one encoded URL a line.
inline constexpr char kMimeType[] = "application/x-wrenfold-archive-entry";

/// The most a drag offers other applications as files: Qt asks for drag data on the GUI thread,
/// which waits while the entries are extracted, so the wait stays short. Larger entries travel
/// only under the private type, and the person copies and pastes them through the transfer
/// queue instead.
inline constexpr qint64 kMostOfferedAsFiles = 64LL * 1024 * 1024;

/// The data of a drag of the archive entries `entries` (items whose URLs are entry URLs; others
/// are left out), in order: their URLs under the private type, and for other applications a
/// "text/uri-list" when every entry has a known size, their total is at most
/// kMostOfferedAsFiles and none would ask for a password (ArchiveBrowser::needsPassword()).
/// That list is made the first time it is asked for: the GUI thread waits while
/// ArchiveExtraction::materializeEntries() makes writable copies, whose file URLs it then keeps
/// for the rest of the drag; a failure shows the open alert and offers no file. Sets
/// dragInProgress(). None for no entries. The caller owns the result (a QDrag takes it).
QMimeData *make(const QList<const FileItem *> &entries);

/// Whether a drag of archive entries out of this app is under way: one flag for the process,
/// read and written on any thread. make() sets it; the end of every drag clears it.
bool dragInProgress();
void setDragInProgress(bool inProgress);

/// Whether `data` carries entries under the private type, a device's photos under theirs
/// (DevicePhotoPromise), or another program's file offered by direct save and no file list
/// (platform::X11DirectSave), which all travel the same way. A drop target of the app that sees it
/// reads entryURLs() and never asks for its "text/uri-list", whose making would extract the
/// entries (fetch the photos) before the drop and for nothing.
bool carriesEntries(const QMimeData &data);
/// The entry URLs a drag carries under the private type, in order; only URLs of the archive
/// scheme count. For a drag of a device's photos, their device URLs; for a file offered by
/// direct save, its platform::X11DirectSave::promiseURL().
QList<QUrl> entryURLs(const QMimeData &data);
/// What a drop target of the app acts on: entryURLs() when `data` carries entries, else the
/// URLs of its "text/uri-list".
QList<QUrl> droppedURLs(const QMimeData &data);
/// Puts the entry URLs on `data` under the private type.
void writeEntryURLs(QMimeData &data, const QList<QUrl> &entries);

} // namespace ArchiveEntryPromise
} // namespace wf
