/*
 * Drives the lockdown client and its sessions against the fake daemon, from plain device facts to
 * storage, battery, refused sessions and leftover key files. A test builds a fixture, skips if it
 * cannot run, attaches the phone with a pair record, and shapes its answers with commands before
 * the client connects. Results are then checked from two sides: what the client returned, and what
 * the fake's log says was asked and whether it went over TLS. The table tests build a new fixture
 * for each case, so neither settings nor log lines carry over.
 */
#include "FakeUsbmuxd.h"

#include "devices/LockdownClient.h"

#include <QtCore/QDirIterator>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

const QString kUdid = QStringLiteral("00008030-001A2B3C4D5E6F70");

// GTEST_SKIP() returns from the function it stands in, so this belongs directly in a test's body,
// before any other use of the fixture. Inside a loop it ends the whole test, not just one case.
#define SKIP_WITHOUT(fake)                                                                                             \
    if (!(fake).skipReason().isEmpty())                                                                                \
    GTEST_SKIP() << (fake).skipReason().toStdString()

// The record as the device service gets it: from the daemon.
QVariantMap pairRecordFromDaemon()
{
    auto client = UsbmuxClient::open();
    if (!client)
        return {};
    const auto record = (*client)->readPairRecord(kUdid);
    // There are two layers to unwrap: the request may fail, or it may succeed with no record. Both
    // end as an empty map, which openSession() passes on as it is.
    return record && *record ? **record : QVariantMap();
}

std::expected<std::unique_ptr<LockdownSession>, LockdownError> openSession()
{
    return LockdownSession::open(kUdid, pairRecordFromDaemon());
}

// Builds a dictionary body for plistFile(): {{"TotalDataCapacity", 1000}} becomes
// <dict><key>TotalDataCapacity</key><integer>1000</integer></dict>. The key is filled in before
// the value, so it must not contain a % marker itself.
QString integers(std::initializer_list<std::pair<const char *, qint64>> entries)
{
    QString body;
    for (const auto &[key, value] : entries)
        body += QStringLiteral("<key>%1</key><integer>%2</integer>").arg(QLatin1String(key)).arg(value);
    return QStringLiteral("<dict>%1</dict>").arg(body);
}

} // namespace

TEST(LockdownFake, TheStockToolsTakeItForAPhone)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    if (!hasProgram("idevice_id") || !hasProgram("ideviceinfo"))
        GTEST_SKIP() << "needs libimobiledevice-utils";
    ASSERT_TRUE(fake.attachPaired(kUdid));
    ASSERT_TRUE(fake.command(QStringLiteral("set %1 com.apple.disk_usage %2")
                                 .arg(kUdid, fake.plistFile(integers({{"TotalDataCapacity", 1000}})))));

    // These programs share no code with the fixture, so they show that the fake speaks the
    // protocol as other clients expect it, which the remaining tests lean on.
    EXPECT_EQ(run("idevice_id", {"-l"}).out.trimmed(), kUdid.toUtf8());
    EXPECT_EQ(run("ideviceinfo", {"-s", "-u", kUdid, "-k", "DeviceName"}).out.trimmed(), "Test iPhone");
    const ProcessResult domain = run("ideviceinfo", {"-u", kUdid, "-q", "com.apple.disk_usage"});
    EXPECT_EQ(domain.exitCode, 0) << domain.err.toStdString();
    EXPECT_TRUE(domain.out.contains("TotalDataCapacity: 1000")) << domain.out.toStdString();
    // The list is searched for a whole line, not a part of one. The dash stands where a key would
    // be, since the entire domain was asked for, and the ending shows that it was asked inside a
    // session.
    EXPECT_TRUE(fake.log().contains("lockdown GetValue com.apple.disk_usage - tls")) << fake.log().join('\n').toStdString();
}

TEST(LockdownClient, BasicInfoTakesTextAndKeepsItsDefaultsForAnythingElse)
{
    const struct {
        const char *name;
        // Null leaves the phone's stock answers alone.
        const char *key;
        QString value; // a plist body, or "none" to leave the key out
        // The defaults differ by field: a missing name becomes "iPhone", while a model of the
        // wrong type becomes empty text and not "7".
        LockdownClient::BasicInfo expected;
    } cases[] = {
        {"all four", nullptr, {}, {"Test iPhone", "iPhone14,2", "17.0", "iPhone"}},
        {"no name", "DeviceName", "none", {"iPhone", "iPhone14,2", "17.0", "iPhone"}},
        {"no class", "DeviceClass", "none", {"Test iPhone", "iPhone14,2", "17.0", "iPhone"}},
        {"an iPad", "DeviceClass", "<string>iPad</string>", {"Test iPhone", "iPhone14,2", "17.0", "iPad"}},
        {"a model that is a number", "ProductType", "<integer>7</integer>", {"Test iPhone", "", "17.0", "iPhone"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeUsbmuxd fake;
        SKIP_WITHOUT(fake);
        ASSERT_TRUE(fake.attachPaired(kUdid));
        if (c.key) {
            // The word none is sent as it stands; any other value is written to a file and sent as
            // that file's path.
            ASSERT_TRUE(fake.command(QStringLiteral("set %1 %2 %3")
                                         .arg(kUdid, QLatin1String(c.key), c.value == "none" ? c.value : fake.plistFile(c.value))));
        }
        const auto info = LockdownClient::basicInfo(kUdid);
        ASSERT_TRUE(info.has_value()) << info.error().description().toStdString();
        EXPECT_EQ(info->name, c.expected.name);
        EXPECT_EQ(info->productType, c.expected.productType);
        EXPECT_EQ(info->productVersion, c.expected.productVersion);
        EXPECT_EQ(info->deviceClass, c.expected.deviceClass);
        // Four questions on one connection, none of them in a session.
        const QStringList asked = fake.log().filter("lockdown GetValue - ");
        EXPECT_EQ(asked.filter(" tls").size(), 0);
        // The fixture is new for this case, so the count covers this one basicInfo() call; a
        // connection for each question would show up as more.
        EXPECT_EQ(fake.log().filter("Connect").size(), 1);
    }
}

TEST(LockdownClient, ADeviceThatIsNotThereIsClosed)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    // The daemon is running but no phone was attached, so the failure concerns the device and not
    // the socket.
    const auto info = LockdownClient::basicInfo(kUdid);
    ASSERT_FALSE(info.has_value());
    EXPECT_EQ(info.error(), LockdownError::closed());
}

TEST(LockdownSession, StorageAndBatteryFiguresFollowTheDevicesOwnRules)
{
    using Disk = std::optional<DeviceDiskUsage>;
    using Battery = std::optional<DeviceBattery>;
    // Capacity is data plus system, 100 + 20 = 120, with a missing system figure counted as
    // nothing. Free space is AmountDataAvailable, 30, unless TotalDataAvailable can replace it: 40
    // is taken when TotalDiskCapacity is there too, but ignored without it, and 130 is turned down
    // as larger than the capacity. The 128 is never reported itself. Without a data capacity, or
    // with nothing available, there are no figures at all.
    const struct {
        const char *name;
        const char *domain;
        QString body;
        Disk disk;
        // HasBattery set to false outweighs a charge of 57, but a missing flag does not. The
        // charge has to be a number, and a missing charging flag reads as not charging.
        Battery battery;
    } cases[] = {
        {"capacity of data and system, free from what is available", "com.apple.disk_usage",
         integers({{"TotalDataCapacity", 100}, {"TotalSystemCapacity", 20}, {"AmountDataAvailable", 30}}),
         DeviceDiskUsage {120, 30}, {}},
        {"no data capacity", "com.apple.disk_usage", integers({{"TotalSystemCapacity", 20}, {"AmountDataAvailable", 30}}),
         Disk {}, {}},
        {"nothing available", "com.apple.disk_usage", integers({{"TotalDataCapacity", 100}, {"AmountDataAvailable", 0}}),
         Disk {}, {}},
        {"the data volume's own free figure", "com.apple.disk_usage",
         integers({{"TotalDataCapacity", 100}, {"TotalSystemCapacity", 20}, {"AmountDataAvailable", 30},
                   {"TotalDiskCapacity", 128}, {"TotalDataAvailable", 40}}),
         DeviceDiskUsage {120, 40}, {}},
        {"a free figure above the capacity", "com.apple.disk_usage",
         integers({{"TotalDataCapacity", 100}, {"TotalSystemCapacity", 20}, {"AmountDataAvailable", 30},
                   {"TotalDiskCapacity", 128}, {"TotalDataAvailable", 130}}),
         DeviceDiskUsage {120, 30}, {}},
        {"a data volume figure without the disk's capacity", "com.apple.disk_usage",
         integers({{"TotalDataCapacity", 100}, {"AmountDataAvailable", 30}, {"TotalDataAvailable", 40}}),
         DeviceDiskUsage {100, 30}, {}},
        {"no battery", "com.apple.mobile.battery",
         "<dict><key>HasBattery</key><false/><key>BatteryCurrentCapacity</key><integer>57</integer></dict>", {}, Battery {}},
        {"a charge without the battery's flag", "com.apple.mobile.battery",
         integers({{"BatteryCurrentCapacity", 57}}), {}, DeviceBattery {57, false}},
        {"charging", "com.apple.mobile.battery",
         "<dict><key>BatteryCurrentCapacity</key><integer>80</integer><key>BatteryIsCharging</key><true/></dict>", {},
         DeviceBattery {80, true}},
        {"a charge that is text", "com.apple.mobile.battery",
         "<dict><key>BatteryCurrentCapacity</key><string>80</string></dict>", {}, Battery {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeUsbmuxd fake;
        SKIP_WITHOUT(fake);
        ASSERT_TRUE(fake.attachPaired(kUdid));
        ASSERT_TRUE(fake.command(QStringLiteral("set %1 %2 %3").arg(kUdid, QLatin1String(c.domain), fake.plistFile(c.body))));
        auto session = openSession();
        ASSERT_TRUE(session.has_value()) << session.error().description().toStdString();
        const auto disk = (*session)->diskUsage();
        const auto battery = (*session)->battery();
        // The outer layer says that the question was answered, the inner one whether there were
        // figures. Both questions are asked in each case, so a storage row also shows that an
        // unset battery domain gives nothing and not an error.
        ASSERT_TRUE(disk.has_value() && battery.has_value());
        EXPECT_EQ(*disk, c.disk);
        EXPECT_EQ(*battery, c.battery);
        EXPECT_TRUE(fake.log().contains(QStringLiteral("lockdown GetValue %1 - tls").arg(QLatin1String(c.domain))));
    }
}

TEST(LockdownSession, AValueTheDeviceDoesNotHaveIsNothing)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    ASSERT_TRUE(fake.attachPaired(kUdid));
    auto session = openSession();
    ASSERT_TRUE(session.has_value()) << session.error().description().toStdString();
    const auto missing = (*session)->getValue("com.example.nothing", "Anything");
    ASSERT_TRUE(missing.has_value());
    // Success with nothing inside: a value the device lacks must stay distinct from a request that
    // failed.
    EXPECT_FALSE(missing->has_value());
    const auto name = (*session)->getValue({}, "DeviceName");
    ASSERT_TRUE(name.has_value() && name->has_value());
    EXPECT_EQ(**name, QVariant("Test iPhone"));
}

TEST(LockdownSession, ASessionTheDeviceWillNotOpenSecurelyFailsWithItsReason)
{
    const struct {
        const char *name;
        QString setup;                // a fake command; %1 is the UDID
        FakeUsbmuxd::Record record;
        // A reason the library knows is kept as the error's word; an unknown one is replaced by
        // the name of the request, StartSession. A session offered without encryption ends the
        // same way and is not used in the clear.
        LockdownError expected;
        bool trustMissing;
    } cases[] = {
        {"passcode-locked", "refuse-session %1 PasswordProtected", FakeUsbmuxd::Record::xml,
         LockdownError::refused("PasswordProtected"), true},
        {"not trusted yet", "refuse-session %1 PairingDialogResponsePending", FakeUsbmuxd::Record::xml,
         LockdownError::refused("PairingDialogResponsePending"), true},
        {"a word the library does not know", "refuse-session %1 SomethingElse", FakeUsbmuxd::Record::xml,
         LockdownError::refused("StartSession"), false},
        {"a session without encryption", "no-ssl %1", FakeUsbmuxd::Record::xml, LockdownError::refused("StartSession"),
         false},
        {"a pairing from another root", {}, FakeUsbmuxd::Record::otherRoot, LockdownError::tls(-5), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeUsbmuxd fake;
        SKIP_WITHOUT(fake);
        ASSERT_TRUE(fake.command("attach " + kUdid));
        // Done by hand because attachPaired() would hand over the XML record, whatever form the
        // case asks for.
        ASSERT_TRUE(fake.command(QStringLiteral("pair-record %1 %2").arg(kUdid, fake.pairRecord(c.record))));
        // The case with another root has no setup: its record alone makes the session fail, at the
        // TLS stage.
        if (!c.setup.isEmpty()) {
            ASSERT_TRUE(fake.command(c.setup.arg(kUdid)));
        }
        const auto session = openSession();
        ASSERT_FALSE(session.has_value());
        EXPECT_EQ(session.error(), c.expected) << session.error().description().toStdString();
        // Trust counts as missing just for the locked and the not yet trusted phone; the other
        // failures must not be reported that way.
        EXPECT_EQ(session.error().trustMissing(), c.trustMissing);
    }
}

TEST(LockdownSession, ARecordWithoutTheHostsIdentityReachesNoDevice)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    ASSERT_TRUE(fake.command("attach " + kUdid));
    ASSERT_TRUE(fake.command(
        QStringLiteral("pair-record %1 %2").arg(kUdid, fake.pairRecord(FakeUsbmuxd::Record::hostCertificateAsText))));
    const QVariantMap record = pairRecordFromDaemon();
    // Property-list data would arrive as a byte array. This makes sure the certificate really came
    // through as text, without which the refusal below would prove nothing.
    ASSERT_EQ(record.value("HostCertificate").typeId(), QMetaType::QString);

    QVariantMap withoutID = pairRecordFromDaemon();
    withoutID.remove("HostID");
    for (const QVariantMap &bad : {record, withoutID}) {
        const auto session = LockdownSession::open(kUdid, bad);
        ASSERT_FALSE(session.has_value());
        EXPECT_EQ(session.error(), LockdownError::badPairRecord());
    }
    // Reading the record talks to the daemon alone, so a Connect line could come only from open().
    // Its absence shows that the record was turned down before the device was contacted.
    EXPECT_TRUE(fake.log().filter("Connect").isEmpty()) << fake.log().join('\n').toStdString();
    EXPECT_TRUE(fake.log().filter("StartSession").isEmpty());
}

TEST(LockdownSession, NoCopyOfTheHostKeyIsLeftOnDisk)
{
    FakeUsbmuxd fake;
    SKIP_WITHOUT(fake);
    ASSERT_TRUE(fake.attachPaired(kUdid));
    TempTree temporary;
    ScopedEnvironment environment;
    // Qt takes its temporary folder from TMPDIR, so temporary files made from here on land in a
    // tree that is searched below. The fixture picked its own folder earlier and stays out of that
    // tree.
    environment.set("TMPDIR", temporary.path());
    for (int i = 0; i < 10; ++i) {
        // Each session is closed at the end of its round, so the search afterwards sees what ten
        // finished sessions left behind, not files in use.
        auto session = openSession();
        ASSERT_TRUE(session.has_value()) << session.error().description().toStdString();
        ASSERT_TRUE((*session)->getValue({}, "DeviceName").has_value());
    }
    const QStringList folders = {temporary.path(), QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
                                 QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                                 qEnvironmentVariable("XDG_RUNTIME_DIR")};
    for (const QString &folder : folders) {
        // Hidden entries are included, since a leftover under a dot name would otherwise go
        // unnoticed.
        QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            // A file that cannot be read cannot be ruled out, so it fails the test instead of
            // being passed over.
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            // The words are common to the PEM headers "BEGIN PRIVATE KEY" and "BEGIN RSA PRIVATE
            // KEY", so either form is found.
            EXPECT_FALSE(file.readAll().contains("PRIVATE KEY")) << file.fileName().toStdString();
        }
    }
}
