// The low-space notice: when one is due, what reaches a recording notification server on a
// private bus and what is kept of it, the answers to its buttons, what starts a check, and a
// real small disk in a mount namespace of its own.

#include "diskspace/LowSpaceMonitor.h"

#include "diskspace/DiskSpaceService.h"
#include "model/MountTable.h"
#include "network/ShareReconnect.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DefaultsStore.h"
#include "platform/TimeSource.h"

#include "support/ChildTest.h"
#include "support/RecordingNotificationServer.h"
#include "support/TestSupport.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace wf::test {
namespace {

using namespace std::chrono_literals;

// One fixed instant for the whole file. Being UTC, it has no summer time, so addDays(1) in a test
// is 86400 seconds, the same day the rule table below counts in.
const QDateTime kNoon = QDateTime(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);

// The threshold is a twentieth of the disk, held between 10 GB and 20 GB, and space must be
// strictly below it. A 100 GB disk would give 5 GB and is raised to 10 GB; 1 TB would give 50 GB
// and is cut to 20 GB.
TEST(LowSpaceMonitorRules, WhenANoticeIsDue)
{
    struct Case {
        const char *name;
        qint64 total;
        qint64 available;
        // Empty when there was no earlier notice, in which case the threshold alone decides.
        std::optional<qint64> noticeSecondsAgo;
        qint64 noticeBytes;
        bool due;
    };
    const qint64 day = 86400;
    // Within three days of a notice, another is due once space falls under half of what that
    // notice reported: after 8000000000 bytes, 5000000000 stays quiet and 3999999999 does not. At
    // exactly three days the threshold decides alone again. With no bytes kept, half of 0 is 0 and
    // nothing can be below it, so even 1 byte left stays quiet.
    const Case cases[] = {
        {"just under the floor", 100000000000, 9999999999, {}, 0, true},
        {"at the floor", 100000000000, 10000000000, {}, 0, false},
        {"300 GB: a twentieth, just under", 300000000000, 14999999999, {}, 0, true},
        {"300 GB: a twentieth, at it", 300000000000, 15000000000, {}, 0, false},
        {"1 TB: the ceiling, just under", 1000000000000, 19999999999, {}, 0, true},
        {"1 TB: the ceiling, at it", 1000000000000, 20000000000, {}, 0, false},
        {"a day after 8 GB, at 5 GB", 100000000000, 5000000000, day, 8000000000, false},
        {"a day after 8 GB, under half of it", 100000000000, 3999999999, day, 8000000000, true},
        {"more than three days after", 100000000000, 7000000000, 3 * day + 1, 8000000000, true},
        {"exactly three days after", 100000000000, 7000000000, 3 * day, 8000000000, true},
        {"within three days, no bytes kept", 100000000000, 1, day, 0, false},
        {"no disk size", 0, 0, {}, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QDateTime> last = c.noticeSecondsAgo ? std::optional(kNoon.addSecs(-*c.noticeSecondsAgo)) : std::nullopt;
        EXPECT_EQ(LowSpaceMonitor::isNoticeDue(c.available, c.total, last, c.noticeBytes, kNoon), c.due);
    }
    // The values on either side of both bends. 199999999999 / 20 truncates to 9999999999 and is
    // raised to the floor, while 200000000000 / 20 meets it. 400000000019 / 20 truncates to
    // 20000000000, and 400000000020 / 20 is 20000000001, which the ceiling cuts by one.
    EXPECT_EQ(LowSpaceMonitor::lowSpaceThreshold(199999999999), 10000000000);
    EXPECT_EQ(LowSpaceMonitor::lowSpaceThreshold(200000000000), 10000000000);
    EXPECT_EQ(LowSpaceMonitor::lowSpaceThreshold(400000000019), 20000000000);
    EXPECT_EQ(LowSpaceMonitor::lowSpaceThreshold(400000000020), 20000000000);
}

// The monitor is a single shared object that outlives every test, so its store, clock and window
// opener are replaced in SetUp and let go in TearDown. A value left behind would carry over into
// the next test.
class LowSpaceMonitorTest : public NotificationServerTest
{
protected:
    platform::MemoryDefaultsStore defaults;
    // Read through a lambda at the moment the monitor asks for the time, so assigning to it in the
    // middle of a test moves the monitor's clock.
    QDateTime clock = kNoon;
    LowSpaceMonitor &monitor = LowSpaceMonitor::shared();
    struct Opened {
        QUrl url;
        QString token;
    };
    QList<Opened> opened;

    void SetUp() override
    {
        NotificationServerTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be looked for here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        monitor.resetForTesting();
        monitor.setDefaultsForTesting(&defaults);
        monitor.setNowForTesting([this] { return clock; });
        LowSpaceMonitor::setWindowOpener([this](const QUrl &url, const QString &token) { opened.append({url, token}); });
    }
    void TearDown() override
    {
        // Done while the store and clock of this fixture still exist, since the monitor was given
        // a pointer to one and a lambda that reads the other.
        monitor.resetForTesting();
        LowSpaceMonitor::setWindowOpener({});
        NotificationServerTest::TearDown();
    }

    /// Evaluates and waits for the server's answer to be kept.
    bool postAndWait(qint64 available, qint64 total, const QString &name)
    {
        // The spy is in place before evaluate, so an answer that comes quickly is not missed. The
        // result is true when an answer arrives within ten seconds and its first argument says the
        // notice was shown. Tests that expect silence call evaluate directly instead.
        QSignalSpy answered(&monitor, &LowSpaceMonitor::noticeAnswered);
        monitor.evaluate(available, total, name);
        return waitUntil([&] { return answered.count() > 0; }, 10000) && answered.first().first().toBool();
    }
};

TEST_F(LowSpaceMonitorTest, TheNoticeSaysHowMuchIsLeftOffersItsButtonsAndIsKeptOnceShown)
{
    ASSERT_TRUE(postAndWait(8200000000, 100000000000, QStringLiteral("Data")));
    ASSERT_EQ(server->calls.size(), 1);
    const RecordingNotificationServer::Call &first = server->calls.first();
    EXPECT_EQ(first.summary, QStringLiteral("Your computer is almost full"));
    EXPECT_EQ(first.body, QStringLiteral("%1 left on Data. See what you can free up.").arg(platform::formattedByteCount(8200000000)));
    // The list alternates key and label, so six strings make three actions. In the desktop
    // notification protocol the key "default" stands for a click on the notice itself.
    EXPECT_EQ(first.actions, (QStringList{"default", "Open", "Wrenfold.lowSpace.open", "Free Up Space", "Wrenfold.lowSpace.later", "Not now"}));
    EXPECT_EQ(first.hints, (QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("com.fenwickery.wrenfold")},
                                        {QStringLiteral("category"), QStringLiteral("x-wrenfold.lowSpace")}}));
    // Zero asks the server for a new notice; a later one passes the earlier id in order to replace
    // it.
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_EQ(defaults.dateValue(QLatin1String(LowSpaceMonitor::kLastNoticeKey)), kNoon);
    EXPECT_EQ(defaults.intValue(QLatin1String(LowSpaceMonitor::kLastNoticeBytesKey)), 8200000000);

    // A day later with less, but not half as much: quiet.
    clock = kNoon.addDays(1);
    // Half of the 8200000000 bytes kept is 4100000000. 5000000000 is not below that; the
    // 4000000000 posted next is.
    monitor.evaluate(5000000000, 100000000000, QStringLiteral("Data"));
    EXPECT_TRUE(serverHas(1));
    // Under half: the notice comes again, in place of the first.
    ASSERT_TRUE(postAndWait(4000000000, 100000000000, QStringLiteral("Data")));
    ASSERT_EQ(server->calls.size(), 2);
    EXPECT_EQ(server->calls.at(1).replacesId, first.id);
    // The newer figure takes the place of the older one, so the next comparison is with half of
    // 4000000000.
    EXPECT_EQ(defaults.intValue(QLatin1String(LowSpaceMonitor::kLastNoticeBytesKey)), 4000000000);
}

TEST_F(LowSpaceMonitorTest, KeptValuesOfAnotherTypeCountAsNone)
{
    defaults.setString(QLatin1String(LowSpaceMonitor::kLastNoticeKey), QStringLiteral("yesterday"));
    defaults.setString(QLatin1String(LowSpaceMonitor::kLastNoticeBytesKey), QStringLiteral("lots"));
    EXPECT_TRUE(postAndWait(1000000000, 100000000000, QStringLiteral("Data")));
    // A date with bytes of another type, within three days: none to compare with, so quiet.
    defaults.setDate(QLatin1String(LowSpaceMonitor::kLastNoticeKey), kNoon.addSecs(-60));
    // Both keys are written again because the notice shown above stored proper values over them.
    // The date is now readable and a minute old, so the three-day rule applies with bytes that
    // count as 0.
    defaults.setString(QLatin1String(LowSpaceMonitor::kLastNoticeBytesKey), QStringLiteral("lots"));
    monitor.evaluate(1, 100000000000, QStringLiteral("Data"));
    EXPECT_TRUE(serverHas(1));
}

TEST_F(LowSpaceMonitorTest, ANoticeNoServerShowedIsNotKeptAndTheNextCheckTriesAgain)
{
    // One spy covers the whole test and its count keeps growing, so the answers are told apart by
    // index: 0 for the refusal, 1 for no server, 2 for the server that came back.
    QSignalSpy answered(&monitor, &LowSpaceMonitor::noticeAnswered);
    // A server that answers with an error, then none at all.
    server->refuses = true;
    monitor.evaluate(1000000000, 100000000000, QStringLiteral("Data"));
    // The first answer is awaited before the server stops; otherwise both attempts could meet the
    // same kind of failure.
    ASSERT_TRUE(waitUntil([&] { return answered.count() == 1; }, 10000));
    server->stopServing();
    monitor.evaluate(1000000000, 100000000000, QStringLiteral("Data"));
    ASSERT_TRUE(waitUntil([&] { return answered.count() == 2; }, 10000));
    EXPECT_FALSE(answered.at(0).first().toBool());
    EXPECT_FALSE(answered.at(1).first().toBool());
    EXPECT_TRUE(server->calls.isEmpty());
    // With neither key stored, the next evaluation counts as a first notice. That is why the third
    // attempt goes out although the clock has not moved.
    EXPECT_FALSE(defaults.contains(QLatin1String(LowSpaceMonitor::kLastNoticeKey)));
    EXPECT_FALSE(defaults.contains(QLatin1String(LowSpaceMonitor::kLastNoticeBytesKey)));

    RecordingNotificationServer back(bus, QStringLiteral("second-server"));
    ASSERT_TRUE(back.serving());
    monitor.evaluate(1000000000, 100000000000, QStringLiteral("Data"));
    ASSERT_TRUE(waitUntil([&] { return answered.count() == 3; }, 10000));
    EXPECT_TRUE(answered.at(2).first().toBool());
    EXPECT_EQ(back.calls.size(), 1);
    EXPECT_EQ(defaults.intValue(QLatin1String(LowSpaceMonitor::kLastNoticeBytesKey)), 1000000000);
}

TEST_F(LowSpaceMonitorTest, TheNoticesButtonsOpenFreeUpSpaceOrDoNothing)
{
    monitor.listenToNotificationActions();
    ASSERT_TRUE(postAndWait(1000000000, 100000000000, QStringLiteral("Data")));
    const uint id = server->calls.first().id;
    server->click(id, QStringLiteral("token-1"));
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }, 10000));
    EXPECT_EQ(opened.first().url, DiskSpaceService::pageURL());
    EXPECT_EQ(opened.first().token, QStringLiteral("token-1"));

    server->click(id, QString(), QLatin1String(LowSpaceMonitor::kOpenAction));
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 2; }, 10000));
    EXPECT_TRUE(opened.at(1).token.isEmpty());

    // "Not now", then a notice that is not ours, then one more "Free Up Space" on the same
    // connection: once that one is here, the two before it were heard and left alone.
    server->click(id, QStringLiteral("token-later"), QLatin1String(LowSpaceMonitor::kLaterAction));
    // Posted through the same notification service but not by the monitor, so the click on its id
    // must not be taken for one on the low-space notice.
    platform::DesktopNotifications::shared().post(QStringLiteral("other"), QStringLiteral("Transfer complete"), QString());
    ASSERT_TRUE(serverHas(2));
    server->click(server->calls.at(1).id, QStringLiteral("token-other"));
    server->click(id, QStringLiteral("token-3"), QLatin1String(LowSpaceMonitor::kOpenAction));
    // The wait accepts more than three openings. Had either earlier click opened something, it
    // would sit at index 2 and its token would differ from token-3.
    ASSERT_TRUE(waitUntil([&] { return opened.size() >= 3; }, 10000));
    EXPECT_EQ(opened.at(2).token, QStringLiteral("token-3")) << "neither “Not now” nor another notice opened anything";

    // Without a window opener (no window), a click is answered by nothing, and nothing fails.
    LowSpaceMonitor::setWindowOpener({});
    // Called directly, with no server in between. Returning normally is the whole check.
    monitor.openFreeUpSpace(QStringLiteral("token-2"));
}

TEST_F(LowSpaceMonitorTest, ChecksRunAtStartEveryHalfHourAndAfterAWake)
{
    // No disk of the machine is guaranteed low: each check is counted, not its notice.
    auto time = std::make_shared<platform::ManualTimeSource>();
    // Installed before start(), so that the loop waits on the manual clock and no real half hour
    // passes.
    monitor.setTimeSourceForTesting(time);
    QSignalSpy checks(&monitor, &LowSpaceMonitor::checked);
    monitor.start();
    ASSERT_TRUE(waitUntil([&] { return checks.count() == 1; }, 10000)) << "one check at once";
    time->advanceBy(LowSpaceMonitor::kCheckInterval - 1s);
    // A check that should not have run could still be on a pool thread or have its signal queued.
    // Both are flushed before the count is compared, as otherwise the test could pass too early.
    drainPools();
    QCoreApplication::processEvents();
    EXPECT_EQ(checks.count(), 1);
    time->advanceBy(1s);
    ASSERT_TRUE(waitUntil([&] { return checks.count() == 2; }, 10000)) << "the half hour";
    time->advanceBy(LowSpaceMonitor::kCheckInterval);
    ASSERT_TRUE(waitUntil([&] { return checks.count() == 3; }, 10000)) << "and the next";
    Q_EMIT ShareReconnect::shared().systemDidWake();
    ASSERT_TRUE(waitUntil([&] { return checks.count() == 4; }, 10000)) << "a wake";
    // If this added a second loop or a check at once, the count would move past 4.
    monitor.start();
    drainPools();
    QCoreApplication::processEvents();
    EXPECT_EQ(checks.count(), 4) << "a second start starts nothing";
    monitor.resetForTesting();
    time->advanceBy(LowSpaceMonitor::kCheckInterval);
    drainPools();
    QCoreApplication::processEvents();
    EXPECT_EQ(checks.count(), 4) << "a stopped monitor's loop ends";
}

TEST_F(LowSpaceMonitorTest, ASmallDiskHoldingTheHomeIsNamedWithWhatItHasLeft)
{
    // The child test runs by name where mounting is permitted. A text that is not empty is the
    // reason it could not run, and it becomes the reason for the skip.
    const QString skipped = runWithPrivateMounts(QStringLiteral("LowSpaceMonitorTest.DISABLED_SmallDiskChild"));
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.toStdString();
}

// The DISABLED_ prefix keeps it out of an ordinary run, since it mounts a file system and needs
// the private namespace its parent test sets up.
TEST_F(LowSpaceMonitorTest, DISABLED_SmallDiskChild)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("Small Disk"));
    ASSERT_TRUE(mountTmpfs(folder, QStringLiteral("size=64m")));
    // Declared after the tree, so it runs first on the way out: the disk is unmounted before the
    // folder it is mounted on is removed.
    const auto unmount = qScopeGuard([&] { run(QStringLiteral("umount"), {folder}); });
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/home")));
    ScopedEnvironment home;
    // Set before the mount table is built, because the startup volume expected below is the one
    // that holds the home folder.
    home.set("HOME", folder + QStringLiteral("/home"));
    MountTable table;
    MountTable::setShared(&table);
    // Clears the shared pointer before the table it points to is destroyed, as locals go in
    // reverse order.
    const auto shared = qScopeGuard([] { MountTable::setShared(nullptr); });
    ASSERT_EQ(table.startupVolume(), folder);

    QSignalSpy answered(&monitor, &LowSpaceMonitor::noticeAnswered);
    // A real measurement this time. The whole disk is 64 MiB, far under the 10 GB floor, so a
    // notice is due however full it is.
    monitor.check();
    ASSERT_TRUE(waitUntil([&] { return answered.count() == 1; }, 20000));
    ASSERT_EQ(server->calls.size(), 1);
    const ProcessResult df = run(QStringLiteral("df"), {QStringLiteral("-B1"), QStringLiteral("--output=avail"), folder});
    // df prints a heading and then the number, so the last line that is not empty is the one to
    // read.
    const qint64 free = QString::fromUtf8(df.out).split(u'\n', Qt::SkipEmptyParts).last().trimmed().toLongLong();
    const qint64 told = defaults.intValue(QLatin1String(LowSpaceMonitor::kLastNoticeBytesKey)).value_or(-1);
    // The two readings are taken at different moments, so they may differ by up to 1 MiB. The -1
    // for a missing value is far outside that on a disk this nearly empty.
    EXPECT_LE(std::abs(told - free), 1 << 20);
    EXPECT_TRUE(server->calls.first().body.contains(QStringLiteral(" left on Small Disk."))) << server->calls.first().body.toStdString();
}

} // namespace
} // namespace wf::test
