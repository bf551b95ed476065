#include "model/MobileDeviceService.h"
#include "platform/StandInCalls.h"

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
}

void MobileDeviceService::start()
{
    platform::StandInCalls::record(QStringLiteral("MobileDeviceService::start()"));
}

} // namespace wf
