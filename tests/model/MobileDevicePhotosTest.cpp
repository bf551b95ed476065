// Which typed texts name a connected phone's photos.

#include "model/MobileDeviceService.h"

#include <gtest/gtest.h>

namespace wf::test {
namespace {

TEST(MobileDevicePhotos, TheNameOfAConnectedDeviceAndItsPhotosOnly)
{
    MobileDevice unplugged{.id = QStringLiteral("OLD1"), .name = QStringLiteral("Ann's phone")};
    // Listed first and under the same name as a connected device, so a lookup that ignored
    // isConnected would not answer with a1b2.
    unplugged.isConnected = false;
    MobileDeviceService::shared().setDevices({
        unplugged,
        MobileDevice{.id = QStringLiteral("A1B2"), .name = QStringLiteral("Ann's phone")},
        MobileDevice{.id = QStringLiteral("C3"), .name = QStringLiteral("Ann")},
    });
    // The expected host is the device id in lower case: A1B2 becomes a1b2.
    const QUrl ann(QStringLiteral("wrenfold-device://a1b2/photos"));
    const QUrl short_(QStringLiteral("wrenfold-device://c3/photos"));
    struct Case {
        const char *typed;
        std::optional<QUrl> url;
    };
    // Letter case, outer whitespace and extra slashes do not matter, but only Photos may follow
    // the name. "Ann's" begins with the whole name of the device "Ann" and must still not match
    // it.
    const Case cases[] = {
        {"Ann's phone", ann},
        {"  ann's PHONE\n", ann},
        {"Ann's phone/Photos", ann},
        {"Ann's phone/photos/", ann},
        {"Ann's phone//PHOTOS", ann},
        {"Ann's phone/", ann},
        {"Ann's phone/Other", std::nullopt},
        {"Ann's phone/Photos/2024", std::nullopt},
        {"Ann's phones", std::nullopt},
        {"Ann/photos", short_},
        {"Ann's", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MobileDeviceService::shared().photosURL(QString::fromUtf8(c.typed)), c.url) << c.typed;
    // The service is shared by the whole process, so the list is emptied for later tests.
    MobileDeviceService::shared().setDevices({});
}

} // namespace
} // namespace wf::test
