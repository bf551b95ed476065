// A device pane as a whole, header and content: the listing, the locked page and the dimmed
// listing under the disconnected card follow the device by themselves, without reloading the
// pane, and a card's root in the same pane brings the card header.

#include "browser/BrowserState.h"
#include "browser/widgets/BrowserView.h"
#include "devices/widgets/DeviceDisconnectedCard.h"
#include "devices/widgets/DeviceHeader.h"
#include "devices/widgets/DeviceLockedView.h"
#include "model/MobileDeviceService.h"
#include "offload/CameraCard.h"
#include "offload/widgets/CardHeader.h"
#include "platform/DefaultsStore.h"
#include "ui/widgets/AccentSplitButton.h"
#include "window/widgets/BrowserHeader.h"
#include "window/widgets/EnvironmentValues.h"
#include "support/CountingDefaultsStore.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

/// Loads are counted, never run: what the pane lists is set by the test.
class CountingPane : public BrowserState
{
public:
    using BrowserState::BrowserState;
    int loads = 0;

protected:
    void performLoad(const PaneTask &, const QUrl &) override { ++loads; }
};

FileItem photo(const QString &name)
{
    FileItem item;
    item.url = QUrl(QStringLiteral("wrenfold-device://phone-1/DCIM/") + name);
    item.name = name;
    item.size = 1000;
    item.utType = QStringLiteral("public.jpeg");
    return item;
}

MobileDevice phone(bool connected, bool locked)
{
    MobileDevice device;
    device.id = QStringLiteral("phone-1");
    device.name = QStringLiteral("Ann's phone");
    device.productType = QStringLiteral("iPhone15,4");
    device.osVersion = QStringLiteral("17.5");
    device.capacityBytes = 128'000'000'000;
    device.freeBytes = 32'000'000'000;
    device.batteryPercent = 57;
    device.isConnected = connected;
    device.isLocked = locked;
    return device;
}

QString shots()
{
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/device-pages");
    QDir().mkpath(folder);
    return folder;
}

class DevicePanePages : public ::testing::Test
{
public:
    CountingDefaultsStore defaults;
    TempTree tree;
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        MobileDeviceService::shared().resetForTesting();
    }
    void TearDown() override
    {
        MobileDeviceService::shared().resetForTesting();
        CameraCard::clearCardsForTesting();
        drainPools();
        platform::DefaultsStore::setShared(nullptr);
    }
};

} // namespace

TEST_F(DevicePanePages, TheContentAndTheHeaderFollowTheDeviceWithoutReloading)
{
    MobileDeviceService &devices = MobileDeviceService::shared();
    devices.setDevices({phone(true, false)});
    CountingPane pane(QUrl(QStringLiteral("wrenfold-device://phone-1/DCIM")));
    pane.setViewMode(ViewMode::list);
    pane.load();
    pane.setItems({photo(QStringLiteral("IMG_0001.JPG")), photo(QStringLiteral("IMG_0002.JPG"))});
    QWidget host;
    EnvironmentValues::setPaneChrome(&host, PaneChrome::full);
    auto *column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto *view = new BrowserView(&pane, &host);
    column->addWidget(view, 1);
    host.resize(760, 520);
    host.show();
    ASSERT_TRUE(waitUntil([&] { return pane.loads >= 1; }, 30000)) << "the first load";
    const int loads = pane.loads;

    // The listing and the disconnected card carry the pane's header; the locked page fills
    // the pane alone.
    auto header = [&]() -> BrowserHeader * {
        // The shown one: a replaced page's header may linger until its deletion comes.
        for (BrowserHeader *candidate : view->findChildren<BrowserHeader *>()) {
            if (candidate->isVisibleTo(view))
                return candidate;
        }
        return nullptr;
    };
    auto deviceHeader = [&] { return header() ? qobject_cast<DeviceHeader *>(header()->body()) : nullptr; };
    auto detail = [&] {
        auto *label = deviceHeader() ? deviceHeader()->findChild<QLabel *>(QStringLiteral("deviceHeader.detail")) : nullptr;
        return label ? label->text() : QString();
    };
    auto importShown = [&] {
        DeviceHeader *shown = deviceHeader();
        return shown && shown->importButton() && shown->importButton()->isVisibleTo(shown);
    };
    auto reaches = [&](PaneContent content) { return waitUntil([&] { return view->content() == content; }, 30000); };

    ASSERT_TRUE(reaches(PaneContent::listing));
    ASSERT_TRUE(deviceHeader());
    EXPECT_EQ(detail(), phone(true, false).subtitle());
    EXPECT_TRUE(importShown());
    host.grab().save(shots() + QStringLiteral("/connected.png"));

    struct Step {
        const char *name;
        bool connected, locked;
        PaneContent content;
    };
    const Step steps[] = {
        {"locked", true, true, PaneContent::deviceLocked},
        {"unlocked", true, false, PaneContent::listing},
        {"unplugged", false, false, PaneContent::deviceDisconnected},
        {"plugged in locked", true, true, PaneContent::deviceLocked},
        {"unplugged again", false, true, PaneContent::deviceDisconnected},
        {"back and unlocked", true, false, PaneContent::listing},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        devices.setDevices({phone(step.connected, step.locked)});
        ASSERT_TRUE(reaches(step.content));
        EXPECT_EQ(pane.loads, loads) << "the pane is not loaded again";
        EXPECT_EQ(pane.items().size(), 2) << "its listing is kept";
        if (step.content == PaneContent::deviceLocked) {
            // The listing's parts go after the event that replaced them.
            EXPECT_TRUE(waitUntil([&] { return !deviceHeader(); }, 30000)) << "the locked page stands alone";
        } else {
            ASSERT_TRUE(waitUntil([&] { return deviceHeader() && deviceHeader()->device().isConnected == step.connected; }, 30000));
            EXPECT_EQ(importShown(), step.connected);
        }
        switch (step.content) {
        case PaneContent::deviceLocked:
        {
            auto *locked = qobject_cast<DeviceLockedView *>(view->contentWidget());
            ASSERT_TRUE(locked);
            EXPECT_EQ(locked->findChild<QLabel *>(QStringLiteral("deviceLocked.title"))->text(), "Unlock your iPhone");
            if (QLatin1String(step.name) == QLatin1String("locked"))
                host.grab().save(shots() + QStringLiteral("/locked.png"));
            break;
        }
        case PaneContent::deviceDisconnected: {
            EXPECT_EQ(detail(), "Disconnected a moment ago");
            QWidget *content = view->contentWidget();
            ASSERT_TRUE(content->findChild<DeviceDisconnectedCard *>());
            bool dimmed = false;
            for (QWidget *child : content->findChildren<QWidget *>()) {
                if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(child->graphicsEffect()))
                    dimmed = dimmed || effect->opacity() < 1.0;
            }
            EXPECT_TRUE(dimmed) << "the listing stays, dimmed, under the card";
            if (QLatin1String(step.name) == QLatin1String("unplugged"))
                host.grab().save(shots() + QStringLiteral("/disconnected.png"));
            break;
        }
        default:
            EXPECT_EQ(detail(), phone(true, false).subtitle());
            break;
        }
    }

    // A card's root in the same pane: the card header in place of the device's.
    const QString card = tree.dir(QStringLiteral("EOS_DIGITAL"));
    tree.file(QStringLiteral("EOS_DIGITAL/DCIM/100CANON/IMG_1.JPG"), "x");
    CameraCard::addCardForTesting({QUrl::fromLocalFile(card), QStringLiteral("EOS_DIGITAL"), QStringLiteral("card-1")});
    pane.navigate(QUrl::fromLocalFile(card));
    ASSERT_TRUE(waitUntil([&] { return header() && qobject_cast<CardHeader *>(header()->body()); }, 30000));
    auto *cardHeader = qobject_cast<CardHeader *>(header()->body());
    ASSERT_TRUE(waitUntil([&] { return cardHeader->summary().has_value(); }, 60000));
    EXPECT_EQ(cardHeader->summary()->files, 1);
    pane.goBack();
    ASSERT_TRUE(waitUntil([&] { return deviceHeader(); }, 30000)) << "going back brings the device header again";
}
