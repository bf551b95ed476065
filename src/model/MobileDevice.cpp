#include "model/MobileDevice.h"

#include "platform/ByteCountFormatter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

namespace wf {

namespace {
class DeviceTexts
{
    Q_DECLARE_TR_FUNCTIONS(DeviceTexts)
};
} // namespace

std::optional<MobileDevice::Class> MobileDevice::classFromText(const QString &text)
{
    for (const Class c : {Class::iPhone, Class::iPad, Class::iPod}) {
        if (text == classText(c))
            return c;
    }
    return std::nullopt;
}

QString MobileDevice::classText(Class deviceClass)
{
    switch (deviceClass) {
    case Class::iPhone: return QStringLiteral("iPhone");
    case Class::iPad: return QStringLiteral("iPad");
    case Class::iPod: return QStringLiteral("iPod");
    }
    return {};
}

QString MobileDevice::productName() const
{
    const QString name = mobileDeviceProductName(productType);
    if (!name.isEmpty())
        return name;
    switch (deviceClass) {
    case Class::iPhone: return QStringLiteral("iPhone");
    case Class::iPad: return QStringLiteral("iPad");
    case Class::iPod: return QStringLiteral("iPod touch");
    }
    return {};
}

QString MobileDevice::subtitle() const
{
    QStringList parts {productName(),
                       (deviceClass == Class::iPad ? QStringLiteral("iPadOS ") : QStringLiteral("iOS ")) + osVersion};
    if (capacityBytes && freeBytes) {
        //: Device header: the storage, "128 GB (32 GB free)"
        parts.append(DeviceTexts::tr("%1 (%2 free)")
                         .arg(platform::formattedByteCount(*capacityBytes), platform::formattedByteCount(*freeBytes)));
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

std::optional<QString> MobileDevice::batterySymbolName() const
{
    if (!batteryPercent)
        return std::nullopt;
    if (isCharging)
        return QStringLiteral("battery.100percent.bolt");
    const int percent = *batteryPercent;
    if (percent <= 12)
        return QStringLiteral("battery.0percent");
    if (percent <= 37)
        return QStringLiteral("battery.25percent");
    if (percent <= 62)
        return QStringLiteral("battery.50percent");
    if (percent <= 87)
        return QStringLiteral("battery.75percent");
    return QStringLiteral("battery.100percent");
}

} // namespace wf
