/*
 * Holds the parts of the camera interface that need no camera library: the wording of errors, the
 * sysfs search that turns a port into a USB serial, and the parser for disk camera entries.
 * Malformed input gives an empty string or a skipped entry, not an error.
 */
#include "platform/CameraDevice.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace wf::platform {

CameraDevice::~CameraDevice() = default;
CameraBrowser::~CameraBrowser() = default;

QString CameraError::description() const
{
    switch (kind) {
    case Kind::locked: return QStringLiteral("locked");
    case Kind::removed: return QStringLiteral("removed");
    case Kind::notSupported: return QStringLiteral("not supported");
    case Kind::failed: return text.isEmpty() ? QStringLiteral("failed") : text;
    }
    return {};
}

namespace {

QString firstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readLine(256)).trimmed();
}

} // namespace

QString usbSerialForPort(const QString &sysRoot, const QString &port)
{
    // "usb:001,007": libgphoto2 writes the bus and device numbers in decimal.
    if (!port.startsWith(QLatin1String("usb:")))
        return {};
    const QStringList numbers = port.mid(4).split(u',');
    bool busOk = false;
    bool devOk = false;
    // value() gives an empty string for a missing index, so "usb:001" fails the conversion;
    // "001,007" gives 1 and 7.
    const int bus = numbers.value(0).toInt(&busOk);
    const int dev = numbers.value(1).toInt(&devOk);
    if (numbers.size() != 2 || !busOk || !devOk)
        return {};
    const QDir devices(sysRoot + QStringLiteral("/bus/usb/devices"));
    for (const QString &entry : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QString base = devices.filePath(entry);
        bool ok = false;
        // An entry without a busnum file, a USB interface for one, converts to 0 with ok false, so
        // ok has to be tested besides the number.
        if (firstLine(base + QStringLiteral("/busnum")).toInt(&ok) != bus || !ok)
            continue;
        if (firstLine(base + QStringLiteral("/devnum")).toInt(&ok) != dev || !ok)
            continue;
        return firstLine(base + QStringLiteral("/serial"));
    }
    return {};
}

QList<CameraInfo> diskCamerasFromText(const QString &text)
{
    QList<CameraInfo> cameras;
    for (const QString &entry : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = entry.indexOf(u'=');
        // Splitting at the first "=" lets the folder contain more of them: "A1=/x=y" is serial
        // "A1" and folder "/x=y".
        if (equals <= 0)
            continue;
        const QString serial = entry.left(equals).trimmed();
        const QString folder = entry.mid(equals + 1).trimmed();
        if (serial.isEmpty() || !folder.startsWith(u'/'))
            continue;
        cameras.append({QStringLiteral("disk:") + folder, QStringLiteral("Directory Browse"), serial});
    }
    return cameras;
}

} // namespace wf::platform
