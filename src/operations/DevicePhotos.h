#pragma once

#include "model/FileItem.h"
#include "model/MobileDevice.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace wf {

class BrowserState;
struct CopyError;
class RemoteError;

/// Deletes the selected photos on a connected phone or tablet after asking, one after another,
/// stopping at the first failure; the device moves them to its Recently Deleted album and the
/// deletion is recorded in the activity history. A device whose camera cannot delete single
/// photos (iCloud Photos on) is refused at once, unasked. GUI thread: checks at once, then
/// runs the rest in a coroutine of its own.
void deleteDevicePhotos(const QList<FileItem> &items, BrowserState *pane);
/// Answers deleteDevicePhotos() instead of the real thing (the callers' tests); empty goes back.
void setDeleteDevicePhotosForTesting(std::function<void(const QList<FileItem> &, BrowserState *)> recorder);

/// Copies the selected photos of a phone or tablet into the Downloads folder under free names
/// ("IMG_0001 2.JPG"), never replacing a file, and shows the copies selected in a window;
/// folders are skipped. The first failure stops it and is reported while `pane` still shows
/// the device. GUI thread.
void copyDeviceItemsToDownloads(const QList<FileItem> &items, BrowserState *pane);
void setCopyDeviceItemsToDownloadsForTesting(std::function<void(const QList<FileItem> &, BrowserState *)> recorder);

/// Puts copies of the selected photos of a phone or tablet on the Shelf: copies of the Shelf's
/// own, in "<data>/Shelf copies/<one folder per call>", since the session's temporary copies
/// go when it closes. An item that cannot be fetched is left out silently; nothing at all: a
/// beep. GUI thread.
void addDeviceItemsToShelf(const QList<FileItem> &items);
void setAddDeviceItemsToShelfForTesting(std::function<void(const QList<FileItem> &)> recorder);

/// The runs behind the three actions, for those who await their end (tests).
namespace DevicePhotoActions {

QCoro::Task<> runDelete(QList<FileItem> items, QPointer<BrowserState> pane);
QCoro::Task<QList<QUrl>> runCopyToDownloads(QList<FileItem> items, QPointer<BrowserState> pane);
QCoro::Task<QList<QUrl>> runAddToShelf(QList<FileItem> items);

/// Asks whether to delete `items` from `device`: an island prompt while an island is shown,
/// else a warning alert. True for Delete.
QCoro::Task<bool> confirmDeviceDelete(QList<FileItem> items, MobileDevice device);

/// Tells of a failed action: an island notice of `pane` (8 s) while an island is shown, else
/// a warning alert with "OK".
void showDeviceActionFailure(const QString &title, const QString &message, BrowserState *pane);

/// The Downloads folder: the XDG one, else "Downloads" in the home folder.
QString downloadsFolder();
/// The `attempt`th name tried for a copy of `name`: the name itself for 1, else the base, a
/// space, the number and the extension ("IMG_0001 2.JPG", "Photo 3").
QString numberedName(const QString &name, int attempt);
/// The folder that holds the Shelf's copies, one folder per add.
QString shelfCopiesFolder();

/// A copier's failure as the session failure a person reads.
RemoteError remoteErrorOf(const CopyError &error, const QString &target);

/// Called on the copier's thread with the first name a copy into Downloads will try, just
/// before it is copied (tests put a file there); empty goes back.
void setBeforeDownloadsCopyForTesting(std::function<void(const QString &path)> hook);

} // namespace DevicePhotoActions

} // namespace wf
