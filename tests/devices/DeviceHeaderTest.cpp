// The header of a device pane, the page of a locked device and the card over an unplugged
// one: what they say, how the Import New button and its menu behave, and how the pane
// switches between its pages as the device locks, unlocks and leaves.

#include "browser/BrowserState.h"
#include "browser/PaneHost.h"
#include "devices/DeviceImport.h"
#include "devices/widgets/DeviceDisconnectedCard.h"
#include "devices/widgets/DeviceHeader.h"
#include "devices/widgets/DeviceLockedView.h"
#include "model/MobileDeviceService.h"
#include "operations/DeviceImportRun.h"
#include "platform/DefaultsStore.h"
#include "ui/ControlColors.h"
#include "ui/widgets/AccentSplitButton.h"
#include "window/widgets/EnvironmentValues.h"
#include "support/CountingDefaultsStore.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

const QString kPhone = QStringLiteral("00008030-001A35E23C38802E");

QString shots()
{
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/device-header");
    QDir().mkpath(folder);
    return folder;
}

MobileDevice phone()
{
    MobileDevice device;
    device.id = kPhone;
    device.name = QStringLiteral("Studio Phone");
    device.productType = QStringLiteral("iPhone15,4");
    device.osVersion = QStringLiteral("17.5");
    device.capacityBytes = 128'000'000'000;
    device.freeBytes = 32'000'000'000;
    device.batteryPercent = 57;
    return device;
}

struct Recorded {
    BrowserState *pane = nullptr;
    bool chooseFolder = false;
    int calls = 0;
};

class DeviceHeaderTest : public ::testing::Test
{
public:
    CountingDefaultsStore defaults;
    MobileDeviceService &devices = MobileDeviceService::shared();
    TempTree home;
    Recorded recorded;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        devices.resetForTesting();
        devices.update(phone());
        DeviceImport::setImportNewForTesting([this](BrowserState *pane, PaneHost *, bool choose) {
            recorded.pane = pane;
            recorded.chooseFolder = choose;
            ++recorded.calls;
        });
    }
    void TearDown() override
    {
        DeviceImport::setImportNewForTesting({});
        devices.resetForTesting();
        platform::DefaultsStore::setShared(nullptr);
        drainPools();
    }

    /// A pane on a local folder holding `files` files: the header reads only its items.
    std::unique_ptr<BrowserState> paneWith(int files)
    {
        const QString folder = home.dir(QStringLiteral("listing"));
        for (int i = 0; i < files; ++i)
            home.file(QStringLiteral("listing/IMG_%1.JPG").arg(i), "x");
        auto pane = std::make_unique<BrowserState>(QUrl::fromLocalFile(folder));
        pane->load();
        EXPECT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == files; }, 60000));
        return pane;
    }
    static QLabel *part(const QWidget &header, const char *name)
    {
        return header.findChild<QLabel *>(QString::fromLatin1(name));
    }
};

} // namespace

TEST_F(DeviceHeaderTest, TheHeaderShowsTheDeviceAndOffersImportOnlyWithItemsListed)
{
    auto pane = paneWith(0);
    QWidget window;
    auto *header = new DeviceHeader(phone(), pane.get(), &window);
    window.resize(900, 100);
    header->resize(900, 100);
    window.show();
    EXPECT_EQ(part(*header, "browserHeaderTitle")->accessibleName(), "Studio Phone");
    EXPECT_EQ(part(*header, "deviceHeader.detail")->text(), phone().subtitle());
    EXPECT_EQ(part(*header, "deviceHeader.battery")->text(), "· 57 %");
    ASSERT_NE(header->importButton(), nullptr);
    EXPECT_FALSE(header->importButton()->isVisible()) << "nothing listed, nothing to import";

    home.file(QStringLiteral("listing/IMG_9.JPG"), "x");
    pane->reload();
    ASSERT_TRUE(waitUntil([&] { return header->importButton()->isVisible(); }, 60000))
        << pane->items().size() << " " << pane->isLoading() << " " << header->importButton()->isVisibleTo(header);
    ASSERT_TRUE(waitUntil([&] { return header->importButton()->title() == "Import New…"; }, 60000))
        << "nothing remembered, no next pane";
    EXPECT_EQ(header->importButton()->primaryButton()->toolTip(), DeviceHeader::importToolTip());
    EXPECT_EQ(header->importButton()->menuButton()->accessibleName(), DeviceHeader::menuToolTip());
    EXPECT_EQ(header->importButton()->menuButton()->objectName(), "deviceImport.menu");
    header->importButton()->primaryButton()->click();
    EXPECT_EQ(recorded.calls, 1);
    EXPECT_EQ(recorded.pane, pane.get());
    EXPECT_FALSE(recorded.chooseFolder);
    header->grab().save(shots() + "/header-connected.png");

    // A remembered folder names the button, once found off the GUI thread.
    DeviceImport::remember(QUrl::fromLocalFile(home.dir("Camera Roll")), kPhone, "Studio Phone", std::nullopt, defaults);
    home.file(QStringLiteral("listing/IMG_10.JPG"), "x");
    pane->reload();
    ASSERT_TRUE(waitUntil([&] { return header->importButton()->title() == "Import New into Camera Roll"; }, 60000));

    // Unplugged: the header stays, dimmed, without the button.
    MobileDevice away = phone();
    away.isConnected = false;
    devices.update(away);
    EXPECT_EQ(part(*header, "deviceHeader.detail")->text(), "Disconnected a moment ago");
    EXPECT_FALSE(header->importButton()->isVisible());
    EXPECT_FALSE(part(*header, "deviceHeader.battery")->isVisible());
    EXPECT_DOUBLE_EQ(header->findChild<DeviceGlyph *>()->opacity(), 0.45);
    header->grab().save(shots() + "/header-disconnected.png");
}

TEST_F(DeviceHeaderTest, TheChargeIsColouredAndNamedAndLeftOutWhenUnknown)
{
    const struct {
        std::optional<int> percent;
        bool charging;
        const char *text;
        const char *name;
        QColor color;
    } cases[] = {
        {20, false, "· 20 %", "Battery", ControlColors::error()},
        {21, false, "· 21 %", "Battery", ControlColors::secondary()},
        {80, true, "· 80 %", "Charging", ControlColors::success()},
        {std::nullopt, false, nullptr, nullptr, QColor()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "none");
        MobileDevice device = phone();
        device.batteryPercent = c.percent;
        device.isCharging = c.charging;
        QWidget window;
        auto *header = new DeviceHeader(device, nullptr, &window);
        window.show();
        EXPECT_EQ(header->importButton(), nullptr) << "no pane, no button";
        EXPECT_EQ(part(*header, "deviceHeader.detail")->text(), device.subtitle());
        QLabel *battery = part(*header, "deviceHeader.battery");
        QLabel *symbol = part(*header, "deviceHeader.batterySymbol");
        if (!c.text) {
            EXPECT_FALSE(battery->isVisible());
            EXPECT_FALSE(symbol->isVisible());
            continue;
        }
        EXPECT_TRUE(battery->isVisible());
        EXPECT_EQ(battery->text(), c.text);
        EXPECT_EQ(symbol->accessibleName(), c.name);
        EXPECT_EQ(symbol->property("symbolColor").value<QColor>(), c.color);
    }
}

TEST_F(DeviceHeaderTest, MediumChromeMakesTheGlyphAndTheNameSmaller)
{
    const struct {
        PaneChrome chrome;
        int glyph;
        int name;
    } cases[] = {{PaneChrome::full, 48, 22}, {PaneChrome::medium, 36, 17}, {PaneChrome::compact, 48, 22}};
    for (const auto &c : cases) {
        QWidget window;
        EnvironmentValues::setPaneChrome(&window, c.chrome);
        auto *header = new DeviceHeader(phone(), nullptr, &window);
        window.show();
        EXPECT_EQ(header->findChild<DeviceGlyph *>()->width(), c.glyph);
        EXPECT_EQ(part(*header, "browserHeaderTitle")->font().pixelSize(), c.name);
    }
}

TEST_F(DeviceHeaderTest, TheMenuChoosesTheFolderAndTheSortingAndStoresOnlyAChange)
{
    auto pane = paneWith(2);
    QWidget window;
    auto *header = new DeviceHeader(phone(), pane.get(), &window);
    window.show();
    DeviceImport::setGrouping(DeviceImport::Grouping::month, kPhone, defaults);
    QMenu *menu = header->importMenu();
    ASSERT_NE(menu, nullptr);
    QMetaObject::invokeMethod(menu, "aboutToShow");
    QStringList rows;
    QString checked;
    for (QAction *action : menu->actions()) {
        rows << (action->isSeparator() ? (action->text().isEmpty() ? QStringLiteral("|") : "[" + action->text() + "]") : action->text());
        if (action->isChecked())
            checked = action->text();
    }
    EXPECT_EQ(rows, (QStringList{"Choose Folder…", "[Sort into Folders]", "No Folders", "|", "By Day", "By Month", "By Trip",
                                 "|", "By Place", "By Kind"}));
    EXPECT_EQ(checked, "By Month");
    // The shipped table names places: every sorting can be chosen, By Place with no excuse.
    for (QAction *row : menu->actions()) {
        EXPECT_TRUE(row->isEnabled()) << row->text().toStdString();
        EXPECT_FALSE(row->toolTip().contains(QStringLiteral("aren\u2019t available"))) << row->text().toStdString();
    }

    auto action = [&](const QString &title) {
        for (QAction *found : menu->actions())
            if (found->text() == title)
                return found;
        return static_cast<QAction *>(nullptr);
    };
    const int writes = defaults.writesOf(DeviceImport::groupingKey(kPhone));
    action("By Month")->trigger();
    EXPECT_EQ(defaults.writesOf(DeviceImport::groupingKey(kPhone)), writes) << "the checked one stores nothing";
    action("By Kind")->trigger();
    EXPECT_EQ(DeviceImport::grouping(kPhone, defaults), DeviceImport::Grouping::kind);
    EXPECT_TRUE(action("By Kind")->isChecked());
    EXPECT_FALSE(action("By Month")->isChecked());
    action("By Place")->trigger();
    EXPECT_EQ(DeviceImport::grouping(kPhone, defaults), DeviceImport::Grouping::place);

    action("Choose Folder…")->trigger();
    EXPECT_EQ(recorded.calls, 1);
    EXPECT_TRUE(recorded.chooseFolder);
}

TEST_F(DeviceHeaderTest, TheLockedPageAsksToUnlockTheKindOfDevice)
{
    const struct {
        MobileDevice::Class deviceClass;
        const char *title;
        const char *glyph;
    } cases[] = {
        {MobileDevice::Class::iPhone, "Unlock your iPhone", "iphone"},
        {MobileDevice::Class::iPad, "Unlock your iPad", "ipad"},
        {MobileDevice::Class::iPod, "Unlock your iPod touch", "ipodtouch"},
    };
    for (const auto &c : cases) {
        MobileDevice device = phone();
        device.deviceClass = c.deviceClass;
        device.isLocked = true;
        DeviceLockedView page(device);
        page.resize(600, 400);
        page.show();
        EXPECT_EQ(page.findChild<QLabel *>("deviceLocked.title")->text(), c.title);
        EXPECT_EQ(page.findChild<QLabel *>("deviceLocked.explanation")->text(),
                  QStringLiteral("Wrenfold can only see your photos and files while the %1 is unlocked and trusts this computer.")
                      .arg(DeviceImport::kindWord(c.deviceClass)));
        EXPECT_EQ(page.findChild<QLabel *>("deviceLocked.note")->text(), "This page changes on its own as soon as you unlock it.");
        EXPECT_EQ(DeviceGlyph::symbolName(c.deviceClass), c.glyph);
        if (c.deviceClass == MobileDevice::Class::iPod)
            page.grab().save(shots() + "/locked-page.png");
    }
    DeviceDisconnectedCard card(phone());
    card.resize(600, 400);
    card.show();
    EXPECT_EQ(card.findChild<QLabel *>("deviceDisconnected.title")->text(), "Studio Phone has been disconnected");
    EXPECT_EQ(card.findChild<QLabel *>("deviceDisconnected.note")->text(), "Plug it back in and this page picks up where it was.");
    card.grab().save(shots() + "/disconnected-card.png");
}
