#include "activity/ActivityStore.h"
#include "app/AppDelegate.h"
#include "app/WindowFrame.h"
#include "app/widgets/AppMain.h"
#include "platform/AlertService.h"
#include "platform/Paths.h"

#include "support/SqliteLock.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtTest/QSignalSpy>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <gtest/gtest.h>

#include <csignal>
#include <QtCore/QTimer>

namespace {

struct Launched {
    QProcess process;
    QByteArray err;
};

/// Starts the real executable offscreen with its app log on; `closeWindow` loads the test
/// plugin that closes its window as soon as it is shown.
void startApp(QProcess &process, bool closeWindow = false)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.fenwickery.wrenfold.app.info=true"));
    // No session bus: the app's one-per-user channel is a socket in this test's own run-time
    // folder, so that apps of tests running side by side never hand requests to each other.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    if (closeWindow) {
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(WF_TEST_PLUGIN_PATH));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("wrenfoldclosewindow"));
    }
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(WF_APP_PATH), {});
}

/// Reads the process's error output until it holds `text` or the process ends.
bool waitForOutput(QProcess &process, QByteArray &err, const QByteArray &text)
{
    return wf::test::waitUntil([&] {
        process.waitForReadyRead(50);
        err += process.readAllStandardError();
        return err.contains(text) || process.state() == QProcess::NotRunning;
    }, 20000) && err.contains(text);
}

} // namespace

TEST(AppLaunch, OpensItsWindowAndQuitsWithStatusZeroOnSigterm)
{
    QProcess process;
    startApp(process);
    ASSERT_TRUE(process.waitForStarted(10000));
    QByteArray err;
    ASSERT_TRUE(waitForOutput(process, err, "opened window")) << err.constData();
    // The first window shows the start folder, the home folder by default.
    // At the default frame: the visible area less 40 each way.
    const QSize size = wf::windowFrame::defaultFrame(QGuiApplication::primaryScreen()->availableGeometry()).size();
    EXPECT_TRUE(err.contains("opened window " + QDir::home().dirName().toUtf8() + ' ' + QByteArray::number(size.width()) + 'x'
                             + QByteArray::number(size.height())))
        << err.constData();

    wf::test::signalChild(process, SIGTERM);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

TEST(AppLaunch, OpensItsWindowWhileAnotherProcessHoldsTheHistorysLock)
{
    if (!wf::test::hasProgram(QStringLiteral("sqlite3")))
        GTEST_SKIP() << "needs sqlite3";
    // The history the app opens, one migration behind: its open must take the write lock.
    const QString file = wf::platform::localPathOrEmpty(wf::ActivityStore::defaultURL());
    { wf::ActivityStore made(wf::ActivityStore::defaultURL()); }
    const wf::test::ProcessResult older = wf::test::run(QStringLiteral("sqlite3"), {file, QStringLiteral("PRAGMA user_version = 3;")});
    ASSERT_EQ(older.exitCode, 0) << older.err.constData();
    wf::test::LockHolder holder(file);
    ASSERT_TRUE(holder.holds());

    QProcess process;
    startApp(process);
    ASSERT_TRUE(process.waitForStarted(10000));
    QByteArray err;
    ASSERT_TRUE(waitForOutput(process, err, "opened window")) << err.constData();
    EXPECT_TRUE(holder.isHolding()) << "the window opened while the lock was held";

    ::kill(process.processId(), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << err.constData();
}

TEST(AppLaunch, TheExecutableQuitsWithStatusZeroWhenItsWindowIsClosed)
{
    QProcess process;
    startApp(process, true);
    ASSERT_TRUE(process.waitForStarted(10000));
    QByteArray err;
    ASSERT_TRUE(waitForOutput(process, err, "close helper: closing window")) << err.constData();
    // It may have ended while its output was read.
    ASSERT_TRUE(process.state() == QProcess::NotRunning || process.waitForFinished(10000)) << "the last window closing quits";
    err += process.readAllStandardError();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << err.constData();
    EXPECT_TRUE(err.contains("event loop ended with status 0")) << err.constData();
    EXPECT_FALSE(err.contains("termination signal")) << "the window closed it, no signal";
}

TEST(AppLaunch, ClosingTheWindowEndsTheEventLoopWithStatusZero)
{
    // The delegate then counts the app as ending; later tests in this process start afresh,
    // also when an assertion below ends this one early (with its window still open).
    QPointer<QWidget> window;
    const auto reset = qScopeGuard([&] {
        delete window.data();
        wf::AppDelegate::shared().resetForTesting();
    });
    wf::AppMain::configure(*qApp);
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Wrenfold"));
    EXPECT_EQ(QApplication::organizationName(), QStringLiteral("com.fenwickery.wrenfold"));

    window = wf::AppMain::openFirstWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QDir::home().dirName());
    EXPECT_EQ(window->size(), wf::windowFrame::defaultFrame(QGuiApplication::primaryScreen()->availableGeometry()).size());
    EXPECT_TRUE(window->isVisible());

    QTimer::singleShot(0, window.data(), &QWidget::close);
    const int status = QApplication::exec(); // the last window closing quits
    EXPECT_EQ(status, 0);
}

TEST(AppLaunch, AlertsShowAsWindowModalDialogs)
{
    wf::AppMain::configure(*qApp);
    QWidget window;
    window.show();
    int reply = -1;
    wf::platform::AlertService::shared().show(
        wf::platform::Alert{.style = wf::platform::Alert::Style::Warning, .title = QStringLiteral("Replace “a”?"), .message = QStringLiteral("It exists."),
                            .buttons = {QStringLiteral("Replace"), QStringLiteral("Cancel")}, .cancelButton = 1, .window = &window},
        &window, [&](int b) { reply = b; });
    QMessageBox *box = nullptr;
    ASSERT_TRUE(wf::test::waitUntil([&] { box = window.findChild<QMessageBox *>(); return box && box->isVisible(); }));
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), QStringLiteral("Replace “a”?"));
    box->reject(); // Escape
    ASSERT_TRUE(wf::test::waitUntil([&] { return reply != -1; }));
    EXPECT_EQ(reply, 1);
}

// The agent is chosen from the arguments alone, before anything needs a display.
TEST(AppLaunch, OnlyTheExactAgentArgumentRunsWithoutADisplay)
{
    struct Case {
        const char *name;
        QStringList arguments;
        bool agent;
    };
    const Case cases[] = {
        {"the third argument", {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("--tidy-in-background")}, true},
        {"another letter case", {QStringLiteral("--Tidy-in-background")}, false},
        {"with a value", {QStringLiteral("--tidy-in-background=1")}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(WF_APP_PATH), c.arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
        if (c.agent) {
            EXPECT_FALSE(process.waitForFinished(1500)) << "the agent keeps running";
            wf::test::signalChild(process, SIGTERM);
            ASSERT_TRUE(process.waitForFinished(10000));
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
        } else {
            // Taken for the app, which cannot start without a display.
            ASSERT_TRUE(process.waitForFinished(20000));
            EXPECT_TRUE(process.exitStatus() == QProcess::CrashExit || process.exitCode() != 0);
            EXPECT_TRUE(process.readAllStandardError().contains("platform plugin"));
        }
    }
}
