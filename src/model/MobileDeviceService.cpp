#include "model/MobileDeviceService.h"
#include "model/locations/RemoteUrl.h"
#include "platform/NotificationCenter.h"
#include "platform/StandInCalls.h"

#include <QtCore/QCoreApplication>

namespace wf {

MobileDeviceService &MobileDeviceService::shared()
{
    static MobileDeviceService *service = new MobileDeviceService;
    return *service;
}

std::optional<MobileDevice> MobileDeviceService::device(const QString &id) const
{
    for (const MobileDevice &device : m_devices) {
        // Identifiers reach here as the host of a location, which QUrl gives in lower case.
        if (device.id.compare(id, Qt::CaseInsensitive) == 0)
            return device;
    }
    return std::nullopt;
}

void MobileDeviceService::setDevices(const QList<MobileDevice> &devices)
{
    if (devices == m_devices)
        return;
    m_devices = devices;
    Q_EMIT devicesChanged();
    platform::NotificationCenter::shared().post(QLatin1String(kDevicesDidChange));
}

std::optional<QUrl> MobileDeviceService::photosURL(const QString &typedText) const
{
    const QString text = typedText.trimmed();
    //: Device page section: the camera roll
    const QString photos = QCoreApplication::translate("DeviceAddress", "Photos");
    for (const MobileDevice &device : m_devices) {
        if (!device.isConnected || device.name.isEmpty() || text.size() < device.name.size()
            || QStringView(text).first(device.name.size()).compare(device.name, Qt::CaseInsensitive) != 0)
            continue;
        const QString rest = text.mid(device.name.size());
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('/')))
            continue;
        const QString section = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
        if (!section.isEmpty() && section != photos && section.toLower() != u"photos")
            continue;
        QUrl url;
        url.setScheme(QLatin1String(kDeviceScheme));
        url.setHost(device.id);
        url.setPath(QStringLiteral("/photos"));
        return url;
    }
    return std::nullopt;
}

void MobileDeviceService::start()
{
    platform::StandInCalls::record(QStringLiteral("MobileDeviceService::start()"));
}

std::shared_ptr<DevicePhotosSession> MobileDeviceService::photosSession(const QString &deviceId) const
{
    return m_scriptedSessions ? m_scriptedSessions(deviceId) : nullptr;
}

void MobileDeviceService::setPhotosSessionsForTesting(
    std::function<std::shared_ptr<DevicePhotosSession>(const QString &)> sessions)
{
    m_scriptedSessions = std::move(sessions);
}

} // namespace wf
