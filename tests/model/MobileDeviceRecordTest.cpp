// The texts a device's record gives its views, and which typed texts name a device.

#include "model/MobileDevice.h"
#include "model/MobileDeviceService.h"
#include "platform/ByteCountFormatter.h"

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// Sets only what the product name depends on, plus a fixed id and name. Version, storage and
// battery stay at their defaults until a test fills them in.
MobileDevice device(MobileDevice::Class deviceClass, const QString &productType)
{
    MobileDevice d {.id = QStringLiteral("A1"), .name = QStringLiteral("Phone")};
    d.deviceClass = deviceClass;
    d.productType = productType;
    return d;
}

TEST(MobileDeviceRecord, ProductNamesComeFromTheTableOrTheClass)
{
    using C = MobileDevice::Class;
    // The first five types have names of their own. "iPad99,1", "iPod99,1" and the empty type do
    // not, and fall back to the plain name of the device class.
    const struct {
        C deviceClass;
        const char *type;
        const char *name;
    } cases[] = {
        {C::iPhone, "iPhone7,1", "iPhone 6 Plus"},
        {C::iPad, "iPad13,18", "iPad (10th gen)"},
        {C::iPad, "iPad8,12", "iPad Pro 12.9-inch (4th gen)"},
        {C::iPod, "iPod9,1", "iPod touch (7th gen)"},
        {C::iPhone, "iPhone18,4", "iPhone Air"},
        {C::iPad, "iPad99,1", "iPad"},
        {C::iPod, "iPod99,1", "iPod touch"},
        {C::iPhone, "", "iPhone"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(device(c.deviceClass, QLatin1String(c.type)).productName(), QLatin1String(c.name)) << c.type;
    // Class texts match exactly, including case; anything else gives no class instead of a default
    // one.
    EXPECT_EQ(MobileDevice::classFromText("iPad"), MobileDevice::Class::iPad);
    EXPECT_EQ(MobileDevice::classFromText("ipad"), std::nullopt);
    EXPECT_EQ(MobileDevice::classFromText("Watch"), std::nullopt);
}

TEST(MobileDeviceRecord, TheSubtitleNamesTheModelItsSystemAndItsStorage)
{
    MobileDevice iPad = device(MobileDevice::Class::iPad, QStringLiteral("iPad13,18"));
    iPad.osVersion = QStringLiteral("17.5");
    iPad.capacityBytes = 128'000'000'000;
    iPad.freeBytes = 32'000'000'000;
    // Built with the formatter the application has, so the test checks how the parts are put
    // together and not how byte counts are worded.
    const QString storage = QStringLiteral("%1 (%2 free)")
                                .arg(platform::formattedByteCount(128'000'000'000), platform::formattedByteCount(32'000'000'000));
    EXPECT_EQ(iPad.subtitle(), QStringLiteral("iPad (10th gen) \u00B7 iPadOS 17.5 \u00B7 ") + storage);
    // Without the free size the whole storage part goes, separator included, although the capacity
    // is still set.
    iPad.freeBytes.reset();
    EXPECT_EQ(iPad.subtitle(), QStringLiteral("iPad (10th gen) \u00B7 iPadOS 17.5"));
    MobileDevice phone = device(MobileDevice::Class::iPhone, {});
    EXPECT_EQ(phone.subtitle(), QStringLiteral("iPhone \u00B7 iOS ")) << "an unknown version leaves the space";
}

TEST(MobileDeviceRecord, TheBatterySymbolFollowsTheCharge)
{
    // The levels sit next to the borders of rounding to the nearest quarter: 12 goes down to 0 and
    // 13 up to 25, 37 stays at 25, 62 at 50, 87 at 75, and 88 reaches 100. A negative charge
    // counts as 0. Charging overrides the level, so 3 percent shows the bolt symbol, but an
    // unknown charge gives no symbol even while charging.
    const struct {
        std::optional<int> percent;
        bool charging;
        std::optional<QString> symbol;
    } cases[] = {
        {std::nullopt, true, std::nullopt},
        {12, false, "battery.0percent"},
        {13, false, "battery.25percent"},
        {37, false, "battery.25percent"},
        {62, false, "battery.50percent"},
        {87, false, "battery.75percent"},
        {88, false, "battery.100percent"},
        {-5, false, "battery.0percent"},
        {3, true, "battery.100percent.bolt"},
    };
    for (const auto &c : cases) {
        MobileDevice d = device(MobileDevice::Class::iPhone, {});
        d.batteryPercent = c.percent;
        d.isCharging = c.charging;
        // Prints -1000 for an unknown charge, a number that no case in the table uses.
        EXPECT_EQ(d.batterySymbolName(), c.symbol) << c.percent.value_or(-1000);
    }
}

TEST(MobileDeviceRecord, TypedTextsPickTheDeviceWhoseWholeNameTheyStartWith)
{
    // One name is the beginning of the other, so "iPad Pro" must not be read as the device "iPad"
    // followed by other text.
    const MobileDevice iPad {.id = QStringLiteral("AA11"), .name = QStringLiteral("iPad")};
    const MobileDevice iPadPro {.id = QStringLiteral("BB22"), .name = QStringLiteral("iPad Pro")};
    const QUrl iPadPhotos(QStringLiteral("wrenfold-device://aa11/photos"));
    const QUrl proPhotos(QStringLiteral("wrenfold-device://bb22/photos"));
    // Both orders are tried because a lookup that took the first matching prefix would pass with
    // one of them and fail with the other.
    for (const QList<MobileDevice> &order : {QList {iPad, iPadPro}, QList {iPadPro, iPad}}) {
        MobileDeviceService::shared().setDevices(order);
        EXPECT_EQ(MobileDeviceService::shared().photosURL("iPad Pro"), proPhotos);
        EXPECT_EQ(MobileDeviceService::shared().photosURL("iPad/Photos"), iPadPhotos);
        EXPECT_EQ(MobileDeviceService::shared().photosURL("IPAD PRO/PHOTOS"), proPhotos);
    }
    MobileDeviceService::shared().setDevices({});
}

} // namespace
} // namespace wf::test
