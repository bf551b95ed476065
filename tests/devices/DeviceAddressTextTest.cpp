#include "devices/DeviceAddressText.h"

#include <gtest/gtest.h>

using namespace wf;

TEST(DeviceAddressText, ADeviceSeenSinceLaunchLendsItsNameConnectedOrNot)
{
    MobileDevice phone {.id = QStringLiteral("00008030-001A35E23C38802E"), .name = QStringLiteral("Studio Phone")};
    MobileDevice unplugged {.id = QStringLiteral("00008103-000A1B2C3D4E5F60"), .name = QStringLiteral("Old iPad")};
    unplugged.isConnected = false;
    const QList<MobileDevice> devices {phone, unplugged};
    const struct {
        const char *url;
        std::optional<QString> text;
    } cases[] = {
        {"wrenfold-device://00008030-001a35e23c38802e/photos", "Studio Phone/Photos"},
        {"wrenfold-device://00008030-001a35e23c38802e", "Studio Phone"},
        {"wrenfold-device://00008103-000a1b2c3d4e5f60/photos", "Old iPad/Photos"},
        {"wrenfold-device://00000000-0000000000000000/photos", "Device/Photos"},
        {"file:///home", std::nullopt},
        {"wrenfold-device:///photos", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(deviceAddressText(QUrl(QString::fromLatin1(c.url)), devices), c.text) << c.url;
}
