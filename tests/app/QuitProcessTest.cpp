// The real executable quitting, reopened and asked for a new window, as the desktop and a
// person do it: signals on a private session bus, window counts under a real window manager.

#include "platform/KeyFile.h"

#include "support/ChildTest.h"
#include "support/XDisplay.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>

namespace wf::test {
namespace {

/// The app started with its log read as it comes.
class App
{
public:
    // Only prepares the environment; nothing runs before start(). It is kept as a member because
    // startAgain() gives the second process the same one, so both see the same platform and bus
    // settings.
    explicit App(const QString &platform, bool bus)
    {
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        m_environment.insert(QStringLiteral("WF_LAUNCH_TIME_SCALE"), QStringLiteral("0.2"));
        // Replaces an inherited address with one that names no usable bus, so a start with `bus`
        // false has to reach the running app without the session bus.
        if (!bus)
            m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    }
    ~App()
    {
        // A failed ASSERT leaves a test early with the app still running. Killing it here and
        // waiting for its end keeps it from outliving the test.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    void start()
    {
        m_process.setProcessEnvironment(m_environment);
        m_process.start(QStringLiteral(WF_APP_PATH), {});
        // A fatal assertion returns only from start(), not from the calling test. A waitFor() on a
        // process that failed to start then ends early instead of using its full timeout.
        ASSERT_TRUE(m_process.waitForStarted(10000));
    }
    // Counts over the whole log since the start, not since the last call. A line that was logged
    // before is found at once, so waiting for a second "opened window" needs `times` 2.
    bool waitFor(const QString &text, int times = 1)
    {
        return waitUntil([&] {
            m_process.waitForReadyRead(20);
            m_log += QString::fromUtf8(m_process.readAllStandardError());
            // An ended process stops the wait without running out the 20 seconds. The count is
            // checked again after the wait, so such an end passes only if the text did arrive.
            return m_log.count(text) >= times || m_process.state() == QProcess::NotRunning;
        }, 20000) && m_log.count(text) >= times;
    }
    /// Another start with `arguments`; its exit code (-1 when it did not end normally).
    int startAgain(const QStringList &arguments)
    {
        // The second process has to end by itself while the first goes on running. One that stays
        // open as an app of its own runs into the timeout and gives -1.
        QProcess again;
        again.setProcessEnvironment(m_environment);
        again.start(QStringLiteral(WF_APP_PATH), arguments);
        if (!again.waitForFinished(20000))
            return -1;
        return again.exitStatus() == QProcess::NormalExit ? again.exitCode() : -1;
    }
    /// Sends `signal` and waits for the end; the exit code (-1 for a crash or no end).
    int endWith(int signal)
    {
        signalChild(m_process, signal);
        if (!m_process.waitForFinished(20000))
            return -1;
        // Collects what was written up to the end, so the quit messages are in log() when a test
        // reads it directly afterwards.
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    const QString &log() const { return m_log; }

private:
    QProcessEnvironment m_environment;
    QProcess m_process;
    QString m_log;
};

TEST(QuitProcess, SignalsReopenAndNewWindowOnASessionBus)
{
    if (!hasProgram(QStringLiteral("dbus-run-session")))
        GTEST_SKIP() << "needs dbus-run-session";
    // The named suite's test is DISABLED_, so an ordinary run passes over it and does not use the
    // desktop's own bus. dbus-run-session starts a bus for the command after `--` and stops it
    // when that command ends.
    expectChildTestPasses(QStringLiteral("QuitProcessOnBus.*"), {QStringLiteral("dbus-run-session"), QStringLiteral("--")}, 180000);
}

// Run by the test above, inside its own session bus.
TEST(QuitProcessOnBus, DISABLED_EachSignalQuitsWithStatusZero)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
    struct Case {
        const char *name;
        int signal;
        bool startAgain; ///< reopen and the launcher's New Window first
    };
    const Case cases[] = {
        {"SIGTERM, after a reopen and a new window", SIGTERM, true},
        {"SIGINT", SIGINT, false},
        {"SIGHUP", SIGHUP, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new App for each case, because the signal ends the process and the log counts must
        // begin at zero.
        App app(QStringLiteral("offscreen"), true);
        app.start();
        // Both waits come before any second start or signal, so these meet an app that owns its
        // bus name and has a window.
        ASSERT_TRUE(app.waitFor(QStringLiteral("took the session-bus name com.fenwickery.wrenfold"))) << qPrintable(app.log());
        ASSERT_TRUE(app.waitFor(QStringLiteral("opened window"))) << qPrintable(app.log());
        if (c.startAgain) {
            EXPECT_EQ(app.startAgain({}), 0);
            EXPECT_TRUE(app.waitFor(QStringLiteral("reopen: bringing the windows forward"))) << qPrintable(app.log());
            EXPECT_EQ(app.startAgain({QStringLiteral("--new-window")}), 0);
            EXPECT_TRUE(app.waitFor(QStringLiteral("new window from the launcher"))) << qPrintable(app.log());
            // The first window came with the start and the second from --new-window; the reopen in
            // between adds none.
            EXPECT_TRUE(app.waitFor(QStringLiteral("opened window"), 2)) << qPrintable(app.log());
        }
        // Unhandled, these signals would kill the process, which QProcess reports as a crash and
        // endWith() as -1. Zero therefore shows that the app caught the signal and quit.
        EXPECT_EQ(app.endWith(c.signal), 0) << qPrintable(app.log());
        EXPECT_TRUE(app.log().contains(QStringLiteral("termination signal: asking to quit"))) << qPrintable(app.log());
        EXPECT_TRUE(app.log().contains(QStringLiteral("event loop ended with status 0"))) << qPrintable(app.log());
        EXPECT_EQ(app.log().count(QStringLiteral("opened window")), c.startAgain ? 2 : 1) << "a reopen opens none";
    }
}

/// The top-level windows the window manager lists, by id.
QStringList managedWindows()
{
    // wmctrl -l prints one window a line with its id in the first column. The empty piece after
    // the last newline is skipped, or the count would be one too high.
    QStringList ids;
    const QByteArray out = run(QStringLiteral("wmctrl"), {QStringLiteral("-l")}).out;
    for (const QByteArray &line : out.split('\n')) {
        if (!line.trimmed().isEmpty())
            ids << QString::fromLatin1(line.split(' ').first());
    }
    return ids;
}

TEST(QuitProcess, ReopenAndNewWindowUnderAWindowManager)
{
    if (const std::optional<QString> missing = XDisplay::missingProgram({QStringLiteral("wmctrl"), QStringLiteral("xdotool")}))
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    ScopedEnvironment env;
    XDisplay display;
    display.start(env);
    // A fatal failure inside display.start() ends only that function, so the test has to stop
    // itself here.
    ASSERT_FALSE(HasFatalFailure());

    // App copies the system environment when constructed, so it comes after display.start(env).
    // Being declared last, it is also destroyed first, while the display still exists.
    App app(QStringLiteral("xcb"), false);
    app.start();
    ASSERT_TRUE(waitUntil([] { return managedWindows().size() == 1; }, 20000)) << qPrintable(app.log());
    const QString first = managedWindows().first();

    struct Step {
        const char *name;
        QStringList arguments;
        bool minimizeFirst;
        // The total after the step, not the number added. The steps share one app, so the totals
        // run 1, 2, 3 and depend on the order.
        int windows;
        QString logged;
    };
    const Step steps[] = {
        {"started again with a window shown", {}, false, 1, QStringLiteral("reopen: bringing the windows forward")},
        {"started again with the window minimized", {}, true, 2, QStringLiteral("reopen: opening a window")},
        {"the launcher's New Window", {QStringLiteral("--new-window")}, false, 3, QStringLiteral("new window from the launcher")},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        if (step.minimizeFirst) {
            ASSERT_EQ(run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), first}).exitCode, 0);
            // xdotool can return before the window manager has finished minimizing. Starting again
            // too early could find the window still shown, and the app would bring it forward
            // instead of opening another.
            ASSERT_TRUE(waitUntil([&] {
                return run(QStringLiteral("xprop"), {QStringLiteral("-id"), first, QStringLiteral("_NET_WM_STATE")})
                    .out.contains("_NET_WM_STATE_HIDDEN");
            }, 10000));
        }
        EXPECT_EQ(app.startAgain(step.arguments), 0);
        // Each step waits for a different message, so a line left in the log by an earlier step
        // cannot satisfy it.
        EXPECT_TRUE(app.waitFor(step.logged)) << qPrintable(app.log());
        EXPECT_TRUE(waitUntil([&] { return managedWindows().size() == step.windows; }, 10000))
            << managedWindows().size() << " windows";
    }
    EXPECT_EQ(app.endWith(SIGTERM), 0) << qPrintable(app.log());
}

TEST(QuitProcess, TheDesktopFileOffersNewWindowAsAnAction)
{
    QFile file(QStringLiteral(WF_SOURCE_DIR "/data/com.fenwickery.wrenfold.desktop"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const platform::KeyFile desktop = platform::KeyFile::parse(file.readAll());
    const QString entry = QStringLiteral("Desktop Entry");
    const QString action = QStringLiteral("Desktop Action new-window");
    // The id listed here must match the end of the "Desktop Action new-window" group name; the
    // semicolon ends the list.
    EXPECT_EQ(desktop.value(entry, QStringLiteral("Actions")), QStringLiteral("new-window;"));
    EXPECT_EQ(desktop.value(action, QStringLiteral("Name")), QStringLiteral("New Window"));
    // The same argument that the tests above pass to startAgain(), which ties the desktop's menu
    // entry to the behaviour checked there.
    EXPECT_EQ(desktop.value(action, QStringLiteral("Exec")), QStringLiteral("wrenfold --new-window"));
    EXPECT_EQ(desktop.value(entry, QStringLiteral("Exec")), QStringLiteral("wrenfold %U")) << "the app's own start is kept";
    if (hasProgram(QStringLiteral("desktop-file-validate"))) {
        const ProcessResult validation = run(QStringLiteral("desktop-file-validate"), {file.fileName()});
        EXPECT_EQ(validation.exitCode, 0) << validation.out.constData();
        // The validator can print warnings and still exit with 0, so its output has to be empty as
        // well.
        EXPECT_TRUE(validation.out.isEmpty()) << validation.out.constData();
    }
}

} // namespace
} // namespace wf::test
