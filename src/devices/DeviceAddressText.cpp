#include "devices/DeviceAddressText.h"

#include "model/MobileDeviceService.h"
#include "platform/Paths.h"
#include "model/locations/RemoteUrl.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {
class DeviceAddress
{
    Q_DECLARE_TR_FUNCTIONS(DeviceAddress)
};
} // namespace

std::optional<QString> deviceAddressText(const QUrl &url, const QList<MobileDevice> &devices)
{
    const QString id = url.host(QUrl::FullyDecoded);
    if (!isDeviceLocation(url) || id.isEmpty())
        return std::nullopt;
    // A device seen since launch lends its name, plugged in or not; one never seen is "Device".
    //: Address bar: a phone or tablet that is not known
    QString name = DeviceAddress::tr("Device");
    for (const MobileDevice &device : devices) {
        // Hosts come in lower case from QUrl; identifiers keep the device's own case.
        if (device.id.compare(id, Qt::CaseInsensitive) == 0) {
            name = device.name;
            break;
        }
    }
    QStringList parts{name};
    for (const QString &component : platform::urlPath(url).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (component == u"photos") {
            //: Device page section: the camera roll
            parts.append(DeviceAddress::tr("Photos"));
        } else {
            parts.append(platform::displayText(component));
        }
    }
    return parts.join(QLatin1Char('/'));
}

std::optional<QString> deviceAddressText(const QUrl &url)
{
    return deviceAddressText(url, MobileDeviceService::shared().devices());
}

} // namespace wf
