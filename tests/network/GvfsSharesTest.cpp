/*
 * Runs GVfs tests in pairs: a visible test sets up a private session bus, then starts its
 * DISABLED_ partner as a child process on that bus. In the first pair the parent also runs a Samba
 * server and hands over its port and process group through the environment. The child mounts the
 * share and follows it through notifications, the mount table, size readings with a stopped
 * server, the unmount and the end of GVfs. The second pair checks that looking for shares does not
 * start GVfs.
 */
#include "model/MountSizes.h"
#include "model/MountTable.h"
#include "network/MountWatcher.h"
#include "network/VolumeUsage.h"
#include "platform/GvfsMounts.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"

#include "support/ChildTest.h"
#include "support/GvfsSession.h"
#include "support/PrivateBus.h"
#include "support/SambaServer.h"
#include "support/TestSupport.h"

#include <QCoro/QCoroTask>
#include <QtCore/QElapsedTimer>
#include <QtCore/QScopeGuard>
#include <QtDBus/QDBusConnectionInterface>

#include <gtest/gtest.h>

#include <signal.h>

using namespace wf;

namespace {

// The parent test writes these variables and the child reads them, since the two share no memory.
constexpr char kPortVariable[] = "WF_TEST_SMB_PORT";
constexpr char kGroupVariable[] = "WF_TEST_SMB_GROUP";

struct Heard {
    QString name;
    QUrl url;
    friend bool operator==(const Heard &, const Heard &) = default;
};

// Runs a child test of this program on a private session bus of its own.
void runOnPrivateBus(const QString &test, const QList<std::pair<const char *, QByteArray>> &variables = {},
                     bool systemServices = false)
{
    // The bus has to outlive the child, so it is a local object of the function that waits for the
    // child. GTEST_SKIP() below leaves only this helper, which is why the tests call it as their
    // last step.
    test::PrivateBus bus(systemServices);
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    QList<std::pair<const char *, QByteArray>> all = variables;
    all.append({"DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8()});
    QList<std::pair<const char *, std::optional<QByteArray>>> saved;
    for (const auto &[name, value] : all) {
        // An optional keeps "not set" apart from "set to an empty value", so the guard can unset
        // the first and put back the second.
        saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        qputenv(name, value);
    }
    // Runs on every way out of the function, and before the bus is destroyed because it is
    // declared later.
    const auto restore = qScopeGuard([&] {
        for (const auto &[name, value] : saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    });
    // The child inherits the changed environment. A process of its own is needed because Qt keeps
    // one session bus connection per process, so a new address would not move one that is already
    // open.
    test::expectChildTestPasses(test, {}, 280000);
}

// filesystem::size and filesystem::free of `gio info -f`.
std::pair<qint64, qint64> gioSizes(const test::GvfsSession &session, const QString &folder)
{
    const test::ProcessResult info = session.gio({QStringLiteral("info"), QStringLiteral("-f"), folder});
    // A value that gio does not print stays -1, which the caller's check for a positive size then
    // catches.
    qint64 size = -1, free = -1;
    for (const QByteArray &line : info.out.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // Both keys are 17 characters long with their colon, so mid(17) leaves the number:
        // "filesystem::size: 1000" gives 1000.
        if (trimmed.startsWith("filesystem::size:"))
            size = trimmed.mid(17).trimmed().toLongLong();
        else if (trimmed.startsWith("filesystem::free:"))
            free = trimmed.mid(17).trimmed().toLongLong();
    }
    return {size, free};
}

} // namespace

TEST(GvfsShares, AShareMountedThroughGvfsIsARowOfTheTable)
{
    if (const QString missing = test::GvfsSession::missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    test::SambaServer samba;
    if (!samba.skipReason.isEmpty())
        GTEST_SKIP() << samba.skipReason.toStdString();
    // The server is a local object of this test and stays up until the child has finished.
    runOnPrivateBus(QStringLiteral("GvfsShares.DISABLED_AShareMountedThroughGvfsIsARowOfTheTableChild"),
                    {{kPortVariable, QByteArray::number(samba.port())}, {kGroupVariable, QByteArray::number(samba.processGroup())}});
}

// The DISABLED_ prefix keeps this test out of a normal run, where neither the private bus nor the
// variables exist; the parent asks for it by name.
TEST(GvfsShares, DISABLED_AShareMountedThroughGvfsIsARowOfTheTableChild)
{
    test::GvfsSession session;
    if (!session.skipReason.isEmpty())
        GTEST_SKIP() << session.skipReason.toStdString();
    const int port = qEnvironmentVariableIntValue(kPortVariable);
    const pid_t smbd = pid_t(qEnvironmentVariableIntValue(kGroupVariable));
    ASSERT_GT(port, 0);
    // An unset variable reads as 0, and kill() with 0 would signal this test's own process group,
    // so the value is checked before the guard below uses it.
    ASSERT_GT(smbd, 0);
    // A failed ASSERT between the stop and the continue would leave the server suspended. The
    // guard wakes it on any way out, and SIGCONT does nothing to a process that is already
    // running.
    const auto continueSmbd = qScopeGuard([smbd] { ::kill(-smbd, SIGCONT); });

    platform::GvfsMounts *gvfs = platform::GvfsMounts::shared();
    ASSERT_NE(gvfs, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return gvfs->hasDaemon(); }, 20000)) << "GVfs is seen on the bus";
    // Created before the share is mounted, so that the mount happens while it is watching.
    MountWatcher watcher(QStringLiteral("/proc/self/mountinfo"), nullptr, gvfs);
    QObject context;
    QList<Heard> heard;
    int sizesChanged = 0;
    auto &bus = platform::NotificationCenter::shared();
    // The machine's table is shared with whatever else runs: only this session's shares count.
    const QString gvfsRoot = session.root();
    for (const char *name : {MountWatcher::kDidMount, MountWatcher::kDidUnmount}) {
        bus.addObserver(QLatin1String(name), &context, [&heard, gvfsRoot](const platform::Notification &n) {
            if (platform::isSameOrInside(n.object.toUrl().toLocalFile(), gvfsRoot))
                heard.append({n.name, n.object.toUrl()});
        });
    }
    bus.addObserver(QLatin1String(MountSizes::kDidChange), &context, [&](const platform::Notification &) { ++sizesChanged; });

    const QString url = QStringLiteral("smb://127.0.0.1:%1/public").arg(port);
    // The -a option mounts anonymously, so gio does not ask for a user or password.
    const test::ProcessResult mounted = session.gio({QStringLiteral("mount"), QStringLiteral("-a"), url});
    ASSERT_EQ(mounted.exitCode, 0) << mounted.err.constData();
    ASSERT_TRUE(test::waitUntil([&] { return !heard.isEmpty(); }, 30000));
    // Mounts and unmounts go into the same list, so a size of one also rules out a second notice
    // of either kind.
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].name, QLatin1String(MountWatcher::kDidMount));
    const QString share = heard[0].url.toLocalFile();
    // Cutting at the last slash leaves the parent, so the share must stand directly in the
    // session's root folder.
    EXPECT_EQ(share.left(share.lastIndexOf(u'/')), session.root());

    const std::vector<MountEntry> entries = MountTable::shared().entries(true);
    const auto row = std::find_if(entries.begin(), entries.end(), [&](const MountEntry &e) { return e.mountPoint == share; });
    ASSERT_NE(row, entries.end());
    EXPECT_EQ(row->source, QStringLiteral("//127.0.0.1:%1/public").arg(port));
    EXPECT_EQ(row->shareKind, MountShareKind::smb);
    EXPECT_EQ(row->gvfsType, QStringLiteral("smb-share"));
    EXPECT_FALSE(row->isLocal);
    const auto root = std::find_if(entries.begin(), entries.end(), [&](const MountEntry &e) { return e.mountPoint == session.root(); });
    ASSERT_NE(root, entries.end());
    EXPECT_LT(row - entries.begin(), root - entries.begin()) << "the share stands before its root";

    // With the server stopped, nothing that asks the table waits for the share.
    const auto [expectedSize, expectedFree] = gioSizes(session, share);
    // gio was asked while the server still ran; after the stop its own query would hang.
    ASSERT_GT(expectedSize, 0);
    // The negative number signals the whole process group, so the processes smbd forks for its
    // connections stop with it.
    ASSERT_EQ(::kill(-smbd, SIGSTOP), 0);
    {
        // A table of its own is used because the shared one may already have measured the share.
        MountTable fresh; // no reading of the share yet
        QElapsedTimer clock;
        clock.start();
        const std::vector<MountEntry> now = fresh.entries();
        EXPECT_TRUE(std::any_of(now.begin(), now.end(), [&](const MountEntry &e) { return e.mountPoint == share && e.totalBytes == 0; }))
            << "0 before the first reading";
        EXPECT_FALSE(fresh.networkEntries().empty());
        EXPECT_EQ(fresh.networkMountPoint(QUrl::fromLocalFile(share + QStringLiteral("/a.txt"))), share);
        const VolumeUsage rootUsage = QCoro::waitFor(VolumeUsage::read(QUrl::fromLocalFile(QStringLiteral("/"))));
        EXPECT_GT(rootUsage.total, 0);
        EXPECT_LT(clock.elapsed(), 20000) << "answered while smbd is stopped (a stuck share holds a reader 60 s)";
        // Shows that a measurement was started and is hanging. Without this, the quick answers
        // above could simply mean that nobody had asked the share.
        EXPECT_TRUE(fresh.sizes().isMeasuring(share)) << "the share's job is still out";

        ASSERT_EQ(::kill(-smbd, SIGCONT), 0);
        // Taken before the wait, so only a change announced during it counts.
        const int before = sizesChanged;
        EXPECT_TRUE(test::waitUntil([&] {
            fresh.entries(); // a job that failed meanwhile is started again once its reading is old
            // A missing reading counts as zero bytes, so the wait ends only with both a new notice
            // and a real size.
            return sizesChanged > before && fresh.sizes().lastReading(share).value_or(MountSizes::Reading{}).totalBytes > 0;
        }, 150000));
        const std::optional<MountSizes::Reading> reading = fresh.sizes().lastReading(share);
        ASSERT_TRUE(reading.has_value());
        EXPECT_EQ(reading->totalBytes, expectedSize);
        EXPECT_LE(reading->freeBytes, reading->totalBytes);
        // The total must match exactly, but other programs can use the disk between the two
        // readings, so the free space may differ by up to 64 MiB.
        EXPECT_NEAR(double(reading->freeBytes), double(expectedFree), 64.0 * 1024 * 1024) << "read a moment apart";
    }

    // Drops the mount notice, so that the wait below ends on the unmount and the whole list can be
    // compared.
    heard.clear();
    const test::ProcessResult unmounted = session.gio({QStringLiteral("mount"), QStringLiteral("-u"), share});
    ASSERT_EQ(unmounted.exitCode, 0) << unmounted.err.constData();
    ASSERT_TRUE(test::waitUntil([&] { return !heard.isEmpty(); }, 30000));
    EXPECT_EQ(heard, (QList<Heard>{{QLatin1String(MountWatcher::kDidUnmount), QUrl::fromLocalFile(share)}}));

    // Mounted again, then GVfs goes: its rows go with it.
    ASSERT_EQ(session.gio({QStringLiteral("mount"), QStringLiteral("-a"), url}).exitCode, 0);
    // GVfs is stopped only after the list has shown the share; otherwise the empty list below
    // would prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return !gvfs->mounts().isEmpty(); }, 30000));
    session.stop();
    // The rows and the daemon flag are awaited together, since either one may change first.
    EXPECT_TRUE(test::waitUntil([&] { return gvfs->mounts().isEmpty() && !gvfs->hasDaemon(); }, 30000));
    for (const MountEntry &entry : MountTable::shared().entries(true))
        EXPECT_TRUE(entry.gvfsType.isEmpty()) << entry.mountPoint.toStdString();
}

// Without GVfs on the bus the list stays empty, and asking never starts it, although the bus
// could (its service files are the system's).
TEST(GvfsShares, NoGvfsOnTheBusGivesNoRowsAndStartsNothing)
{
    if (const QString missing = test::GvfsSession::missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    runOnPrivateBus(QStringLiteral("GvfsShares.DISABLED_NoGvfsOnTheBusChild"), {}, true);
}

TEST(GvfsShares, DISABLED_NoGvfsOnTheBusChild)
{
    platform::GvfsMounts *gvfs = platform::GvfsMounts::shared();
    ASSERT_NE(gvfs, nullptr);
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    // If the bus could not start GVfs, its absence at the end would say nothing about the calls in
    // between.
    ASSERT_TRUE(bus.interface()->activatableServiceNames().value().contains(QStringLiteral("org.gtk.vfs.Daemon")))
        << "the bus could start GVfs";
    // The list starts at the next turn; the tables ask it as they would.
    QCoreApplication::processEvents();
    // Both calls pass true, as the share test does, so the tables are asked in the way that did
    // show a mounted share.
    MountTable::shared().entries(true);
    MountTable::shared().networkMountPoints(true);
    // This call reaches the bus after whatever the list sent before it on the same connection.
    const QStringList names = bus.interface()->registeredServiceNames().value();
    // The bus itself is asked first, so the result does not rest only on what the list believes
    // about the daemon.
    EXPECT_FALSE(names.contains(QStringLiteral("org.gtk.vfs.Daemon")));
    EXPECT_FALSE(gvfs->hasDaemon());
    EXPECT_TRUE(gvfs->mounts().isEmpty());
}
