// The recorder across processes: two processes sharing one data folder keep in step through
// the change notice (over a session bus, and through the notice file without one), and an
// entry survives the process being killed right after its move.

#include "ActivityStoreSupport.h"

#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"
#include "operations/FileOperations.h"
#include "platform/DistributedNotices.h"
#include "platform/Paths.h"
#include "support/ChildTest.h"
#include "support/TaskSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace wf;
using namespace wf::test;

namespace {

constexpr char kSourceVariable[] = "WF_ACTIVITY_KILL_SOURCE";
constexpr char kFolderVariable[] = "WF_ACTIVITY_KILL_FOLDER";

/// Counts what inotify reports in a folder.
class FolderEvents
{
public:
    explicit FolderEvents(const QString &folder)
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY);
    }
    ~FolderEvents() { ::close(m_fd); }
    int read()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return m_count;
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                ++m_count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd = -1;
    int m_count = 0;
};

/// B: watches while A records, then hears foreign notices.
void runPair()
{
    ActivityLog &log = ActivityLog::shared();
    ActivityLog::clearEntries();
    shareFoldersWithChildren();
    const bool bus = platform::DistributedNotices::shared().usesBus();
    EXPECT_EQ(bus, !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));

    QProcess monitor;
    std::optional<FolderEvents> fileEvents;
    if (bus) {
        monitor.start(QStringLiteral("dbus-monitor"), {QStringLiteral("--session"),
                                                       QStringLiteral("type='signal',interface='com.fenwickery.wrenfold.Notices'")});
        ASSERT_TRUE(monitor.waitForStarted());
        // The monitor is listening once it prints its own name acquisition.
        ASSERT_TRUE(waitUntil([&] { return monitor.bytesAvailable() > 0 || monitor.waitForReadyRead(100); }));
    } else {
        fileEvents.emplace(platform::runtimeDir() + QStringLiteral("/notices"));
    }
    QByteArray monitored;
    const auto signalsSeen = [&] {
        monitored += monitor.readAllStandardOutput();
        return int(monitored.count("member=Posted"));
    };

    QSignalSpy revisions(&log, &ActivityLog::revisionChanged);
    ASSERT_TRUE(runChildTest(QStringLiteral("ActivityPairChild.DISABLED_RecordOne")));
    ASSERT_TRUE(waitUntil([&] { return !revisions.isEmpty(); }));
    ASSERT_EQ(log.recent().size(), 1);
    EXPECT_EQ(log.recent().first().items.first().name, QStringLiteral("from A"));
    if (bus) {
        ASSERT_TRUE(waitUntil([&] { return signalsSeen() >= 1; }));
        EXPECT_EQ(signalsSeen(), 1) << "one signal per change";
    } else {
        EXPECT_EQ(fileEvents->read(), 1) << "one write per change: the rename into place";
    }

    // Notices that came from no app process still reload: another id, and none.
    const int before = int(revisions.size());
    if (bus) {
        for (const QStringList &arguments : {QStringList{QStringLiteral("'com.fenwickery.wrenfold.activity'"), QStringLiteral("'99999'")},
                                             QStringList{QStringLiteral("'com.fenwickery.wrenfold.activity'")}}) {
            const ProcessResult emitted = run(QStringLiteral("gdbus"), QStringList{QStringLiteral("emit"), QStringLiteral("--session"),
                                                                                   QStringLiteral("--object-path"), platform::DistributedNotices::kPath,
                                                                                   QStringLiteral("--signal"),
                                                                                   platform::DistributedNotices::kInterface + QStringLiteral(".Posted")}
                                                                           + arguments);
            ASSERT_EQ(emitted.exitCode, 0) << emitted.err.constData();
        }
        ASSERT_TRUE(waitUntil([&] { return revisions.size() >= before + 2; }));
    } else {
        TempTree staging;
        const QString staged = staging.file("notice", "99999");
        ASSERT_EQ(run(QStringLiteral("mv"), {staged, platform::DistributedNotices::noticeFile(ActivityLog::kChangeNotice)}).exitCode, 0);
        ASSERT_TRUE(waitUntil([&] { return revisions.size() >= before + 1; }));
    }
    monitor.kill();
    monitor.waitForFinished();
}

TEST(ActivityPairChild, DISABLED_RecordOne)
{
    useParentFolders();
    ActivityLog &log = ActivityLog::shared();
    int heard = 0;
    QObject context;
    platform::DistributedNotices::shared().observe(ActivityLog::kChangeNotice, &context, [&heard](const std::optional<QString> &) { ++heard; });
    ActivityEntry entry;
    entry.date = QDateTime::currentDateTimeUtc();
    entry.kind = ActivityKind::move;
    ActivityItem item;
    item.name = QStringLiteral("from A");
    entry.items = {item};
    // The history opens on the writer thread: reading it then is the first revision.
    ASSERT_TRUE(waitUntil([&] { return log.revision() == 1; }, 30000));
    ActivityLog::record(entry);
    EXPECT_EQ(log.revision(), 2);
    // Its own notice comes back to it and changes nothing.
    ASSERT_TRUE(waitUntil([&] { return heard >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(log.revision(), 2);
    log.store().waitForWrites();
}

TEST(ActivityPairChild, DISABLED_PairWithBus) { runPair(); }
TEST(ActivityPairChild, DISABLED_PairWithFiles) { runPair(); }

TEST(ActivityProcesses, TwoProcessesKeepInStepOverASessionBus)
{
    if (!hasProgram(QStringLiteral("dbus-run-session")) || !hasProgram(QStringLiteral("dbus-monitor")) || !hasProgram(QStringLiteral("gdbus")))
        GTEST_SKIP() << "needs dbus-run-session, dbus-monitor and gdbus";
    expectChildTestPasses(QStringLiteral("ActivityPairChild.DISABLED_PairWithBus"), {QStringLiteral("dbus-run-session"), QStringLiteral("--")});
}

TEST(ActivityProcesses, TwoProcessesKeepInStepThroughTheNoticeFile)
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    expectChildTestPasses(QStringLiteral("ActivityPairChild.DISABLED_PairWithFiles"));
    if (!address.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

// --- kill -9 ------------------------------------------------------------------------------------

TEST(ActivityPairChild, DISABLED_MoveThenDie)
{
    useParentFolders();
    ActivityLog::shared();
    const QUrl source = platform::fileUrl(qEnvironmentVariable(kSourceVariable));
    const QUrl folder = platform::fileUrl(qEnvironmentVariable(kFolderVariable));
    const int moved = finish(FileOperations::transfer({source}, folder, nullptr, FileTransferKind::move));
    ASSERT_EQ(moved, 1);
    // The entry is built on the GUI thread once the rename is done; then the process dies
    // with its save perhaps not written.
    ASSERT_TRUE(waitUntil([] { return !ActivityLog::shared().recent().isEmpty(); }));
    ::raise(SIGKILL);
}

TEST(ActivityProcesses, AMoveSurvivesTheProcessBeingKilledRightAfterIt)
{
    shareFoldersWithChildren();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        TempTree tree;
        tree.file("from/a.txt", "some bytes");
        tree.dir("to");
        qputenv(kSourceVariable, tree("from/a.txt").toUtf8());
        qputenv(kFolderVariable, tree("to").toUtf8());
        const ProcessResult child = run(QCoreApplication::applicationFilePath(),
                                        {QStringLiteral("--gtest_filter=ActivityPairChild.DISABLED_MoveThenDie"),
                                         QStringLiteral("--gtest_also_run_disabled_tests")}, 120000);
        ASSERT_FALSE(child.out.contains("FAILED")) << child.out.constData() << child.err.constData();
        const QString moved = tree("to/a.txt");
        ASSERT_TRUE(QFileInfo::exists(moved));

        // The next store to open the file replays what the killed process had not written.
        ActivityStore store(ActivityStore::defaultURL());
        store.waitForWrites();
        ActivityStore::Query query;
        query.folders = {tree("to")};
        const QList<ActivityEntry> entries = store.entries(query);
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries.first().kind, ActivityKind::move);
        ASSERT_EQ(entries.first().items.size(), 1);
        const ActivityItem &item = entries.first().items.first();
        EXPECT_EQ(item.to, moved);
        const QStringList facts =
            QString::fromUtf8(run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%i %d %Y"), moved}).out).trimmed().split(u' ');
        ASSERT_EQ(facts.size(), 3);
        EXPECT_EQ(item.fileID, facts[0].toULongLong());
        EXPECT_EQ(item.device, facts[1].toULongLong());
        ASSERT_TRUE(item.modified);
        EXPECT_EQ(qint64(*item.modified), facts[2].toLongLong());
    }
}

} // namespace
