#pragma once

#include "model/DevicePhotoDrag.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <chrono>

class QMimeData;

namespace wf {

struct FileItem;

/// Photos dragged out of a phone's or tablet's pane. Only X11's direct save lets a drop target
/// ask the source to write a file into its own folder, so the drag carries the
/// device URLs under a private type, which the app's own drop targets read (the drop then goes
/// through the transfer queue), and for other programs a "text/uri-list" of local copies made
/// only when a program asks for it (the private type is read through model/DevicePhotoDrag.h).
/// GUI thread.
namespace DevicePhotoPromise {

/// The most a drag offers other programs as files unless every photo is fetched already: Qt
/// asks for drag data on the GUI thread, which waits while the photos come off the device.
/// Larger drags travel only under the private type (the person uses Copy to Downloads or
/// Import New for them), except that on X11 one photo is offered by direct save too: written
/// where the program it is dropped on asks, fetched while that program waits.
inline constexpr qint64 kMostOfferedAsFiles = 64LL * 1024 * 1024;

/// The data of a drag of `items` (device items; others are left out), in order: their URLs
/// under the private type and, when every item is a file that has its temporary copy or their
/// sizes add up to at most kMostOfferedAsFiles, a "text/uri-list". That list is made on the
/// first ask: the missing temporary copies are fetched while a loop of its own runs (at most
/// 30 s), then each is copied into a fresh folder below dragFolder(), whose files the list
/// names; later asks of the same drag get the same list. An item without a session, a failed
/// fetch or the time limit: an empty list and one log line with the reason. One dragged file
/// is offered under its own type too (mimeTypeOf()). None for no device items. The caller
/// owns the result (a QDrag takes it).
QMimeData *make(const QList<const FileItem *> &items);

/// The MIME type of a dragged item's data: its own, else its extension's, else
/// "application/octet-stream".
QString mimeTypeOf(const FileItem &item);

/// "<cache>/WrenfoldDrag": the copies made for other programs, a fresh folder per drag.
QString dragFolder();
/// Removes what earlier launches left below dragFolder(). Reads and changes the disk.
void removeStaleDragFolders();

/// How long a drag waits for the photos to come off the device (tests); zero goes back to 30 s.
void setFetchLimitForTesting(std::chrono::milliseconds limit);

} // namespace DevicePhotoPromise
} // namespace wf
