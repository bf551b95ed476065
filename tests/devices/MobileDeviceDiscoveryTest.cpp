#include "FakeUsbmuxd.h"

#include "browser/BrowserState.h"
#include "devices/MobileDeviceDiscovery.h"
#include "model/MobileDeviceService.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"
#include "support/LogCapture.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace wf;
using namespace wf::test;

namespace {

// Upper case, as newer devices report theirs; locations carry it in lower case.
const QString kPhone = QStringLiteral("00008030-001A35E23C38802E");
const QString kTablet = QStringLiteral("00008103-000A1B2C3D4E5F60");

#define SKIP_WITHOUT(fake)                                                                                             \
    if (!(fake).skipReason().isEmpty())                                                                                \
    GTEST_SKIP() << (fake).skipReason().toStdString()

class MobileDeviceDiscoveryTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    MobileDeviceService &service = MobileDeviceService::shared();
    MobileDeviceDiscovery &discovery = MobileDeviceDiscovery::shared();

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        service.resetForTesting();
        discovery.resetForTesting();
        discovery.setTimeSourceForTesting(clock);
        MobileDeviceDiscovery::installServiceHooks();
    }
    void TearDown() override
    {
        discovery.resetForTesting();
        drainPools();
        QCoreApplication::processEvents();
        discovery.setTimeSourceForTesting(nullptr);
        service.resetForTesting();
        platform::DefaultsStore::setShared(nullptr);
    }

    std::optional<MobileDevice> record(const QString &udid) const { return service.device(udid); }
    bool connected(const QString &udid) const { return record(udid) && record(udid)->isConnected; }

    static int count(const QStringList &log, const QString &text)
    {
        return int(std::count_if(log.cbegin(), log.cend(), [&](const QString &line) { return line.contains(text); }));
    }
    static int sessions(const FakeUsbmuxd &fake) { return count(fake.log(), "lockdown StartSession"); }

    // Storage and battery figures for the fake's device.
    void setFigures(FakeUsbmuxd &fake, const QString &udid)
    {
        ASSERT_TRUE(fake.command(QStringLiteral("set %1 com.apple.disk_usage %2")
                                     .arg(udid, fake.plistFile("<dict><key>TotalDataCapacity</key><integer>100</integer>"
                                                               "<key>TotalSystemCapacity</key><integer>20</integer>"
                                                               "<key>AmountDataAvailable</key><integer>30</integer></dict>"))));
        ASSERT_TRUE(fake.command(QStringLiteral("set %1 com.apple.mobile.battery %2")
                                     .arg(udid, fake.plistFile("<dict><key>BatteryCurrentCapacity</key><integer>57</integer></dict>"))));
    }
    void settle()
    {
        drainPools();
        platform::ManualTimeSource::deliverQueuedCalls();
        drainPools();
        platform::ManualTimeSource::deliverQueuedCalls();
    }
};

QUrl photos(const QString &udid)
{
    return QUrl(QStringLiteral("wrenfold-device://%1/photos").arg(udid.toLower()));
}

} // namespace

TEST_F(MobileDeviceDiscoveryTest, ADeviceIsListedRefreshedAndKeptWhenUnpluggedAndPluggedInAgain)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    ASSERT_TRUE(fake.attachPaired(kPhone));
    setFigures(fake, kPhone);
    QSignalSpy changed(&service, &MobileDeviceService::devicesChanged);
    int notices = 0;
    QObject listening; // the observer goes with the test
    platform::NotificationCenter::shared().addObserver(QString::fromLatin1(MobileDeviceService::kDevicesDidChange), &listening,
                                                       [&](const platform::Notification &) { ++notices; });

    service.start();
    ASSERT_TRUE(waitUntil([&] { return record(kPhone) && record(kPhone)->batteryPercent; }, 60000));
    MobileDevice device = *record(kPhone);
    EXPECT_EQ(device.id, kPhone);
    EXPECT_EQ(device.name, "Test iPhone");
    EXPECT_EQ(device.deviceClass, MobileDevice::Class::iPhone);
    EXPECT_EQ(device.productType, "iPhone14,2");
    EXPECT_EQ(device.osVersion, "17.0");
    EXPECT_TRUE(device.isConnected);
    EXPECT_EQ(device.capacityBytes, 120);
    EXPECT_EQ(device.freeBytes, 30);
    EXPECT_EQ(device.batteryPercent, 57);
    EXPECT_FALSE(device.isCharging);
    EXPECT_EQ(changed.count(), 2) << "the record, then its figures";
    EXPECT_EQ(notices, changed.count());
    EXPECT_EQ(sessions(fake), 1);

    clock->advanceBy(60s);
    ASSERT_TRUE(waitUntil([&] { return sessions(fake) == 2; }, 60000));
    settle();
    EXPECT_EQ(changed.count(), 2) << "the same figures change nothing";

    ASSERT_TRUE(fake.command("detach " + kPhone));
    ASSERT_TRUE(waitUntil([&] { return record(kPhone) && !record(kPhone)->isConnected; }, 60000));
    EXPECT_EQ(notices, changed.count());
    clock->advanceBy(120s);
    settle();
    EXPECT_EQ(sessions(fake), 2) << "no refresh of an unplugged device";

    device = *record(kPhone);
    device.isLocked = true;
    service.update(device);
    ASSERT_TRUE(fake.attachPaired(kPhone));
    ASSERT_TRUE(waitUntil([&] { return connected(kPhone); }, 60000));
    EXPECT_EQ(service.devices().size(), 1);
    EXPECT_TRUE(record(kPhone)->isLocked) << "the lock is the photo session's to change";
}

TEST_F(MobileDeviceDiscoveryTest, ADeviceThatCannotBeAskedIsAnIPhoneWithoutDetails)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    ASSERT_TRUE(fake.attachPaired(kPhone));
    ASSERT_TRUE(fake.command("refuse-connect " + kPhone));
    LogCapture log("com.fenwickery.wrenfold.device");
    service.start();
    ASSERT_TRUE(waitUntil([&] { return record(kPhone).has_value(); }, 60000));
    const MobileDevice device = *record(kPhone);
    EXPECT_EQ(device.name, "iPhone");
    EXPECT_EQ(device.deviceClass, MobileDevice::Class::iPhone);
    EXPECT_EQ(device.productType, "");
    EXPECT_EQ(device.osVersion, "");
    EXPECT_TRUE(device.isConnected);
    ASSERT_TRUE(waitUntil([&] { return log.count("lockdown session:") == 1; }, 60000));
}

TEST_F(MobileDeviceDiscoveryTest, WithoutAPairRecordNoFiguresAreReadAndTheNextRefreshTriesAgain)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    ASSERT_TRUE(fake.command("attach " + kPhone));
    LogCapture log("com.fenwickery.wrenfold.device");
    service.start();
    ASSERT_TRUE(waitUntil([&] { return log.count("no pair record") == 1; }, 60000));
    EXPECT_FALSE(record(kPhone)->capacityBytes.has_value());
    EXPECT_FALSE(record(kPhone)->batteryPercent.has_value());
    clock->advanceBy(59s);
    settle();
    EXPECT_EQ(log.count("no pair record"), 1);
    clock->advanceBy(1s);
    ASSERT_TRUE(waitUntil([&] { return log.count("no pair record") == 2; }, 60000));
    EXPECT_EQ(sessions(fake), 0);
}

TEST_F(MobileDeviceDiscoveryTest, TheTrustAnswerReadsTheFiguresAtOnce)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    ASSERT_TRUE(fake.command("attach " + kPhone));
    setFigures(fake, kPhone);
    LogCapture log("com.fenwickery.wrenfold.device");
    service.start();
    ASSERT_TRUE(waitUntil([&] { return log.count("no pair record") == 1; }, 60000));
    // The person answers "Trust": the daemon keeps the record and says so.
    ASSERT_TRUE(fake.command(QStringLiteral("pair-record %1 %2").arg(kPhone, fake.pairRecord())));
    ASSERT_TRUE(fake.command("paired " + kPhone));
    ASSERT_TRUE(waitUntil([&] { return record(kPhone)->capacityBytes.has_value(); }, 60000));
    EXPECT_EQ(record(kPhone)->batteryPercent, 57);
}

TEST_F(MobileDeviceDiscoveryTest, StorageReadBeforeAFailingBatteryIsKept)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    ASSERT_TRUE(fake.attachPaired(kPhone));
    setFigures(fake, kPhone);
    ASSERT_TRUE(fake.command("fail-domain " + kPhone + " com.apple.mobile.battery"));
    LogCapture log("com.fenwickery.wrenfold.device");
    service.start();
    ASSERT_TRUE(waitUntil([&] { return record(kPhone) && record(kPhone)->capacityBytes; }, 60000));
    EXPECT_EQ(record(kPhone)->freeBytes, 30);
    EXPECT_FALSE(record(kPhone)->batteryPercent.has_value());
    EXPECT_EQ(log.count("lockdown session:"), 1);
}

TEST_F(MobileDeviceDiscoveryTest, OnlyDevicesOnTheCableAndWithAUdidBecomeRecords)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    LogCapture log("com.fenwickery.wrenfold.device");
    ASSERT_TRUE(fake.command("attach " + kTablet + " Network"));
    service.start();
    ASSERT_TRUE(waitUntil([&] { return log.count("usbmux attached id=1 conn=Network") == 1; }, 60000));
    ASSERT_TRUE(fake.command("raw-event "
                             + FakeUsbmuxd::frameHex("<dict><key>MessageType</key><string>Attached</string>"
                                                     "<key>DeviceID</key><integer>9</integer><key>Properties</key>"
                                                     "<dict><key>SerialNumber</key><string>../x</string></dict></dict>")));
    ASSERT_TRUE(fake.attachPaired(kPhone));
    ASSERT_TRUE(waitUntil([&] { return record(kPhone).has_value(); }, 60000));
    settle();
    EXPECT_EQ(service.devices().size(), 1);
    EXPECT_FALSE(record(kTablet).has_value());
}

TEST_F(MobileDeviceDiscoveryTest, ADeviceUnpluggedWhileItsFactsAreReadIsNeverShownConnected)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    LogCapture log("com.fenwickery.wrenfold.device");
    service.start();
    ASSERT_TRUE(waitUntil([&] { return count(fake.log(), "Listen") == 1; }, 60000));
    {
        HeldPool held(platform::ThreadPools::userInitiated());
        ASSERT_TRUE(fake.attachPaired(kPhone));
        ASSERT_TRUE(waitUntil([&] { return log.count("usbmux attached") == 1; }, 60000));
        ASSERT_TRUE(fake.command("detach " + kPhone));
        ASSERT_TRUE(waitUntil([&] { return log.count("usbmux detached") == 1; }, 60000));
    }
    settle();
    EXPECT_FALSE(connected(kPhone));
    EXPECT_EQ(sessions(fake), 0);
}

TEST_F(MobileDeviceDiscoveryTest, ADaemonThatComesBackReportsItsDevicesAgainAndSettlesThoseThatLeft)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    ASSERT_TRUE(fake.attachPaired(kPhone));
    ASSERT_TRUE(fake.attachPaired(kTablet));
    BrowserState tabletPane(photos(kTablet));
    BrowserState phonePane(photos(kPhone));
    service.start();
    ASSERT_TRUE(waitUntil([&] { return connected(kPhone) && connected(kTablet); }, 60000));
    settle();
    QSignalSpy tabletReloads(&tabletPane, &BrowserState::refreshTokenChanged);
    const int connectsBefore = count(fake.log(), "Connect");

    ASSERT_TRUE(fake.stop());
    ASSERT_TRUE(waitUntil([&] { return clock->activeTimerCount() == 3; }, 60000)) << "two refreshes and the retry";
    clock->advanceBy(5s); // the daemon is still away: one more try
    ASSERT_TRUE(waitUntil([&] { return discovery.connectionAttempts() == 2 && clock->activeTimerCount() == 3; }, 60000));
    EXPECT_TRUE(connected(kPhone) && connected(kTablet)) << "a lost daemon says nothing about its devices";

    // It comes back knowing only the phone: the tablet left while it was away.
    ASSERT_TRUE(fake.startAgain());
    ASSERT_TRUE(fake.attachPaired(kPhone));
    clock->advanceBy(5s);
    ASSERT_TRUE(waitUntil([&] { return !connected(kTablet); }, 60000));
    ASSERT_TRUE(waitUntil([&] { return tabletReloads.count() == 1; }, 60000));
    ASSERT_TRUE(waitUntil([&] { return count(fake.log(), "Connect") > connectsBefore; }, 60000)) << "the phone is asked again";
    settle();
    EXPECT_EQ(discovery.connectionAttempts(), 3);
    EXPECT_TRUE(connected(kPhone));
    EXPECT_EQ(service.devices().size(), 2);
    // The tablet's own panes hear of it once; its record stays.
    EXPECT_EQ(tabletReloads.count(), 1);

    // Detached events of the new connection still reach the phone.
    ASSERT_TRUE(fake.command("detach " + kPhone));
    ASSERT_TRUE(waitUntil([&] { return !connected(kPhone); }, 60000));
}

TEST_F(MobileDeviceDiscoveryTest, WithoutADaemonItTriesEveryFiveSecondsAndNothingInBetween)
{
    TempTree tree;
    ScopedEnvironment environment;
    environment.set("USBMUXD_SOCKET_ADDRESS", "UNIX:" + tree("usbmuxd"));
    service.start();
    ASSERT_TRUE(waitUntil([&] { return clock->activeTimerCount() == 1; }, 60000));
    EXPECT_EQ(discovery.connectionAttempts(), 1);
    for (int attempt = 2; attempt <= 6; ++attempt) {
        clock->advanceBy(4900ms);
        settle();
        EXPECT_EQ(discovery.connectionAttempts(), attempt - 1);
        clock->advanceBy(100ms);
        ASSERT_TRUE(waitUntil([&] { return discovery.connectionAttempts() == attempt && clock->activeTimerCount() == 1; }, 60000));
    }
    clock->advanceBy(4900ms);
    settle();
    EXPECT_EQ(discovery.connectionAttempts(), 6) << "six tries in the first 30 seconds";
    service.start();
    EXPECT_EQ(discovery.connectionAttempts(), 6) << "a second start starts nothing";
}

TEST_F(MobileDeviceDiscoveryTest, PanesOnADeviceReloadWhenItComesAndGoesAndOthersDoNot)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    BrowserState tab(photos(kPhone));
    BrowserState split(QUrl(QStringLiteral("wrenfold-device://%1").arg(kPhone.toLower())));
    BrowserState other(photos(kTablet));
    settle();
    QSignalSpy tabReloads(&tab, &BrowserState::refreshTokenChanged);
    QSignalSpy splitReloads(&split, &BrowserState::refreshTokenChanged);
    QSignalSpy otherReloads(&other, &BrowserState::refreshTokenChanged);

    service.start();
    ASSERT_TRUE(fake.attachPaired(kPhone));
    ASSERT_TRUE(waitUntil([&] { return tabReloads.count() == 1 && splitReloads.count() == 1; }, 60000));
    ASSERT_TRUE(fake.command("detach " + kPhone));
    ASSERT_TRUE(waitUntil([&] { return tabReloads.count() == 2 && splitReloads.count() == 2; }, 60000));
    settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(tabReloads.count(), 2);
    EXPECT_EQ(splitReloads.count(), 2);
    EXPECT_EQ(otherReloads.count(), 0);
}
