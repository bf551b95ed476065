// The built app as the background agent, in this test's sandbox home, on a private session bus
// with a recording notification server: what it tidies, records and tells, that it is the only
// one, that the app's locks hold it off, and that a kill at any moment loses nothing.

#include "rules/BackgroundTidy.h"

#include "platform/DefaultsStore.h"
#include "platform/DistributedNotices.h"
#include "platform/Paths.h"
#include "rules/FolderRulesHistory.h"
#include "rules/FolderRulesService.h"
#include "rules/RulesHistoryStore.h"
#include "rules/RulesPassJournal.h"

#include "rules/RulesTestSupport.h"
#include "support/RecordingNotificationServer.h"
#include "support/RuleRecords.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace wf::test {
namespace {

using Action = FolderRule::Action;
using Condition = FolderRule::Condition;

/// `wrenfold --tidy-in-background` with this process's sandbox and bus; its log is read as it
/// comes. Killed when the object goes.
class AgentProcess
{
public:
    void start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.fenwickery.wrenfold.tidyagent.info=true"));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(WF_APP_PATH), {QStringLiteral("--tidy-in-background")});
        EXPECT_TRUE(m_process.waitForStarted());
    }
    ~AgentProcess()
    {
        signalChild(m_process, SIGKILL);
        m_process.waitForFinished();
    }
    /// Waits until the agent has written `count` lines holding `text`.
    bool logged(const QByteArray &text, int count = 1, int timeoutMs = 60000)
    {
        return waitUntil([&] {
            m_log += m_process.readAllStandardError();
            return m_log.count(text) >= count;
        }, timeoutMs);
    }
    qsizetype loggedCount(const QByteArray &text)
    {
        m_log += m_process.readAllStandardError();
        return m_log.count(text);
    }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    /// Stops it as the session would, and says whether it ended with status 0.
    bool terminate()
    {
        signalChild(m_process, SIGTERM);
        return m_process.waitForFinished(60000) && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    void kill()
    {
        signalChild(m_process, SIGKILL);
        m_process.waitForFinished();
    }
    const QByteArray &log() const { return m_log; }

private:
    QProcess m_process;
    QByteArray m_log;
};

class BackgroundTidyAgentProcess : public NotificationServerTest
{
protected:
    TempTree tree;
    /// Settings of this test alone, for it and its agents: the rules and the history an earlier
    /// test of this process (or an earlier round of it) stored never count here. The data folder
    /// stays the process's: services of this process keep the places they found there (the
    /// Trash) for the rest of its life.
    ScopedEnvironment folders;
    QString inbox;
    FolderRule rule;

    void SetUp() override
    {
        NotificationServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        folders.set("XDG_CONFIG_HOME", tree.dir(QStringLiteral("config")));
        inbox = platform::canonicalPath(tree.dir(QStringLiteral("Inbox")));
        // A rule the agent may run, that has run once with a preview.
        rule = FolderRule(platform::fileUrl(inbox), {Condition::ofText(Condition::Type::nameContains, QStringLiteral(".pdf"))},
                          Action::moveToSubfolder(QStringLiteral("PDFs")));
        rule.askBeforeRunning = false;
        rule.hasRunWithPreview = true;
        addRules(sandboxDefaultsFile(), {rule});
    }
    QString sorted() const { return inbox + QStringLiteral("/PDFs"); }
    void drop(int count, int from = 0)
    {
        const QByteArray folder = platform::nativePath(inbox).value();
        for (int i = from; i < from + count; ++i) {
            const int fd = ::open((folder + "/file " + QByteArray::number(i) + ".pdf").constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
    }
    qsizetype sortedCount() const { return QDir(sorted()).entryList(QDir::Files).size(); }
    /// The answer of `query` on the rules history's database, as another process reads it.
    QByteArray history(const QString &query) const { return sqlite(query, rulesHistoryStore::storeFile()).value_or(QByteArray()); }
    /// The answer of `query` on the activity database (or on `file`); none while the agent holds it longer
    /// than the busy timeout, or while there is no database yet.
    std::optional<QByteArray> sqlite(const QString &query, const QString &file = platform::dataDir() + QStringLiteral("/Activity.sqlite")) const
    {
        const ProcessResult result = run(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), QStringLiteral("-cmd"), QStringLiteral(".timeout 10000"),
                                                                     file, query});
        if (!result.finished || result.exitCode != 0 || !result.err.isEmpty())
            return std::nullopt;
        return result.out.trimmed();
    }
};

TEST_F(BackgroundTidyAgentProcess, DroppedFilesAreTidiedRecordedAndToldWhileTheAppIsClosed)
{
    for (const char *tool : {"sqlite3"}) {
        if (!hasProgram(QLatin1String(tool)))
            GTEST_SKIP() << "needs " << tool;
    }
    // The app's side: a history over the same file, reloaded on the agent's notice.
    platform::DistributedNotices::shared().resetForTesting();
    BackgroundTidy::resetForTesting();
    // The handler below uses this test's locals: it goes with them, whichever way the test ends.
    const auto forget = qScopeGuard([] { BackgroundTidy::resetForTesting(); });
    platform::FileDefaultsStore appStore(sandboxDefaultsFile());
    FolderRulesHistory appHistory(appStore);
    int notices = 0;
    BackgroundTidy::observe(BackgroundTidy::Change::history, [&](bool fromSelf) {
        if (fromSelf)
            return;
        ++notices;
        appHistory.reload();
    });

    AgentProcess agent;
    agent.start();
    ASSERT_TRUE(agent.logged("passed " + inbox.toUtf8() + " : nothing to do")) << agent.log().constData();

    drop(20);
    ASSERT_TRUE(waitUntil([&] { return sortedCount() == 20; }, 20000)) << agent.log().constData();
    // Its own moves wake its watch: one more pass, which finds nothing to do.
    ASSERT_TRUE(agent.logged("passed " + inbox.toUtf8() + " : nothing to do", 2)) << agent.log().constData();

    ASSERT_TRUE(serverHas(1)) << "one notification for the pass";
    const RecordingNotificationServer::Call &told = server->calls.first();
    EXPECT_EQ(told.summary, QStringLiteral("Rules tidied Inbox"));
    EXPECT_EQ(told.body, FolderRulesService::summary(20, rule.action));
    EXPECT_EQ(told.actions.value(0), QStringLiteral("default"));

    // The record, as the history's database holds it for any process.
    ASSERT_TRUE(waitUntil([&] { return history(QStringLiteral("SELECT count(*) FROM passes")) == "1"; }, 20000))
        << history(QStringLiteral("SELECT * FROM passes")).constData();
    EXPECT_EQ(history(QStringLiteral("SELECT folder FROM passes")), inbox.toUtf8());
    EXPECT_EQ(history(QStringLiteral("SELECT json_extract(head, '$.itemCount') FROM passes")), "20");
    EXPECT_EQ(history(QStringLiteral("SELECT instr(json_extract(head, '$.trigger'), 'background') > 0 FROM passes")), "1");
    EXPECT_EQ(history(QStringLiteral("SELECT count(*) >= 20 FROM items WHERE list = 1")), "1") << "a background pass keeps its way back";

    // The app hears of it and sees the record.
    EXPECT_TRUE(waitUntil([&] { return notices > 0 && appHistory.records(platform::fileUrl(inbox)).size() == 1; }, 20000))
        << notices << " notices, " << appHistory.records().size() << " records";

    // Every move is in the activity history, by the rule.
    // (The database is the process's: only the entries of this test's folder count.)
    const QString ours = QStringLiteral(" FROM actions WHERE instr(CAST(data AS TEXT), '%1') > 0").arg(inbox);
    EXPECT_TRUE(waitUntil([&] { return sqlite(QStringLiteral("SELECT count(*) > 0") + ours) == "1"; }, 20000));
    EXPECT_EQ(sqlite(QStringLiteral("SELECT DISTINCT actor") + ours), "rule");
    EXPECT_EQ(sqlite(QStringLiteral("SELECT count(*)") + ours + QStringLiteral(" AND instr(CAST(data AS TEXT), '%1') = 0").arg(rule.id)), "0")
        << "each names the rule";
    EXPECT_TRUE(agent.terminate()) << "SIGTERM ends it with status 0";
}

TEST_F(BackgroundTidyAgentProcess, OneAgentAtATimeAndNeverInAFolderTheAppHolds)
{
    if (!hasProgram(QStringLiteral("flock")))
        GTEST_SKIP() << "needs flock";
    AgentProcess first;
    first.start();
    ASSERT_TRUE(first.logged("background tidy agent running")) << first.log().constData();

    QProcess second;
    QElapsedTimer clock;
    clock.start();
    second.start(QStringLiteral(WF_APP_PATH), {QStringLiteral("--tidy-in-background")});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("another background tidy agent runs")) << clock.elapsed() << " ms";
    EXPECT_TRUE(first.isRunning()) << "the first one goes on";

    // The app's pass holds the folder: nothing moves until it lets go.
    ASSERT_TRUE(BackgroundTidy::lock(platform::fileUrl(inbox), false).has_value()) << "the lock file is there";
    {
        FlockPeer app(BackgroundTidy::lockFilePath(platform::fileUrl(inbox)), false);
        ASSERT_TRUE(app.held());
        drop(3);
        ASSERT_TRUE(first.logged("locked by another process")) << first.log().constData();
        EXPECT_EQ(sortedCount(), 0);
    }
    EXPECT_TRUE(waitUntil([&] { return sortedCount() == 3; }, 15000)) << first.log().constData();
}

TEST_F(BackgroundTidyAgentProcess, AnAgentKilledAtAnyMomentLosesNothingAndFinishesWhenStartedAgain)
{
    constexpr int kFiles = 2000;
    drop(kFiles);
    const auto files = [&] {
        const ProcessResult found = run(QStringLiteral("find"), {inbox, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-printf"),
                                                                 QStringLiteral("%P\\n")});
        QStringList entries = QString::fromUtf8(found.out).split(u'\n', Qt::SkipEmptyParts);
        entries.sort();
        return entries;
    };
    {
        AgentProcess agent;
        agent.start();
        // Somewhere in the first quarter of its pass: the rest leaves room for this process to
        // be slow to send the signal on a busy machine.
        const qsizetype target = QRandomGenerator::global()->bounded(1, kFiles / 4);
        ASSERT_TRUE(waitUntil([&] { return sortedCount() >= target; }, 120000)) << agent.log().constData();
        agent.kill();
    }
    // Every file is in its old place or its new one, once, and nothing else is there.
    const QStringList listed = files();
    qsizetype moved = 0;
    QStringList movedNames;
    for (int i = 0; i < kFiles; ++i) {
        const QString name = QStringLiteral("file %1.pdf").arg(i);
        const bool top = listed.contains(name);
        const bool below = listed.contains(QStringLiteral("PDFs/") + name);
        EXPECT_NE(top, below) << name.toStdString();
        moved += below ? 1 : 0;
        if (below)
            movedNames.append(name);
    }
    EXPECT_EQ(listed.size(), kFiles + 1) << "the files and PDFs, nothing more";
    ASSERT_GT(moved, 0);
    ASSERT_LT(moved, kFiles) << "killed before its pass ended";

    // Started again while the app's pass holds the folder: it recovers the cut pass from its
    // journal at once, and leaves the folder alone.
    platform::FileDefaultsStore store(sandboxDefaultsFile());
    FolderRulesHistory history(store);
    ASSERT_TRUE(BackgroundTidy::lock(platform::fileUrl(inbox), false).has_value()) << "the lock file is there";
    {
        std::optional<FlockPeer> app(std::in_place, BackgroundTidy::lockFilePath(platform::fileUrl(inbox)), false);
        ASSERT_TRUE(app->held());
        AgentProcess agent;
        agent.start();
        ASSERT_TRUE(agent.logged("locked by another process")) << agent.log().constData();
        EXPECT_TRUE(waitUntil([] { return QDir(RulesPassJournal::folder()).entryList({QStringLiteral("*.journal")}, QDir::Files).isEmpty(); }, 20000))
            << "the journal became a record";
        EXPECT_TRUE(agent.terminate());
    }
    store.reload();
    history.reload();
    QList<FolderRulesHistory::Record> records = history.records(platform::fileUrl(inbox));
    ASSERT_EQ(records.size(), 1);
    const FolderRulesHistory::Record cut = records.first();
    EXPECT_TRUE(cut.summary.contains(QStringLiteral("Interrupted before it finished"))) << cut.summary.join(u'|').toStdString();
    EXPECT_EQ(cut.itemCount, moved);
    // It goes back: every file it moved, and the folder it made.
    ASSERT_TRUE(history.canReverse(cut));
    ASSERT_TRUE(settled(history.reverse(cut)));
    EXPECT_EQ(QDir(inbox).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), kFiles) << "every file back where it was";
    EXPECT_EQ(sortedCount(), 0);
    ASSERT_TRUE(store.flush());

    // Undone, the files the cut pass had moved stay where they are for the agent started
    // again; it tidies the others.
    {
        AgentProcess agent;
        agent.start();
        ASSERT_TRUE(waitUntil([&] { return sortedCount() == kFiles - moved; }, 120000)) << agent.log().constData();
        ASSERT_TRUE(agent.logged("passed " + inbox.toUtf8() + " : nothing to do")) << "its own moves, passed once more";
        EXPECT_EQ(sortedCount(), kFiles - moved);
        for (const QString &name : std::as_const(movedNames))
            EXPECT_TRUE(QFileInfo::exists(inbox + u'/' + name)) << name.toStdString();
        EXPECT_TRUE(agent.terminate());
    }
    // Once the person takes them again (the history's Redo), the agent tidies them too.
    store.reload();
    history.reload();
    ASSERT_TRUE(settled(history.takeAgain(cut.id)));
    ASSERT_TRUE(store.flush());
    {
        AgentProcess agent;
        agent.start();
        ASSERT_TRUE(waitUntil([&] { return sortedCount() == kFiles; }, 120000)) << agent.log().constData();
        ASSERT_TRUE(agent.logged("passed " + inbox.toUtf8() + " : nothing to do")) << "its own moves, passed once more";
        EXPECT_TRUE(agent.terminate());
    }
    EXPECT_EQ(files().size(), kFiles + 1);
    store.reload();
    history.reload();
    records = history.records(platform::fileUrl(inbox));
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records.at(0).itemCount, moved) << "the files left alone, taken again";
    EXPECT_EQ(records.at(1).itemCount, kFiles - moved);
    EXPECT_TRUE(records.last().undone.value_or(false));
}

// The history's Undo of the agent's pass sticks: the running agent, one killed right after the
// undo and one started again all leave the files where they are; a file the person touches and
// an edit of the rule let the agent take them again.
TEST_F(BackgroundTidyAgentProcess, AnUndoneAgentPassStaysUndoneWhateverBecomesOfTheAgent)
{
    constexpr int kFiles = 40;
    const QByteArray nothingToDo = "passed " + inbox.toUtf8() + " : nothing to do";
    platform::FileDefaultsStore store(sandboxDefaultsFile());
    FolderRulesHistory history(store);
    std::optional<AgentProcess> agent(std::in_place);
    agent->start();
    ASSERT_TRUE(agent->logged(nothingToDo)) << agent->log().constData();
    drop(kFiles);
    ASSERT_TRUE(waitUntil([&] { return sortedCount() == kFiles; }, 120000)) << agent->log().constData();
    ASSERT_TRUE(agent->logged(nothingToDo, 2)) << "its own moves, passed once more";
    ASSERT_TRUE(waitUntil([&] {
        store.reload();
        history.reload();
        return history.records(platform::fileUrl(inbox)).size() == 1;
    }, 30000));
    const FolderRulesHistory::Record record = history.records(platform::fileUrl(inbox)).first();
    ASSERT_TRUE(history.canUndo(record));
    const QFuture<void> back = history.undo(record);
    ASSERT_TRUE(waitUntil([&] { return back.isFinished(); }, 30000));
    const auto inInbox = [&] { return QDir(inbox).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(); };
    ASSERT_EQ(inInbox(), kFiles);

    // The files coming back wake the agent: it passes the folder and leaves them.
    ASSERT_TRUE(agent->logged(nothingToDo, 3)) << agent->log().constData();
    EXPECT_EQ(sortedCount(), 0);
    agent->kill();
    EXPECT_EQ(inInbox(), kFiles);

    // Started again, it passes the folder at once, and again on every change there.
    agent.emplace();
    agent->start();
    for (int wake = 0; wake < 4; ++wake) {
        ASSERT_TRUE(agent->logged(nothingToDo, wake + 1)) << agent->log().constData();
        ASSERT_EQ(sortedCount(), 0) << "pass " << wake;
        tree.file(QStringLiteral("Inbox/note %1.txt").arg(wake), "x");
    }

    // A file the person changed: that one goes.
    const QByteArray touched = platform::nativePath(inbox + QStringLiteral("/file 7.pdf")).value();
    const struct timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    ASSERT_EQ(::utimensat(AT_FDCWD, touched.constData(), now, 0), 0);
    // A change of the folder too, so that the pass comes whether or not a watch reports times.
    tree.file(QStringLiteral("Inbox/after the touch.txt"), "x");
    ASSERT_TRUE(waitUntil([&] { return sortedCount() == 1; }, 120000)) << agent->log().constData();
    EXPECT_TRUE(QFileInfo::exists(sorted() + QStringLiteral("/file 7.pdf")));

    // The rule edited in the app: the agent's next pass takes them all.
    store.reload();
    FolderRulesService service(store, history);
    std::optional<FolderRule> edited = service.rule(rule.id);
    ASSERT_TRUE(edited);
    edited->conditions = {Condition::ofText(Condition::Type::nameContains, QStringLiteral("pdf"))};
    service.update(*edited);
    ASSERT_TRUE(store.flush());
    tree.file(QStringLiteral("Inbox/wake.txt"), "x");
    ASSERT_TRUE(waitUntil([&] { return sortedCount() == kFiles; }, 120000)) << agent->log().constData();
    EXPECT_EQ(inInbox(), 0);
    EXPECT_TRUE(agent->terminate());
}

} // namespace
} // namespace wf::test
