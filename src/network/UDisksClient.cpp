#include "network/UDisksClient.h"

#include "model/MountTable.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusError>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

#include <atomic>

namespace wf {

WF_DEFINE_LOG(lcUDisks, "udisks")

namespace {

constexpr QLatin1StringView kService("org.freedesktop.UDisks2");
constexpr QLatin1StringView kBlockDevices("/org/freedesktop/UDisks2/block_devices/");
constexpr QLatin1StringView kBlock("org.freedesktop.UDisks2.Block");
constexpr QLatin1StringView kFilesystem("org.freedesktop.UDisks2.Filesystem");
constexpr QLatin1StringView kDrive("org.freedesktop.UDisks2.Drive");
constexpr QLatin1StringView kProperties("org.freedesktop.DBus.Properties");

QString tr(const char *text)
{
    return QCoreApplication::translate("UDisksClient", text);
}

/// A private connection to the system bus for one job, closed with it. Private, so that the
/// address is read at each job (the shared system-bus connection keeps the first one) and a
/// job on a worker thread never shares a connection's state with the GUI thread.
class SystemBus
{
public:
    SystemBus()
        : m_name(QStringLiteral("wrenfold-udisks-%1").arg(s_next.fetch_add(1)))
        , m_connection(QDBusConnection::connectToBus(UDisksClient::systemBusAddress(), m_name))
    {
    }
    ~SystemBus() { QDBusConnection::disconnectFromBus(m_name); }
    SystemBus(const SystemBus &) = delete;
    SystemBus &operator=(const SystemBus &) = delete;

    const QDBusConnection &connection() const { return m_connection; }

    QDBusMessage call(const QString &object, QLatin1StringView interface, const QString &method,
                      const QVariantList &arguments, std::chrono::milliseconds timeout) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, object, interface, method);
        message.setArguments(arguments);
        return m_connection.call(message, QDBus::Block, int(timeout.count()));
    }

    QDBusMessage property(const QString &object, QLatin1StringView interface, const QString &name) const
    {
        return call(object, kProperties, QStringLiteral("Get"), {QString(interface), name}, UDisksClient::kLookupTimeout);
    }

private:
    static inline std::atomic_int s_next{0};
    QString m_name;
    QDBusConnection m_connection;
};

QVariant propertyValue(const QDBusMessage &reply)
{
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

/// An "aay" value: the service's mount points, each ending in a NUL byte.
QByteArrayList byteStrings(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QByteArrayList>())
        return value.value<QByteArrayList>();
    QByteArrayList list;
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return list;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::ArrayType)
        return list;
    argument.beginArray();
    while (!argument.atEnd()) {
        QByteArray bytes;
        argument >> bytes;
        list.append(bytes);
    }
    argument.endArray();
    return list;
}

bool isErrorOf(const QDBusMessage &reply, QLatin1StringView name)
{
    return reply.errorName() == name;
}

/// What the person is told when a call failed: the disk service's own words for its refusals
/// (busy, not authorised), else that the service could not be used.
QString callFailure(const QDBusMessage &reply)
{
    qCInfo(lcUDisks) << reply.errorName() << reply.errorMessage();
    if (reply.errorName().startsWith(QLatin1StringView("org.freedesktop.UDisks2.Error.")) && !reply.errorMessage().isEmpty())
        return reply.errorMessage();
    if (isErrorOf(reply, QLatin1StringView("org.freedesktop.DBus.Error.NoReply"))
        || isErrorOf(reply, QLatin1StringView("org.freedesktop.DBus.Error.Timeout")))
        return tr("The disk service didn’t answer in time.");
    return tr("The system’s disk service isn’t available.");
}

/// Whether the service answered that it has no such object or no file system on it.
bool isNoSuchFilesystem(const QDBusMessage &reply)
{
    return isErrorOf(reply, QLatin1StringView("org.freedesktop.DBus.Error.UnknownObject"))
        || isErrorOf(reply, QLatin1StringView("org.freedesktop.DBus.Error.UnknownInterface"))
        || isErrorOf(reply, QLatin1StringView("org.freedesktop.DBus.Error.UnknownMethod"))
        || isErrorOf(reply, QLatin1StringView("org.freedesktop.DBus.Error.InvalidArgs"));
}

} // namespace

QString UDisksClient::escapedPathElement(const QByteArray &name)
{
    QString escaped;
    escaped.reserve(name.size());
    for (const char c : name) {
        const uchar byte = uchar(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9'))
            escaped.append(QChar(byte));
        else
            escaped.append(u'_').append(QStringLiteral("%1").arg(uint(byte), 2, 16, QLatin1Char('0')));
    }
    return escaped;
}

std::optional<QString> UDisksClient::blockDeviceObjectPath(const QString &devicePath)
{
    const QString path = platform::canonicalPath(devicePath);
    if (!path.startsWith(QLatin1StringView("/dev/")))
        return std::nullopt;
    const QString name = platform::lastPathComponent(path);
    if (name.isEmpty() || name == u"dev")
        return std::nullopt;
    return kBlockDevices + escapedPathElement(QFile::encodeName(name));
}

QString UDisksClient::systemBusAddress()
{
    const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    return address.isEmpty() ? QStringLiteral("unix:path=/var/run/dbus/system_bus_socket") : address;
}

std::expected<void, QString> UDisksClient::unmountAndEject(const QUrl &volume)
{
    const std::optional<QString> mountPoint = platform::localPath(volume);
    const QString shownName = mountPoint ? platform::displayText(platform::lastPathComponent(*mountPoint)) : volume.toDisplayString();
    const auto notADisk = [&] {
        return std::unexpected(tr("“%1” isn’t a disk that can be ejected.").arg(shownName));
    };
    if (!mountPoint)
        return notADisk();
    const std::optional<MountEntry> entry = MountTable::shared().mountEntry(*mountPoint, true);
    if (!entry)
        return notADisk();
    // The kernel's name of the device: a /dev/mapper/… or /dev/disk/by-… source is a link to it.
    const std::optional<QString> object =
        entry->source.startsWith(QLatin1StringView("/dev/"))
            ? blockDeviceObjectPath(platform::resolvingSymlinks(entry->source))
            : std::nullopt;
    if (!object)
        return notADisk();

    const SystemBus bus;
    if (!bus.connection().isConnected()) {
        qCInfo(lcUDisks) << "no system bus:" << bus.connection().lastError().message();
        return std::unexpected(tr("The system’s disk service isn’t available."));
    }

    // The service must know this device as mounted here: a device mounted in several places,
    // or a source that names another device, is not ejected on a guess.
    const QDBusMessage mountPoints = bus.property(*object, kFilesystem, QStringLiteral("MountPoints"));
    if (mountPoints.type() != QDBusMessage::ReplyMessage)
        return isNoSuchFilesystem(mountPoints) ? notADisk() : std::unexpected(callFailure(mountPoints));
    const std::optional<QByteArray> nativeMountPoint = platform::nativePath(*mountPoint);
    bool mountedHere = false;
    for (QByteArray point : byteStrings(propertyValue(mountPoints))) {
        if (point.endsWith('\0'))
            point.chop(1);
        mountedHere = mountedHere || (nativeMountPoint && point == *nativeMountPoint);
    }
    if (!mountedHere)
        return notADisk();

    const QDBusMessage driveReply = bus.property(*object, kBlock, QStringLiteral("Drive"));
    if (driveReply.type() != QDBusMessage::ReplyMessage)
        return std::unexpected(callFailure(driveReply));
    const QString drive = propertyValue(driveReply).value<QDBusObjectPath>().path();

    const QVariantList noOptions{QVariant::fromValue(QVariantMap())};
    const QDBusMessage unmounted = bus.call(*object, kFilesystem, QStringLiteral("Unmount"), noOptions, kUnmountTimeout);
    if (unmounted.type() != QDBusMessage::ReplyMessage)
        return std::unexpected(callFailure(unmounted));
    MountTable::shared().invalidate();

    // A file system on no drive (a loop device) is done once unmounted.
    if (drive.isEmpty() || drive == u"/")
        return {};
    const QDBusMessage ejected = bus.call(drive, kDrive, QStringLiteral("Eject"), noOptions, kEjectTimeout);
    if (ejected.type() != QDBusMessage::ReplyMessage)
        return std::unexpected(callFailure(ejected));
    return {};
}

} // namespace wf
