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
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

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
    QList<int> readEnds;
    QStringList whats;

    explicit FakeLogind(QDBusConnection bus) : m_bus(std::move(bus))
    {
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
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        m_bus.send(signal);
    }

    /// Whether the holder closed the inhibitor handed out `index`-th.
    bool closed(int index) const
    {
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
        QDBusUnixFileDescriptor handed(ends[1]); // a copy of its own
        ::close(ends[1]);
        return handed;
    }

private:
    QDBusConnection m_bus;
};

} // namespace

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
    ASSERT_TRUE(waitUntil([&] { return logind.readEnds.size() == 2 && reconnect.holdsSleepInhibitor(); }));
    EXPECT_FALSE(logind.closed(1));
    EXPECT_EQ(woke.count(), 1);

    reconnect.start();
    logind.prepareForSleep(true);
    logind.prepareForSleep(false);
    ASSERT_TRUE(waitUntil([&] { return logind.readEnds.size() == 3; }));
    EXPECT_EQ(woke.count(), 2) << "once per wake, one watcher however often it is started";

    // The network going and coming back does what sleep and wake do, without a wake signal.
    TempTree tree;
    const QString share = tree.dir(QStringLiteral("mnt/share"));
    MountTable table(tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n50 28 0:50 / " + share.toUtf8()
                                                                  + " rw - cifs //nas/share rw\n"));
    MountTable::setShared(&table);
    QStringList reloads;
    reconnect.setPaneHooks({.openLocations = [&] { return QStringList{share}; },
                            .reloadPanes = [&](const QStringList &mountPoints) { reloads << mountPoints; }});
    platform::NetworkReachability &network = platform::NetworkReachability::shared();
    network.setOnlineForTesting(true);
    network.setOnlineForTesting(false);
    EXPECT_TRUE(reloads.isEmpty()) << "online, then offline: nothing to do yet";
    EXPECT_EQ(reconnect.pending().size(), 1u);
    network.setOnlineForTesting(true);
    EXPECT_EQ(reloads, QStringList{share}) << "back online: the share, still mounted, reloads its panes";
    EXPECT_EQ(woke.count(), 2);
    reconnect.setPaneHooks({});
    MountTable::setShared(nullptr);
}

#include "ShareReconnectSleepTest.moc"
