#include "model/MobileDeviceService.h"
#include "model/locations/RemoteUrl.h"
#include "platform/NotificationCenter.h"

#include <QtCore/QCoreApplication>

#include <algorithm>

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

void MobileDeviceService::setHooks(Hooks hooks)
{
    m_hooks = std::move(hooks);
}

void MobileDeviceService::update(const MobileDevice &record)
{
    QList<MobileDevice> devices = m_devices;
    const auto same = std::find_if(devices.begin(), devices.end(), [&](const MobileDevice &device) {
        return device.id.compare(record.id, Qt::CaseInsensitive) == 0;
    });
    if (same != devices.end())
        *same = record;
    else
        devices.append(record);
    setDevices(devices);
}

void MobileDeviceService::reloadTabs(const QString &udid)
{
    Q_EMIT tabsShouldReload(udid);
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
    if (m_startCount++ > 0)
        return;
    if (m_hooks.start)
        m_hooks.start();
}

void MobileDeviceService::resetForTesting()
{
    m_hooks = {};
    m_startCount = 0;
    m_scriptedSessions = {};
    setDevices({});
}

std::shared_ptr<DevicePhotosSession> MobileDeviceService::photosSession(const QString &deviceId) const
{
    if (m_scriptedSessions)
        return m_scriptedSessions(deviceId);
    return m_hooks.photosSession ? m_hooks.photosSession(deviceId) : nullptr;
}

void MobileDeviceService::setPhotosSessionsForTesting(
    std::function<std::shared_ptr<DevicePhotosSession>(const QString &)> sessions)
{
    m_scriptedSessions = std::move(sessions);
}

} // namespace wf
