#pragma once

#include <QtCore/QList>
#include <QtCore/QUrl>

class QMimeData;

namespace wf {

/// How a drag of a phone's or tablet's photos reads to the app's own drop targets: the device
/// URLs under a private type (devices/DevicePhotoPromise.h makes such a drag). Kept apart from
/// the making so that any drop target, the archives' among them, reads it without the devices.
namespace DevicePhotoPromise {

/// The private drag type: the device URLs, one encoded URL a line.
inline constexpr char kMimeType[] = "application/x-wrenfold-device-items";

/// Whether `data` carries device items under the private type. A drop target of the app that
/// sees it reads itemURLs() and never the "text/uri-list", whose making would fetch the photos
/// before the drop and for nothing.
bool carriesItems(const QMimeData &data);
/// The device URLs a drag carries under the private type, in order; only device URLs count.
QList<QUrl> itemURLs(const QMimeData &data);

} // namespace DevicePhotoPromise
} // namespace wf
