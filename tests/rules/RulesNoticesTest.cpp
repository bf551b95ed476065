// The notices between the app and the background agent, two processes sharing one data folder:
// over a private session bus (and its file), and through the watched file alone.

#include "rules/BackgroundTidy.h"

#include "platform/DefaultsStore.h"
#include "platform/DistributedNotices.h"
#include "platform/Paths.h"

#include "support/ChildTest.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;
using Change = BackgroundTidy::Change;

namespace {

const QString kKey = QStringLiteral("Wrenfold.folderRules.v1");

QString storeFile()
{
    return platform::dataDir() + QStringLiteral("/shared-defaults.json");
}

void startFresh()
{
    // The notices of rule changes that earlier tests of this executable made go out once their
    // writes are on disk, through events posted to the application: sent now, on the old
    // route, they cannot reach this test's bus, its files or its child.
    test::drainPools();
    QCoreApplication::sendPostedEvents();
    platform::DistributedNotices::shared().resetForTesting();
    BackgroundTidy::resetForTesting();
}

/// The parent: hears the child's notice as another process's and reads the child's value at
/// once; then a notice with no process id; then its own.
void runPair(const QString &busAddress)
{
    const bool bus = !busAddress.isEmpty();
    startFresh();
    const auto reset = qScopeGuard(startFresh);
    ASSERT_EQ(platform::DistributedNotices::shared().usesBus(), bus);
    shareFoldersWithChildren();
    platform::FileDefaultsStore store(storeFile());

    QList<bool> heard;
    QStringList valuesAtNotice;
    BackgroundTidy::observe(Change::rules, [&](bool fromSelf) {
        heard.append(fromSelf);
        if (!fromSelf) {
            store.reloadNow();
            valuesAtNotice.append(store.stringValue(kKey).value_or(QStringLiteral("nothing")));
        }
    });

    QProcess monitor;
    if (bus) {
        monitor.start(QStringLiteral("dbus-monitor"), {QStringLiteral("--address"), busAddress,
                                                       QStringLiteral("type='signal',interface='com.fenwickery.wrenfold.Notices'")});
        ASSERT_TRUE(monitor.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return monitor.bytesAvailable() > 0 || monitor.waitForReadyRead(100); }));
    }

    QProcess child;
    startChildTest(child, QStringLiteral("RulesNoticesChild.DISABLED_PostAfterWriting"));
    ASSERT_TRUE(waitUntil([&] { return heard.contains(false); }, 60000));
    EXPECT_EQ(valuesAtNotice.value(0), QStringLiteral("from the child")) << "the value is on disk when its notice comes";
    EXPECT_TRUE(childTestPassed(child));
    if (bus) {
        // The child's notice came over the bus and through its file; it was handled once.
        ASSERT_TRUE(waitUntil([] { return BackgroundTidy::repeatsDroppedForTesting() >= 1; }, 20000));
        QByteArray monitored;
        waitUntil([&] {
            monitored += monitor.readAllStandardOutput();
            return monitored.count("member=Posted") >= 1;
        });
        EXPECT_EQ(monitored.count("member=Posted"), 1) << monitored.constData();
        EXPECT_TRUE(monitored.contains("\\\"pid\\\"") || monitored.contains("\"pid\"")) << monitored.constData();
    }
    EXPECT_EQ(heard, QList<bool>{false});

    // A notice that carries no process id is another process's (sent from a bus connection of
    // the test's own: "--address" would send before the bus knows the sender).
    if (bus) {
        const ProcessResult emitted = run(QStringLiteral("gdbus"), {QStringLiteral("emit"), QStringLiteral("--session"),
                                                                    QStringLiteral("--object-path"), platform::DistributedNotices::kPath,
                                                                    QStringLiteral("--signal"),
                                                                    platform::DistributedNotices::kInterface + QStringLiteral(".Posted"),
                                                                    QStringLiteral("'%1'").arg(BackgroundTidy::rulesChangedNotice()),
                                                                    QStringLiteral("'{}'")});
        ASSERT_EQ(emitted.exitCode, 0) << emitted.err.constData();
    } else {
        TempTree staging;
        const QString staged = staging.file(QStringLiteral("notice"), "{\"serial\":1}");
        ASSERT_EQ(run(QStringLiteral("mv"), {staged, platform::dataDir() + QStringLiteral("/RulesNotices/rules")}).exitCode, 0);
    }
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 2; }, 20000));
    EXPECT_EQ(heard.last(), false);

    // Our own notice reaches us too, as our own.
    BackgroundTidy::post(Change::rules);
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 3; }, 20000));
    EXPECT_EQ(heard.last(), true);
    monitor.kill();
    monitor.waitForFinished();
}

} // namespace

TEST(RulesNotices, OverAPrivateBus)
{
    PrivateBus bus;
    if (bus.address().isEmpty() || !hasProgram(QStringLiteral("dbus-monitor")) || !hasProgram(QStringLiteral("gdbus")))
        GTEST_SKIP() << "needs dbus-daemon, dbus-monitor and gdbus";
    ScopedEnvironment environment;
    environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address());
    runPair(bus.address());
}

TEST(RulesNotices, ThroughTheWatchedFilesWithoutABus)
{
    ScopedEnvironment environment;
    environment.unset("DBUS_SESSION_BUS_ADDRESS");
    runPair(QString());
}

// The agent's side: it writes a value, posts once it is on disk, and hears its own notice.
TEST(RulesNoticesChild, DISABLED_PostAfterWriting)
{
    useParentFolders();
    startFresh();
    platform::FileDefaultsStore store(storeFile());
    QList<bool> heard;
    BackgroundTidy::observe(Change::rules, [&](bool fromSelf) { heard.append(fromSelf); });
    QFuture<bool> written = store.update(kKey, [](const QVariant &) { return QVariant(QStringLiteral("from the child")); });
    bool posted = false;
    written.then(&store, [&](bool onDisk) {
        ASSERT_TRUE(onDisk);
        BackgroundTidy::post(Change::rules);
        posted = true;
    });
    ASSERT_TRUE(waitUntil([&] { return posted && heard.contains(true); }, 30000));
    if (platform::DistributedNotices::shared().usesBus()) {
        ASSERT_TRUE(waitUntil([] { return BackgroundTidy::repeatsDroppedForTesting() >= 1; }, 20000)) << "the file brings it again";
    }
    EXPECT_EQ(heard, QList<bool>{true});
}
