// The agent's autostart entry in the sandbox's config folder, brought in line with the setting
// and the rules: written, left or removed, and the agent started or stopped at once. Once with
// the real control, over the built app.

#include "rules/BackgroundTidy.h"

#include "platform/DefaultsStore.h"
#include "platform/ExecLine.h"
#include "platform/KeyFile.h"
#include "platform/Paths.h"
#include "rules/FolderRulesService.h"

#include "support/PrivateBus.h"
#include "support/RecordingAgentControl.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace wf::test {
namespace {

using Status = BackgroundTidy::RegistrationStatus;

// A missing or unreadable file gives empty bytes, the same value the case table uses for "no
// entry", so both can be compared directly.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folder first, since the config folder may have no autostart folder yet. A
// failed open marks the test as failed but returns only from this helper; the caller goes on. The
// bytes are flushed when the file closes on return.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(platform::deletingLastPathComponent(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Runs the registration against an in-memory settings store and an entry file that starts out
// absent. The store and the rules service are process-wide, so SetUp and TearDown swap them in and
// out in a fixed order around every test.
class BackgroundTidyRegistration : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore store;
    TempTree tree;

    void SetUp() override
    {
        // The store is swapped before the service is reset, so that a service built afterwards
        // meets the in-memory settings.
        platform::DefaultsStore::setShared(&store);
        FolderRulesService::resetSharedForTesting();
        // The entry lies in the config folder and not in the test's tree, so it would survive from
        // one test to the next unless removed at both ends.
        QFile::remove(BackgroundTidy::agentEntryPath());
    }
    void TearDown() override
    {
        QFile::remove(BackgroundTidy::agentEntryPath());
        FolderRulesService::resetSharedForTesting();
        // The shared pointer is withdrawn last, after the service is reset, and before the member
        // it points to is destroyed.
        platform::DefaultsStore::setShared(nullptr);
    }

    /// A rule the agent may run: a folder in home whose PDFs move into a subfolder.
    void addBackgroundRule()
    {
        FolderRulesService::shared().add(FolderRule(platform::fileUrl(tree.dir(QStringLiteral("Downloads"))),
                                                    {FolderRule::Condition::ofText(FolderRule::Condition::Type::nameContains, QStringLiteral(".pdf"))},
                                                    FolderRule::Action::moveToSubfolder(QStringLiteral("PDFs"))));
        // Guards the premise of the callers: if the rule did not count as a background one, the
        // agent would be unwanted and their expectations would fail for a misleading reason.
        ASSERT_FALSE(FolderRulesService::shared().backgroundFolders().isEmpty());
    }
};

// Each row sets up an entry, a setting, a rule and a running state, checks the status these give,
// then calls updateRegistration() once and compares the calls made to the agent and what became of
// the file.
TEST_F(BackgroundTidyRegistration, TheEntryFollowsTheSettingAndTheRulesAndTheAgentStartsAndStopsAtOnce)
{
    const QByteArray ours = BackgroundTidy::agentEntry(QStringLiteral(WF_APP_PATH)).value();
    // Names an executable that does not exist, which is what turns an entry of our own into
    // notFound.
    const QByteArray moved = BackgroundTidy::agentEntry(tree(QStringLiteral("gone/wrenfold"))).value();
    const QByteArray hidden = ours + "Hidden=true\n";
    // Replaces in a copy, as replace() changes its object. Were the key not found, the bytes would
    // equal our own entry and the status check would report enabled in place of requiresApproval.
    const QByteArray switchedOff = QByteArray(ours).replace("X-GNOME-Autostart-enabled=true", "X-GNOME-Autostart-enabled=false");
    const QByteArray foreign = "[Desktop Entry]\nType=Application\nName=Someone else's\nExec=/usr/bin/true\n";
    const QByteArray none;
    enum class After { written, left, removed };
    struct Case {
        const char *name;
        QByteArray entry; ///< empty: no entry
        Status status;
        bool backgroundFolder;
        // Absent and false are different: no value means the key is not in the store, and that
        // counts as on.
        std::optional<QVariant> setting;
        bool running;
        After after;
        QStringList calls;
    };
    const QVariant off(false);
    // The agent is wanted when there is a background folder and the setting is not false; even the
    // string "no" leaves it on. Wanted but requiresApproval changes nothing and does not even ask
    // whether the agent runs. Unwanted asks isRunning and adds stop only if it does; our own entry
    // goes, even a hidden one, while a foreign one or that of a moved app stays. So "ours, off,
    // running" gives isRunning, stop and no file.
    const Case cases[] = {
        // Wanted: a background folder, the setting absent.
        {"none, wanted", none, Status::notRegistered, true, std::nullopt, false, After::written, {"isRunning", "start"}},
        {"ours, wanted, not running", ours, Status::enabled, true, std::nullopt, false, After::left, {"isRunning", "start"}},
        {"ours, wanted, running", ours, Status::enabled, true, std::nullopt, true, After::left, {"isRunning"}},
        {"hidden by the person, wanted", hidden, Status::requiresApproval, true, std::nullopt, false, After::left, {}},
        {"switched off by the person, wanted", switchedOff, Status::requiresApproval, true, std::nullopt, false, After::left, {}},
        {"someone else's, wanted", foreign, Status::requiresApproval, true, std::nullopt, false, After::left, {}},
        {"ours of a moved app, wanted", moved, Status::notFound, true, std::nullopt, false, After::written, {"isRunning", "start"}},
        // Not wanted: the setting off.
        {"none, off", none, Status::notRegistered, true, off, false, After::left, {"isRunning"}},
        {"none, off, running", none, Status::notRegistered, true, off, true, After::left, {"isRunning", "stop"}},
        {"ours, off, running", ours, Status::enabled, true, off, true, After::removed, {"isRunning", "stop"}},
        {"hidden by the person, off", hidden, Status::requiresApproval, true, off, true, After::removed, {"isRunning", "stop"}},
        {"someone else's, off", foreign, Status::requiresApproval, true, off, false, After::left, {"isRunning"}},
        {"ours of a moved app, off", moved, Status::notFound, true, off, false, After::left, {"isRunning"}},
        // The setting's other values.
        {"none, on", none, Status::notRegistered, true, QVariant(true), false, After::written, {"isRunning", "start"}},
        {"none, a string", none, Status::notRegistered, true, QVariant(QStringLiteral("no")), false, After::written, {"isRunning", "start"}},
        {"ours, on, no background folder", ours, Status::enabled, false, QVariant(true), true, After::removed, {"isRunning", "stop"}},
        {"none, no background folder", none, Status::notRegistered, false, std::nullopt, false, After::left, {"isRunning"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the rules held in memory by the row before; their stored copy was removed at the
        // end of that row. Otherwise "no background folder" would inherit the folder of the row
        // above it.
        FolderRulesService::resetSharedForTesting();
        store.remove(QLatin1String(BackgroundTidy::kEnabledKey));
        if (c.setting)
            store.set(QLatin1String(BackgroundTidy::kEnabledKey), *c.setting);
        if (c.backgroundFolder)
            addBackgroundRule();
        const QString path = BackgroundTidy::agentEntryPath();
        QFile::remove(path);
        if (!c.entry.isEmpty())
            writeFile(path, c.entry);
        // Checks the starting point before anything acts on it, so that a wrong status is not
        // mistaken for a wrong update.
        ASSERT_EQ(BackgroundTidy::registrationStatus(), c.status);

        // Made only once the rule and the entry are in place, so that take() returns just the
        // calls of updateRegistration().
        RecordingAgentControl agent;
        agent.running = c.running;
        BackgroundTidy::updateRegistration();
        EXPECT_EQ(agent.take(), c.calls);
        switch (c.after) {
        case After::written:
            // Byte for byte our own entry, which also shows that the entry of a moved app was
            // replaced and not merely edited.
            EXPECT_EQ(readAll(path), ours);
            EXPECT_EQ(BackgroundTidy::registrationStatus(), Status::enabled);
            break;
        case After::left:
            // Existence is checked apart from the bytes, because an empty file and a missing one
            // read the same.
            EXPECT_EQ(QFileInfo::exists(path), !c.entry.isEmpty());
            EXPECT_EQ(readAll(path), c.entry);
            break;
        case After::removed: EXPECT_FALSE(QFileInfo::exists(path)); break;
        }
        store.remove(QLatin1String(FolderRulesService::kDefaultsKey));
    }
}

// One recording agent lives through all the switches, so its state carries over: after "start" it
// reports itself as running, which is why the last switch off adds "stop" while the first one,
// with nothing started, only asks.
TEST_F(BackgroundTidyRegistration, TheSwitchInstallsAndRemovesTheAgentAtOnce)
{
    addBackgroundRule();
    RecordingAgentControl agent;
    BackgroundTidy::setEnabled(false);
    EXPECT_EQ(store.boolValue(QLatin1String(BackgroundTidy::kEnabledKey)), false);
    EXPECT_EQ(agent.take(), QStringList{"isRunning"});
    EXPECT_EQ(BackgroundTidy::registrationStatus(), Status::notRegistered);
    BackgroundTidy::setEnabled(true);
    EXPECT_EQ(agent.take(), (QStringList{"isRunning", "start"}));
    EXPECT_EQ(BackgroundTidy::registrationStatus(), Status::enabled);
    BackgroundTidy::setEnabled(false);
    EXPECT_EQ(agent.take(), (QStringList{"isRunning", "stop"}));
    EXPECT_EQ(BackgroundTidy::registrationStatus(), Status::notRegistered);
}

TEST_F(BackgroundTidyRegistration, TheEntryIsAValidDesktopEntryThatRunsTheAgentOfAnyPath)
{
    if (!hasProgram(QStringLiteral("desktop-file-validate")))
        GTEST_SKIP() << "needs desktop-file-validate";
    // The second path gathers the characters that need care in an Exec line: spaces, a double
    // quote, a dollar sign, backticks, a percent sign and a backslash, plus a letter beyond ASCII.
    for (const QString &executable : {QStringLiteral(WF_APP_PATH), QStringLiteral("/opt/My Apps/wren\"fold $HOME `x` 100% \\ café")}) {
        SCOPED_TRACE(executable.toStdString());
        const std::optional<QByteArray> entry = BackgroundTidy::agentEntry(executable);
        ASSERT_TRUE(entry);
        const QString file = tree.file(QStringLiteral("com.fenwickery.wrenfold.tidy.desktop"), *entry);
        const ProcessResult validated = run(QStringLiteral("desktop-file-validate"), {file});
        EXPECT_EQ(validated.exitCode, 0) << validated.out.constData() << validated.err.constData();
        EXPECT_TRUE(validated.out.trimmed().isEmpty()) << "not even a hint: " << validated.out.constData();

        // What a session manager runs: the key file's value, then the Exec quoting, then "%%".
        const platform::KeyFile parsed = platform::KeyFile::parse(*entry);
        const std::optional<QStringList> words = platform::splitExec(parsed.value(QStringLiteral("Desktop Entry"), QStringLiteral("Exec")).value());
        ASSERT_TRUE(words);
        ASSERT_EQ(words->size(), 2);
        // splitExec undoes the quoting but leaves field codes alone, so "100%" is still "100%%"
        // here and is folded back before comparing.
        EXPECT_EQ(QString(words->at(0)).replace(QStringLiteral("%%"), QStringLiteral("%")), executable);
        EXPECT_EQ(words->at(1), QStringLiteral("--tidy-in-background"));
        // TryExec holds a bare path, not a command line: it has neither the quoting nor the
        // doubled percent sign of Exec.
        EXPECT_EQ(parsed.value(QStringLiteral("Desktop Entry"), QStringLiteral("TryExec")), executable);
    }
    // Paths that get no entry: a relative one, one with a line break, and one whose bytes are not
    // UTF-8.
    EXPECT_FALSE(BackgroundTidy::agentEntry(QStringLiteral("relative/wrenfold")));
    EXPECT_FALSE(BackgroundTidy::agentEntry(QStringLiteral("/opt/two\nlines")));
    EXPECT_FALSE(BackgroundTidy::agentEntry(platform::pathFromNative(QByteArray("/opt/caf\xe9/wrenfold")))) << "an entry is UTF-8";
}

/// The agent process that the real control started, found by the pid in its lock file.
std::optional<qint64> runningAgent()
{
    return BackgroundTidy::runningAgentPid(QStringLiteral(WF_APP_PATH));
}

// Answers where a link under /proc points, or an empty string when the process is gone.
QString procLink(qint64 pid, const char *name)
{
    return QFileInfo(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name))).symLinkTarget();
}

/// Reaps the agent `pid`, which this process adopted, once it has ended; answers its wait
/// status, or none when it still runs by the deadline (or is no child of ours).
std::optional<int> reaped(qint64 pid, int timeoutMs)
{
    int status = 0;
    // With WNOHANG, waitpid answers 0 while the child still runs and -1 when there is no such
    // child. Both differ from the pid, so both keep polling until the deadline.
    if (waitUntil([&] { return ::waitpid(pid_t(pid), &status, WNOHANG) == pid_t(pid); }, timeoutMs))
        return status;
    return std::nullopt;
}

// Starts the built app as the agent and ends it again, once in each round, and follows the process
// through /proc and its exit status. Only this test touches a real process, so its cleanup has to
// hold on every way out.
TEST_F(BackgroundTidyRegistration, TheRealControlStartsTheAgentDetachedAndStopsItWithOrWithoutABus)
{
    addBackgroundRule();
    // The agent leaves the process that starts it: this one adopts it, so that it is reaped here
    // and its exit status seen, whatever the machine's first process does with orphans.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // The flag belongs to the whole process; left on, later tests would go on adopting orphans.
    const auto disown = qScopeGuard([] { ::prctl(PR_SET_CHILD_SUBREAPER, 0); });
    // The round without a bus comes first, so it has already run when a missing dbus-daemon skips
    // the other.
    for (const bool withBus : {false, true}) {
        SCOPED_TRACE(withBus ? "with a session bus: Quit()" : "without a bus: SIGTERM to the agent's pid");
        PrivateBus bus;
        ScopedEnvironment environment;
        if (withBus) {
            if (bus.address().isEmpty())
                GTEST_SKIP() << "needs dbus-daemon";
            environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address());
        } else {
            environment.unset("DBUS_SESSION_BUS_ADDRESS");
        }
        BackgroundTidy::setAgentControlForTesting(BackgroundTidy::systemAgentControl(QStringLiteral(WF_APP_PATH)));
        std::optional<qint64> started;
        bool gone = false;
        // Declared after the bus and the environment, so it runs before they are destroyed. It
        // puts the inert control back, then kills and reaps an agent that an early return left
        // running.
        const auto cleanUp = qScopeGuard([&] {
            BackgroundTidy::setAgentControlForTesting(inertAgentControl());
            if (started && !gone) {
                ::kill(pid_t(*started), SIGKILL);
                reaped(*started, 30000);
            }
        });

        BackgroundTidy::setEnabled(true);
        // The switch does not wait for the agent to be up, so its pid is polled for. The
        // assignment inside the condition keeps the pid for the cleanup as soon as it is known.
        ASSERT_TRUE(waitUntil([&] { return (started = runningAgent()).has_value(); }, 20000)) << "the agent runs and wrote its pid";
        EXPECT_EQ(BackgroundTidy::registrationStatus(), Status::enabled);
        // Detached: a session of its own, nothing to read or write, the home folder to work in.
        const QStringList stat = QString::fromLatin1(readAll(QStringLiteral("/proc/%1/stat").arg(*started))).section(u')', 1).split(u' ', Qt::SkipEmptyParts);
        // The text is cut after the first ")" because the program name in parentheses may hold
        // spaces. "1234 (wrenfold) S 1 1234 1234" leaves S, 1, 1234, 1234: state, parent, process
        // group and session, so index 3 is the session.
        ASSERT_GE(stat.size(), 4);
        EXPECT_EQ(stat.at(3).toLongLong(), *started) << "the leader of its own session";
        EXPECT_EQ(procLink(*started, "fd/0"), QStringLiteral("/dev/null"));
        EXPECT_EQ(procLink(*started, "fd/1"), QStringLiteral("/dev/null"));
        // The kernel reports the resolved folder, so HOME is made canonical too; a home reached
        // through a symbolic link would differ otherwise.
        EXPECT_EQ(procLink(*started, "cwd"), platform::canonicalPath(qEnvironmentVariable("HOME")));
        if (withBus) {
            // Stopped through its bus object once it has one.
            QDBusConnection probe = bus.connect(QStringLiteral("probe"));
            // A known pid does not show that the agent already owns its bus name. Stopping before
            // that would not exercise the bus path this round is for.
            EXPECT_TRUE(waitUntil([&] { return probe.interface()->isServiceRegistered(QLatin1String(BackgroundTidy::kAgentBusName)).value(); }, 20000));
            QDBusConnection::disconnectFromBus(QStringLiteral("probe"));
        }

        BackgroundTidy::setEnabled(false);
        EXPECT_FALSE(QFileInfo::exists(BackgroundTidy::agentEntryPath())) << "the entry goes at once";
        const std::optional<int> status = reaped(*started, 15000);
        ASSERT_TRUE(status.has_value()) << "the agent is gone";
        // Once reaped, the pid may be given to another process, so the cleanup must no longer send
        // it SIGKILL.
        gone = true;
        // A process ended by an unhandled SIGTERM would not count as exited, so the round without
        // a bus also shows that the agent catches the signal and finishes by itself.
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "it ended with status 0, wait status " << *status;
        EXPECT_FALSE(runningAgent());
    }
}

} // namespace
} // namespace wf::test
