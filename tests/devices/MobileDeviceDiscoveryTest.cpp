#include "FakeUsbmuxd.h"

#include "browser/BrowserState.h"
#include "devices/DevicePhotosSession.h"
#include "devices/MobileDeviceDiscovery.h"
#include "model/MobileDeviceService.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"
#include "remote/RemoteSessionRegistry.h"
#include "support/LogCapture.h"
#include "support/ScriptedCameraDevice.h"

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
    std::shared_ptr<ScriptedCameraBrowser> cameras = std::make_shared<ScriptedCameraBrowser>();

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        service.resetForTesting();
        discovery.resetForTesting();
        discovery.setTimeSourceForTesting(clock);
        discovery.setCameraBrowserForTesting(cameras);
        MobileDeviceDiscovery::installServiceHooks();
    }
    void TearDown() override
    {
        discovery.resetForTesting();
        RemoteSessionRegistry::shared().closeSessionsForTesting();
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
    // Both cameras are there, so that no look for them is due while the timers are counted.
    cameras->cameras = {{QStringLiteral("usb:001,002"), QStringLiteral("Apple iPhone"), kPhone},
                        {QStringLiteral("usb:001,003"), QStringLiteral("Apple iPad"), kTablet}};
    service.start();
    ASSERT_TRUE(waitUntil([&] { return connected(kPhone) && connected(kTablet); }, 60000));
    settle();
    clock->advanceBy(1s);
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

namespace {

// The phone's USB serial: its UDID without the hyphen.
const QString kPhoneSerial = QStringLiteral("00008030001A35E23C38802E");

platform::CameraInfo phoneCamera(const QString &serial = kPhoneSerial)
{
    return {QStringLiteral("usb:001,012"), QStringLiteral("Apple iPhone"), serial};
}

} // namespace

TEST(MobileDeviceCameras, ASerialMatchesAUdidWhenEqualOrSharingItsFirstAndLastEightCharacters)
{
    const struct {
        const char *serial;
        const char *udid;
        bool matches;
    } cases[] = {
        {"00008030001A35E23C38802E", "00008030-001A35E23C38802E", true},
        {"00008030001a35e23c38802e", "00008030-001A35E23C38802E", true},
        {"00008030-001A35E23C38802E", "00008030-001a35e23c38802e", true},
        {"00008030FFFFFFFFFFFFFFFF", "00008030-001A35E23C38802E", false}, // only the first 8
        {"FFFFFFFF001A35E23C38802E", "00008030-001A35E23C38802E", false}, // only the last 8
        {"", "00008030-001A35E23C38802E", false},
        {"a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6e7f8a9b0", "A1B2C3D4E5F6A7B8C9D0E1F2A3B4C5D6E7F8A9B0", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.serial) + " / " + c.udid);
        EXPECT_EQ(MobileDeviceDiscovery::cameraMatches(QString::fromLatin1(c.serial), QString::fromLatin1(c.udid)), c.matches);
    }
}

TEST_F(MobileDeviceDiscoveryTest, ACameraSeenBeforeItsDeviceIsHandedToTheSessionAtAttach)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    cameras->cameras = {phoneCamera(), {QStringLiteral("usb:001,013"), QStringLiteral("Canon"), QString()}};
    LogCapture log("com.fenwickery.wrenfold.device");
    service.start();
    settle();
    ASSERT_EQ(discovery.pendingCameras().size(), 2) << "no device yet, and one camera without a serial";
    EXPECT_EQ(log.count("camera added Apple iPhone serial=00008030001A35E23C38802E"), 1);

    ASSERT_TRUE(fake.attachPaired(kPhone));
    ASSERT_TRUE(waitUntil([&] { return connected(kPhone); }, 60000));
    const std::shared_ptr<DevicePhotosSession> session = discovery.photosSession(kPhone);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->camera(), cameras->devices.value(phoneCamera().port));
    EXPECT_EQ(discovery.pendingCameras().size(), 1);
    EXPECT_EQ(discovery.pendingCameras().first().model, "Canon") << "a camera without a serial never matches";
    EXPECT_EQ(RemoteSessionRegistry::shared().sessionForKey("wrenfold-device://" + kPhone.toLower()), session);
    EXPECT_EQ(service.photosSession(kPhone.toLower()), session);

    // The camera going away is the session's to hear.
    cameras->cameras.clear();
    clock->advanceBy(2s);
    settle();
    EXPECT_FALSE(session->hasCamera());
    EXPECT_TRUE(discovery.pendingCameras().isEmpty());
}

TEST_F(MobileDeviceDiscoveryTest, ACameraAfterTheAttachIsHandedOverAtOnceAndReloadsOnlyItsDevicesPanes)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    service.start();
    ASSERT_TRUE(fake.attachPaired(kPhone));
    ASSERT_TRUE(fake.attachPaired(kTablet));
    ASSERT_TRUE(waitUntil([&] { return connected(kPhone) && connected(kTablet); }, 60000));
    settle();
    ASSERT_TRUE(discovery.photosSession(kPhone));
    EXPECT_FALSE(discovery.photosSession(kPhone)->hasCamera());
    QSignalSpy reloads(&service, &MobileDeviceService::tabsShouldReload);

    // The phone's PTP interface comes a moment after its cable.
    cameras->cameras = {phoneCamera()};
    clock->advanceBy(2s);
    settle();
    ASSERT_TRUE(discovery.photosSession(kPhone)->hasCamera());
    EXPECT_FALSE(discovery.photosSession(kTablet)->hasCamera());
    ASSERT_EQ(reloads.count(), 1);
    EXPECT_EQ(reloads.first().first().toString(), kPhone);
    EXPECT_TRUE(connected(kPhone));
    EXPECT_TRUE(discovery.pendingCameras().isEmpty());
}

TEST_F(MobileDeviceDiscoveryTest, CamerasAreLookedForAfterTheCableAndForThirtySecondsWhileADeviceHasNone)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    service.start();
    settle();
    EXPECT_EQ(cameras->scans, 1) << "one look at start";
    clock->advanceBy(60s);
    settle();
    EXPECT_EQ(cameras->scans, 1) << "nothing while no device waits for its camera";

    ASSERT_TRUE(fake.attachPaired(kPhone));
    ASSERT_TRUE(waitUntil([&] { return connected(kPhone); }, 60000));
    settle();
    const int atAttach = cameras->scans;
    for (int second = 0; second < 30; ++second) {
        clock->advanceBy(1s);
        settle();
    }
    EXPECT_GE(cameras->scans - atAttach, 15) << "every 2 s, and once a second after the cable";
    const int afterWait = cameras->scans;
    for (int second = 0; second < 30; ++second) {
        clock->advanceBy(1s);
        settle();
    }
    EXPECT_LE(cameras->scans - afterWait, 1) << "the wait ends 30 s after the attach";
    const int quiet = cameras->scans;

    ASSERT_TRUE(fake.command("detach " + kPhone));
    ASSERT_TRUE(waitUntil([&] { return !connected(kPhone); }, 60000));
    settle();
    clock->advanceBy(1s);
    settle();
    EXPECT_EQ(cameras->scans, quiet + 1) << "a look 1 s after the detach";
}

TEST_F(MobileDeviceDiscoveryTest, ADeviceUnpluggedAndPluggedInAgainKeepsItsOneSession)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    cameras->cameras = {phoneCamera()};
    service.start();
    ASSERT_TRUE(fake.attachPaired(kPhone));
    ASSERT_TRUE(waitUntil([&] { return connected(kPhone); }, 60000));
    const std::shared_ptr<DevicePhotosSession> session = discovery.photosSession(kPhone);
    ASSERT_TRUE(session);
    const QString key = "wrenfold-device://" + kPhone.toLower();

    ASSERT_TRUE(fake.command("detach " + kPhone));
    ASSERT_TRUE(waitUntil([&] { return !connected(kPhone); }, 60000));
    EXPECT_EQ(RemoteSessionRegistry::shared().sessionForKey(key), session) << "a detach neither closes nor forgets it";
    cameras->cameras.clear();
    clock->advanceBy(1s);
    settle();
    EXPECT_FALSE(session->hasCamera());

    cameras->cameras = {phoneCamera()};
    ASSERT_TRUE(fake.attachPaired(kPhone));
    ASSERT_TRUE(waitUntil([&] { return connected(kPhone); }, 60000));
    clock->advanceBy(1s);
    settle();
    EXPECT_EQ(discovery.photosSession(kPhone), session);
    EXPECT_EQ(RemoteSessionRegistry::shared().sessionForKey(key), session);
    EXPECT_TRUE(session->hasCamera());
}
