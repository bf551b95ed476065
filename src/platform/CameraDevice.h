#pragma once

#include "platform/CancelToken.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <expected>
#include <memory>

namespace wf::platform {

/// One camera a scan found: where it is ("usb:001,007", "disk:/path"), what libgphoto2 calls
/// it, and the USB serial of the device at that port (empty when it has none). A plain value.
struct CameraInfo {
    QString port;
    QString model;
    QString serialNumber;

    friend bool operator==(const CameraInfo &, const CameraInfo &) = default;
};

/// One media file on a camera. `folder` is its folder on the camera ("/DCIM/100APPLE");
/// `folderName` that folder's last name, empty for a file at the top of its storage.
struct CameraFile {
    QString folder;
    QString folderName;
    QString name;
    qint64 size = 0;
    QDateTime date;   ///< invalid when the camera gave none
    QString mimeType; ///< empty when the camera gave none
};

/// Why a camera did not do what it was asked. A plain value, any thread.
struct CameraError {
    enum class Kind {
        locked,       ///< a phone that is passcode-locked or does not trust this computer yet
        removed,      ///< the camera is gone (unplugged)
        notSupported, ///< the camera cannot do that
        failed,       ///< anything else; `text` is libgphoto2's own
    };
    Kind kind = Kind::failed;
    QString text;

    static CameraError locked() { return {Kind::locked, {}}; }
    static CameraError removed() { return {Kind::removed, {}}; }
    static CameraError notSupported() { return {Kind::notSupported, {}}; }
    static CameraError failed(const QString &text) { return {Kind::failed, text}; }

    /// For the log: the kind, and the text when there is one.
    QString description() const;
    friend bool operator==(const CameraError &, const CameraError &) = default;
};

/// One camera, opened over libgphoto2 (or a test's script). Every call is queued to the
/// camera's own worker and runs there one at a time, in order; the futures finish on that
/// worker: continue them on a context object. Once a job found the camera gone, every later
/// job fails with removed at once.
class CameraDevice
{
public:
    template <typename T>
    using Result = QFuture<std::expected<T, CameraError>>;

    virtual ~CameraDevice();

    virtual CameraInfo info() const = 0;

    /// Opens the camera and reads its storages.
    virtual Result<void> openSession() = 0;
    /// Whether the last openSession() succeeded and no closeSession() came after. Any thread.
    virtual bool hasOpenSession() const = 0;
    /// Every file of every storage, depth first (a folder's files before its subfolders).
    virtual Result<QList<CameraFile>> mediaFiles() = 0;
    /// The camera's own small picture of the file, decoded on the worker.
    virtual Result<QImage> thumbnail(const CameraFile &file) = 0;
    /// Writes the file to `path` (which must not exist yet), streamed to disk, never held in
    /// memory whole; a cancelled download removes what it wrote.
    virtual Result<void> download(const CameraFile &file, const QString &path, CancelToken cancel) = 0;
    /// The first `bytes` of the file (fewer when it is shorter).
    virtual Result<QByteArray> readStart(const CameraFile &file, qint64 bytes) = 0;
    /// Deletes the file on the camera.
    virtual Result<void> remove(const CameraFile &file) = 0;
    /// Whether a storage of the open session lets single files be deleted. Any thread.
    virtual bool canDeleteOneFile() const = 0;
    virtual QFuture<void> closeSession() = 0;
};

/// Finds the cameras attached to this computer. scan() runs on a worker of its own; the
/// future finishes there.
class CameraBrowser
{
public:
    virtual ~CameraBrowser();

    virtual QFuture<QList<CameraInfo>> scan() = 0;
    /// A device for a camera a scan found; nothing is sent to it yet. Never null.
    virtual std::shared_ptr<CameraDevice> device(const CameraInfo &camera) = 0;
    /// Waits for a scan in flight and lets later scans look for no camera on the bus. Called
    /// as the app quits: a scan loads and unloads every camera driver, and a driver unloaded
    /// while the process runs its exit handlers crashes it.
    virtual void stopScanning() {}

    /// Over libgphoto2: gp_camera_autodetect() on USB, each camera's serial read from the
    /// device under `<sysRoot>/bus/usb/devices` at its bus and device number, plus the
    /// folders of WRENFOLD_DISK_CAMERAS ("<serial>=<folder>[;…]") as libgphoto2's
    /// "Directory Browse" cameras on "disk:<folder>".
    static std::shared_ptr<CameraBrowser> gphoto(const QString &sysRoot = QStringLiteral("/sys"));
};

/// The USB serial of the device at a libgphoto2 port "usb:BBB,DDD": the `serial` file of the
/// device under `<sysRoot>/bus/usb/devices` whose busnum and devnum match; empty when there
/// is none or the port is no USB port. Reads the disk.
QString usbSerialForPort(const QString &sysRoot, const QString &port);

/// The cameras a WRENFOLD_DISK_CAMERAS value names: "<serial>=<folder>" entries split by ";",
/// each a "Directory Browse" camera on "disk:<folder>"; entries without "=", an empty serial
/// or a folder that is not absolute are skipped. Pure.
QList<CameraInfo> diskCamerasFromText(const QString &text);

} // namespace wf::platform
