#include "operations/FileOperations.h"

#include "model/MountTable.h"
#include "platform/Beep.h"
#include "platform/Paths.h"

#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <map>
#include <mutex>

using namespace wf;
using wf::test::PrivateBus;
using wf::test::TempTree;

namespace {

using EjectResult = std::expected<void, QString>;

/// Runs FileOperations::eject to its end while the event loop keeps turning, as it does in
/// the app (the fake service below answers on this thread).
EjectResult ejectNow(const QUrl &volume)
{
    // Written through a reference by the coroutine below, so it is declared first and outlives it.
    // It stays empty until eject has finished, which tells "no answer yet" apart from a failure.
    std::optional<EjectResult> result;
    auto run = [&]() -> QCoro::Task<> {
        QCoro::Task<EjectResult> eject = FileOperations::eject(volume);
        result = co_await std::move(eject);
    };
    // A QCoro task starts at the call and runs to its first suspension, so the work is already
    // under way when the wait begins. The closure `run` holds the captures and must live as long
    // as this task.
    QCoro::Task<> running = run();
    EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); }, 30000)) << "eject hung";
    return result.value_or(std::unexpected(QStringLiteral("<no answer>")));
}

// %1 takes the last path component of a local volume, as in "Scratch" for /media/me/Scratch, but
// the whole URL of a remote one.
const QString kNotADisk = QStringLiteral("“%1” isn’t a disk that can be ejected.");
const QString kNoService = QStringLiteral("The system’s disk service isn’t available.");

/// A mount table of its own: what the kernel would list, written to a file.
class FakeMounts
{
public:
    // A root file system line goes ahead of the given lines. The initialisers depend on the order
    // of the members: the folder has to exist before the file is written, and the file before the
    // table reads it.
    explicit FakeMounts(const QByteArray &lines)
        : m_path(m_tree.file("mountinfo", "1 0 254:0 / / rw - ext4 /dev/vda rw\n" + lines)), m_table(m_path)
    {
        MountTable::setShared(&m_table);
    }
    // Runs before m_table is destroyed, so the shared pointer never refers to a dead table.
    ~FakeMounts() { MountTable::setShared(nullptr); }

private:
    TempTree m_tree;
    QString m_path;
    MountTable m_table;
};

// Lines in the kernel's mountinfo format, where \040 is an octal escape for a space: the first
// mount point is "/media/me/My Stick". /dev/wfz-1 is listed at two mount points, My Stick and
// Elsewhere, so a test can have the service report only one of them.
const QByteArray kMounts = "40 1 8:1 / /media/me/My\\040Stick rw - vfat /dev/wfz-1 rw\n"
                           "41 1 8:2 / /media/me/Unknown rw - vfat /dev/wfz-2 rw\n"
                           "42 1 8:1 / /media/me/Elsewhere rw - vfat /dev/wfz-1 rw\n"
                           "43 1 8:3 / /media/me/Busy rw - ext4 /dev/wfz-3 rw\n"
                           "44 1 7:7 / /media/me/Image rw - iso9660 /dev/wfz-loop rw\n"
                           "45 1 0:50 / /srv/share rw - nfs4 server:/export rw\n"
                           "46 1 0:51 / /media/me/Scratch rw - tmpfs tmpfs rw\n";

TEST(Eject, WhatIsNoMountedBlockDeviceIsRefusedWithoutTheBus)
{
    FakeMounts mounts(kMounts);
    test::ScopedEnvironment environment;
    // No bus can be reached here. A case that went to the bus would end in kNoService, as in the
    // next test, so getting kNotADisk shows that the volume was refused earlier.
    environment.set("DBUS_SYSTEM_BUS_ADDRESS", QStringLiteral("unix:path=/nonexistent/wrenfold-no-bus"));
    TempTree tree;
    struct Case {
        const char *name;
        QUrl volume;
        QString error;
    };
    const Case cases[] = {
        {"a folder that is no mount point", platform::fileUrl(tree.path()), kNotADisk.arg(QFileInfo(tree.path()).fileName())},
        {"a memory file system", platform::fileUrl("/media/me/Scratch"), kNotADisk.arg("Scratch")},
        {"a location on a server", QUrl("sftp://host/media/stick"), kNotADisk.arg("sftp://host/media/stick")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ejectNow(c.volume), EjectResult(std::unexpected(c.error))) << c.name;

    // A network share is the kernel's to unmount, through umount; this one is only in the
    // fixture's table, so umount's own words come back.
    const EjectResult share = ejectNow(platform::fileUrl("/srv/share"));
    // Has to stop the test on success, because error() may only be read from a result that holds
    // an error.
    ASSERT_FALSE(share);
    EXPECT_TRUE(share.error().startsWith(QLatin1String("umount"))) << share.error().toStdString();
}

TEST(Eject, NoSystemBusIsAnError)
{
    FakeMounts mounts(kMounts);
    test::ScopedEnvironment environment;
    environment.set("DBUS_SYSTEM_BUS_ADDRESS", QStringLiteral("unix:path=/nonexistent/wrenfold-no-bus"));
    // This volume is a mounted block device, so it passes the checks that refuse the cases above
    // and gets as far as the missing bus.
    EXPECT_EQ(ejectNow(platform::fileUrl("/media/me/My Stick")), EjectResult(std::unexpected(kNoService)));
}

TEST(Eject, TheTestingScriptAnswersInstead)
{
    QList<QUrl> asked;
    FileOperations::setEjectForTesting([&](const QUrl &volume) -> EjectResult {
        asked.append(volume);
        return std::unexpected(QStringLiteral("scripted"));
    });
    EXPECT_EQ(ejectNow(platform::fileUrl("/media/me/Stick")), EjectResult(std::unexpected(QStringLiteral("scripted"))));
    // The handler refers to the local `asked` and would otherwise stay installed for later tests,
    // so it is cleared before the test returns.
    FileOperations::setEjectForTesting({});
    EXPECT_EQ(asked, QList{platform::fileUrl("/media/me/Stick")});
}

TEST(Eject, AFailureBeepsOnceAndHandsTheErrorBack)
{
    const struct {
        const char *name;
        EjectResult answer;
        int beeps;
    } cases[] = {
        {"ejected", EjectResult(), 0},
        {"refused", EjectResult(std::unexpected(QStringLiteral("Device is busy"))), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FileOperations::setEjectForTesting([&](const QUrl &) { return c.answer; });
        // The counter is not reset between cases, so only the difference across one eject counts:
        // 0 for a success, 1 for a refusal.
        const int before = platform::beepCount();
        EXPECT_EQ(ejectNow(platform::fileUrl("/media/me/Stick")), c.answer);
        EXPECT_EQ(platform::beepCount() - before, c.beeps);
    }
    FileOperations::setEjectForTesting({});
}

// ---- against a disk service on a bus of the test's own -------------------------------------

/// Answers as UDisks2 does for the devices it is told about, and records the calls.
class FakeUDisks : public QDBusVirtualObject
{
public:
    struct Device {
        QByteArray mountPoint;
        QString drive;                    ///< "/" for none
        std::pair<QString, QString> unmountError; ///< name and text; empty: success
    };
    // Filled before serve() makes the object reachable; m_lock does not cover it.
    std::map<QString, Device> devices; ///< by object path

    QStringList calls() const
    {
        std::lock_guard guard(m_lock);
        return m_calls;
    }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString path = message.path();
        const auto device = devices.find(path);
        const QVariantList arguments = message.arguments();
        // Property reads are left out, so the record holds only requests to act, such as "Unmount
        // a{sv} /org/freedesktop/UDisks2/block_devices/wfz_2d1". Recording comes before the answer
        // is chosen, so refused calls are listed too.
        if (message.member() != u"Get") {
            std::lock_guard guard(m_lock);
            m_calls.append(message.member() + u' ' + message.signature() + u' ' + path);
        }
        const auto fail = [&](const QString &name, const QString &text) {
            return connection.send(message.createErrorReply(name, text));
        };
        // Properties.Get returns a variant by its D-Bus signature, hence the QDBusVariant around
        // the value.
        const auto reply = [&](const QVariant &value) {
            return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        };
        if (message.interface() == u"org.freedesktop.DBus.Properties" && message.member() == u"Get" && device != devices.end()) {
            const QString interface = arguments.value(0).toString();
            const QString property = arguments.value(1).toString();
            if (interface == u"org.freedesktop.UDisks2.Filesystem" && property == u"MountPoints") {
                // MountPoints is an array of byte arrays, each ending in a NUL byte as UDisks2
                // sends them, so the array is built by hand and the NUL appended.
                QDBusArgument points;
                points.beginArray(QMetaType::fromType<QByteArray>());
                points << device->second.mountPoint + '\0';
                points.endArray();
                return reply(QVariant::fromValue(points));
            }
            if (interface == u"org.freedesktop.UDisks2.Block" && property == u"Drive")
                return reply(QVariant::fromValue(QDBusObjectPath(device->second.drive)));
        }
        if (message.member() == u"Unmount" && device != devices.end()) {
            if (!device->second.unmountError.first.isEmpty())
                return fail(device->second.unmountError.first, device->second.unmountError.second);
            return connection.send(message.createReply());
        }
        // Drives have no entry in `devices`, so they are recognised by their path alone.
        if (message.member() == u"Eject" && path.startsWith(u"/org/freedesktop/UDisks2/drives/"))
            return connection.send(message.createReply());
        // What GDBus answers for an object or interface it does not have.
        return fail(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), QStringLiteral("No such interface"));
    }

private:
    // Mutable so that the const calls() can take it.
    mutable std::mutex m_lock;
    QStringList m_calls;
};

class EjectThroughUDisks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a bus the test body is skipped, but TearDown still runs, with m_service
        // unconnected.
        if (m_bus.address().isEmpty())
            GTEST_SKIP() << "no dbus-daemon to run a private bus";
        m_environment.set("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address());
        m_service = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("fake-udisks"));
        ASSERT_TRUE(m_service.isConnected());
    }
    void TearDown() override
    {
        m_service.unregisterObject(QStringLiteral("/org/freedesktop/UDisks2"), QDBusConnection::UnregisterTree);
        m_service.unregisterService(QStringLiteral("org.freedesktop.UDisks2"));
        // connectToBus hands back an existing connection of the same name, so the name must be
        // freed for the next test to reach its own bus.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-udisks"));
    }
    void serve(FakeUDisks &fake)
    {
        // SubPath routes calls for every path below this one to the fake. The object is registered
        // before the service name, so whoever sees the name finds the object ready.
        ASSERT_TRUE(m_service.registerVirtualObject(QStringLiteral("/org/freedesktop/UDisks2"), &fake,
                                                    QDBusConnection::SubPath));
        ASSERT_TRUE(m_service.registerService(QStringLiteral("org.freedesktop.UDisks2")));
    }

    PrivateBus m_bus;
    test::ScopedEnvironment m_environment;
    QDBusConnection m_service{QString()};
    FakeMounts m_mounts{kMounts};
};

TEST_F(EjectThroughUDisks, UnmountsThenEjectsTheDriveAndPassesOnRefusals)
{
    // UDisks2 object paths write characters outside letters and digits as an underscore and their
    // hex code: "-" is 2d, so /dev/wfz-1 becomes wfz_2d1.
    const QString blockDevices = QStringLiteral("/org/freedesktop/UDisks2/block_devices/");
    const QString stick = QStringLiteral("/org/freedesktop/UDisks2/drives/Wrenfold_Stick");
    FakeUDisks fake;
    fake.devices[blockDevices + "wfz_2d1"] = {"/media/me/My Stick", stick, {}};
    fake.devices[blockDevices + "wfz_2d3"] = {"/media/me/Busy", stick,
                                              {"org.freedesktop.UDisks2.Error.DeviceBusy", "Error unmounting /dev/wfz-3: target is busy"}};
    fake.devices[blockDevices + "wfz_2dloop"] = {"/media/me/Image", "/", {}};
    serve(fake);

    struct Case {
        const char *name;
        QString volume;
        EjectResult result;
        QStringList calls;
    };
    // The refused unmount of Busy must not be followed by an Eject, though its drive is known.
    // Unknown has no entry in the fake, and Elsewhere shares wfz-1, which the fake reports only at
    // My Stick; both must end before any Unmount is sent.
    const Case cases[] = {
        {"a stick: unmounted, then its drive ejected", "/media/me/My Stick", {},
         {"Unmount a{sv} " + blockDevices + "wfz_2d1", "Eject a{sv} " + stick}},
        {"the service's refusal is the error", "/media/me/Busy",
         std::unexpected(QStringLiteral("Error unmounting /dev/wfz-3: target is busy")), {"Unmount a{sv} " + blockDevices + "wfz_2d3"}},
        {"a file system on no drive is only unmounted", "/media/me/Image", {}, {"Unmount a{sv} " + blockDevices + "wfz_2dloop"}},
        {"a device the service does not know", "/media/me/Unknown", std::unexpected(kNotADisk.arg("Unknown")), {}},
        {"a device the service knows mounted elsewhere", "/media/me/Elsewhere", std::unexpected(kNotADisk.arg("Elsewhere")), {}},
    };
    // Calls pile up over the cases, so each compares only what was added since the last: the stick
    // leaves 2, and Busy is then checked from index 2 on.
    qsizetype seen = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ejectNow(platform::fileUrl(c.volume)), c.result);
        EXPECT_EQ(fake.calls().mid(seen), c.calls);
        seen = fake.calls().size();
    }
}

// serve() is not called, so the bus answers but nobody owns the service name. That gives the same
// message as having no bus, unlike a running service that does not know the device.
TEST_F(EjectThroughUDisks, ABusWithoutTheDiskServiceIsAnError)
{
    EXPECT_EQ(ejectNow(platform::fileUrl("/media/me/My Stick")), EjectResult(std::unexpected(kNoService)));
}

} // namespace
