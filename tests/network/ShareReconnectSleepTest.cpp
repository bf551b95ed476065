// Sleep and wake as logind announces them, from a fake logind on a private bus that the
// child test takes for the system bus.
#include "model/MountTable.h"
#include "network/ShareReconnect.h"
#include "platform/NetworkReachability.h"

#include "support/ChildTest.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusUnixFileDescriptor>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>

#include <poll.h>
#include <unistd.h>

using namespace wf;
using namespace wf::test;

namespace {

/// logind's manager as far as sleeping goes: hands out delay inhibitors (the write end of a
/// pipe whose read end it keeps, so it sees when the holder closes it) and announces sleep.
class FakeLogind : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    // Grows in step with successful Inhibit() calls, so an index here names the inhibitor handed
    // out at that turn, counted from 0. The descriptors stay open until the destructor, which lets
    // closed() ask about an old inhibitor at any time.
    QList<int> readEnds;
    // One entry per Inhibit() call, its four arguments joined by "|". It is filled before the pipe
    // is made, so a call whose pipe fails still shows up here but not in readEnds.
    QStringList whats;

    explicit FakeLogind(QDBusConnection bus) : m_bus(std::move(bus))
    {
        // The object goes on the bus before the name, so whoever finds the name also finds the
        // object. Only slots are exported, which makes Inhibit() callable from the bus and keeps
        // prepareForSleep() and closed() local.
        m_bus.registerObject(QStringLiteral("/org/freedesktop/login1"), this, QDBusConnection::ExportAllSlots);
        m_bus.registerService(QStringLiteral("org.freedesktop.login1"));
    }
    ~FakeLogind() override
    {
        for (const int fd : readEnds)
            ::close(fd);
    }

    void prepareForSleep(bool sleeping)
    {
        // Built by hand because the class declares no Qt signal and exports only its slots.
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        m_bus.send(signal);
    }

    /// Whether the holder closed the inhibitor handed out `index`-th.
    bool closed(int index) const
    {
        // With a timeout of 0 this only looks and never blocks. Nothing is ever written to the
        // pipe, so poll() returns 0 while any copy of the write end is open, and 1 with POLLHUP
        // once the last one is gone. The index must already exist in readEnds.
        pollfd entry{readEnds.at(index), POLLIN, 0};
        return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLHUP);
    }

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode)
    {
        whats << QStringList{what, who, why, mode}.join(u'|');
        int ends[2];
        if (::pipe(ends) != 0)
            return {};
        readEnds << ends[0];
        // The constructor duplicates the descriptor, so the local write end has to be closed as
        // well: left open, it would keep the pipe from hanging up, and closed() would stay false
        // after the holder let go.
        QDBusUnixFileDescriptor handed(ends[1]); // a copy of its own
        ::close(ends[1]);
        return handed;
    }

private:
    QDBusConnection m_bus;
};

/// NetworkManager's manager object as far as reachability goes: its state as a property,
/// and the change announced as NetworkManager does, by PropertiesChanged. Qt reads the
/// properties with a blocking call, so the object answers from a thread of its own.
class FakeNetworkManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(uint State READ state)
    Q_PROPERTY(uint Connectivity READ connectivity)

public:
    static constexpr uint kDisconnected = 20;
    static constexpr uint kConnectedGlobal = 70;

    explicit FakeNetworkManager(QDBusConnection bus) : m_bus(std::move(bus))
    {
        // Calls from the bus are delivered in the object's thread, so the move comes before the
        // registration: a property read is then answered here even while the test's thread is
        // blocked waiting for it.
        moveToThread(&m_thread);
        m_thread.start();
        m_bus.registerObject(QStringLiteral("/org/freedesktop/NetworkManager"), this, QDBusConnection::ExportAllProperties);
        m_bus.registerService(QStringLiteral("org.freedesktop.NetworkManager"));
    }
    ~FakeNetworkManager() override
    {
        // Name and object leave the bus while the thread still runs, so no later call is aimed at
        // a stopped event loop. The wait() is needed because destroying a QThread that is still
        // running aborts the program.
        m_bus.unregisterService(QStringLiteral("org.freedesktop.NetworkManager"));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/NetworkManager"));
        m_thread.quit();
        m_thread.wait();
    }

    uint state() const { return m_state; }
    // Derived from the state, so the two properties cannot contradict each other: state 70 gives
    // 4, state 20 gives 1.
    uint connectivity() const { return m_state == kConnectedGlobal ? 4 : 1; } // full, or none

    void setState(uint state)
    {
        // Stored before the signal goes out, so a listener that answers the signal by reading the
        // property gets the new value. setState(20) announces State 20 and Connectivity 1, with an
        // empty list of invalidated properties.
        m_state = state;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/NetworkManager"),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
        signal << QStringLiteral("org.freedesktop.NetworkManager")
               << QVariantMap{{QStringLiteral("State"), QVariant::fromValue(state)},
                              {QStringLiteral("Connectivity"), QVariant::fromValue(connectivity())}}
               << QStringList();
        m_bus.send(signal);
    }

private:
    QDBusConnection m_bus;
    QThread m_thread;
    // Atomic because the test's thread writes it in setState() while m_thread reads it for the
    // bus. It starts connected, so a test begins online without announcing anything.
    std::atomic<uint> m_state = kConnectedGlobal;
};

/// A share mounted at a folder of a temporary tree, and a pane on it.
struct OneShareShown {
    // The order of these members matters: share is a folder made in tree, and table reads a file
    // that is written to tree and names share as the mount point of its second entry, a cifs
    // mount.
    TempTree tree;
    QString share = tree.dir(QStringLiteral("mnt/share"));
    MountTable table{tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n50 28 0:50 / " + share.toUtf8()
                                                                 + " rw - cifs //nas/share rw\n")};
    // The mount points of every reload call, appended flat: two calls for the same share would
    // leave two entries.
    QStringList reloads;

    OneShareShown()
    {
        MountTable::setShared(&table);
        ShareReconnect::shared().setPaneHooks({.openLocations = [this] { return QStringList{share}; },
                                               .reloadPanes = [this](const QStringList &mountPoints) { reloads << mountPoints; }});
    }
    ~OneShareShown()
    {
        // The hooks capture this and the shared table points at a member, while both singletons
        // outlive the fixture, so both are reset before the members go.
        ShareReconnect::shared().setPaneHooks({});
        MountTable::setShared(nullptr);
    }
};

} // namespace

// Starts a private bus and puts its address in the environment before the child runs, since the
// system bus address is read from there on connecting. The DISABLED_ prefix keeps the child out of
// an ordinary run, where that bus would be missing.
TEST(ShareReconnectSleep, ADelayInhibitorIsHeldUntilSleepAndTakenAgainAtWake)
{
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    ScopedEnvironment environment;
    environment.set("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    expectChildTestPasses(QStringLiteral("ShareReconnectSleep.DISABLED_Child"));
}

TEST(ShareReconnectSleep, DISABLED_Child)
{
    QDBusConnection fakeBus = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("fake-logind"));
    ASSERT_TRUE(fakeBus.isConnected());
    // The fake must own its name before start() runs. It lives in this thread, so its Inhibit()
    // slot runs only when the event loop turns, which is why the checks below wait first.
    FakeLogind logind(fakeBus);
    ShareReconnect &reconnect = ShareReconnect::shared();
    QSignalSpy woke(&reconnect, &ShareReconnect::systemDidWake);
    reconnect.start();
    ASSERT_TRUE(waitUntil([&] { return reconnect.holdsSleepInhibitor(); }));
    EXPECT_EQ(logind.whats, QStringList{"sleep|Wrenfold|Remembering the shared folders open in windows|delay"});
    EXPECT_FALSE(logind.closed(0));

    logind.prepareForSleep(true);
    ASSERT_TRUE(waitUntil([&] { return logind.closed(0); })) << "the sleep goes on";
    EXPECT_EQ(woke.count(), 0);

    logind.prepareForSleep(false);
    // Both conditions are needed: readEnds grows while the fake is still answering, before the
    // reply has reached the holder.
    ASSERT_TRUE(waitUntil([&] { return logind.readEnds.size() == 2 && reconnect.holdsSleepInhibitor(); }));
    EXPECT_FALSE(logind.closed(1));
    EXPECT_EQ(woke.count(), 1);

    // A second watcher would take an inhibitor of its own and count the wake twice, giving 3
    // instead of 2.
    reconnect.start();
    logind.prepareForSleep(true);
    logind.prepareForSleep(false);
    ASSERT_TRUE(waitUntil([&] { return logind.readEnds.size() == 3 && reconnect.holdsSleepInhibitor(); }));
    EXPECT_EQ(woke.count(), 2) << "once per wake, one watcher however often it is started";

    // The network going and coming back does what sleep and wake do, without a wake signal.
    {
        OneShareShown shown;
        platform::NetworkReachability &network = platform::NetworkReachability::shared();
        // Sets a known starting point, so that the next call is a real change to offline. The
        // results are checked with no wait in between, so the reaction has to happen within the
        // call.
        network.setOnlineForTesting(true);
        network.setOnlineForTesting(false);
        EXPECT_TRUE(shown.reloads.isEmpty()) << "online, then offline: nothing to do yet";
        EXPECT_EQ(reconnect.pending().size(), 1u);
        network.setOnlineForTesting(true);
        EXPECT_EQ(shown.reloads, QStringList{shown.share}) << "back online: the share, still mounted, reloads its panes";
        EXPECT_EQ(woke.count(), 2);
    }

    // The inhibitor goes when the app quits.
    ASSERT_TRUE(reconnect.holdsSleepInhibitor());
    // Queued rather than called directly, because exit() has no effect before the event loop runs.
    // Leaving exec() announces the quit, and the third inhibitor, index 2, must then be closed.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    EXPECT_TRUE(waitUntil([&] { return logind.closed(2); }));
    EXPECT_FALSE(reconnect.holdsSleepInhibitor());
}

// Runs in a child of its own because the shared objects and the system bus connection last as long
// as the process, and this bus carries NetworkManager without logind.
TEST(ShareReconnectSleep, NetworkManagersStateIsTheNetworksReachability)
{
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    ScopedEnvironment environment;
    environment.set("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    expectChildTestPasses(QStringLiteral("ShareReconnectSleep.DISABLED_NetworkManagerChild"));
}

TEST(ShareReconnectSleep, DISABLED_NetworkManagerChild)
{
    QDBusConnection fakeBus = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("fake-nm"));
    ASSERT_TRUE(fakeBus.isConnected());
    // Registered before NetworkReachability::shared() is first used here, so the starting state
    // can be read from the fake.
    FakeNetworkManager manager(fakeBus);
    OneShareShown shown;
    ShareReconnect &reconnect = ShareReconnect::shared();
    QSignalSpy woke(&reconnect, &ShareReconnect::systemDidWake);
    platform::NetworkReachability &network = platform::NetworkReachability::shared();
    QSignalSpy changes(&network, &platform::NetworkReachability::onlineChanged);
    reconnect.start(); // no logind on this bus: no sleep handling, the network still followed
    ASSERT_TRUE(network.isOnline());

    manager.setState(FakeNetworkManager::kDisconnected);
    ASSERT_TRUE(waitUntil([&] { return !network.isOnline(); }));
    EXPECT_EQ(reconnect.pending().size(), 1u) << "offline counts as a sleep";
    EXPECT_TRUE(shown.reloads.isEmpty());

    manager.setState(FakeNetworkManager::kConnectedGlobal);
    ASSERT_TRUE(waitUntil([&] { return network.isOnline(); }));
    EXPECT_EQ(shown.reloads, QStringList{shown.share}) << "online again counts as a wake";
    EXPECT_TRUE(reconnect.pending().empty());
    // One change for the drop to 20 and one for the return to 70. Starting out online adds none.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(woke.count(), 0) << "no wake signal for the network";
    EXPECT_FALSE(reconnect.holdsSleepInhibitor());
}

#include "ShareReconnectSleepTest.moc"
