#pragma once

#include <QtCore/QUrl>
#include <QtGui/QImage>

#include <QCoro/QCoroTask>

#include <optional>

namespace wf {

/// The open photo library of a connected phone or tablet: what the device itself answers
/// about its pictures. GUI thread.
// TODO(stand-in): the devices' photo sessions; no device opens one yet, and tests script one.
class DevicePhotosSession
{
public:
    virtual ~DevicePhotosSession() = default;

    /// The device's own thumbnail of the item at `url` ("wrenfold-device://<id>/…"), at the
    /// device's pixel size, or none.
    virtual QCoro::Task<std::optional<QImage>> thumbnail(QUrl url) = 0;
    /// Whether the session reaches the device's camera roll as a camera device, and whether
    /// that device lets one file at a time be deleted; read when a menu is built.
    virtual bool hasCameraDevice() const { return false; }
    virtual bool canDeleteOneFile() const { return false; }
};

} // namespace wf
