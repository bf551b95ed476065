// The real executable as a person or the desktop starts it: one app per user, requests handed
// over by later starts, the reveal and ShowFolders on a private session bus, and the desktop
// file.

#include "app/AppInstanceChannel.h"
#include "platform/Paths.h"

#include "support/ChildTest.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace wf::test {
namespace {

/// The app started offscreen, its log read as it comes.
class RunningApp
{
public:
    explicit RunningApp(QProcessEnvironment environment) : m_environment(std::move(environment))
    {
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The launch's 5 s become 2 s: long enough for a loaded machine to show the first
        // window inside them, short enough to get past them quickly.
        m_environment.insert(QStringLiteral("WF_LAUNCH_TIME_SCALE"), QStringLiteral("0.4"));
    }
    ~RunningApp()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // A failed ASSERT here returns from this helper, not from the test. The waitFor that follows
    // then sees that no process runs and fails without using up its 20 s.
    void start(const QStringList &arguments)
    {
        m_process.setProcessEnvironment(m_environment);
        m_process.start(QStringLiteral(WF_APP_PATH), arguments);
        ASSERT_TRUE(m_process.waitForStarted(10000));
    }
    /// Waits until the log holds `text` `times` times.
    bool waitFor(const QString &text, int times = 1)
    {
        // An app that has ended logs nothing more, so the wait stops then too, and the count is
        // checked again to tell that case from success. Earlier matches stay in the log and count:
        // after one "opened window", waiting for the next takes `times` 2.
        return waitUntil([&] {
            m_process.waitForReadyRead(20);
            m_log += QString::fromUtf8(m_process.readAllStandardError());
            return m_log.count(text) >= times || m_process.state() == QProcess::NotRunning;
        }, 20000) && m_log.count(text) >= times;
    }
    // Takes in what QProcess has buffered without waiting for more, so a total is final only after
    // stop(), whose wait reads the rest of the pipe.
    int count(const QString &text)
    {
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_log.count(text);
    }
    const QString &log() const { return m_log; }
    /// Another start of the app with `arguments`, in `folder`; its exit code.
    ProcessResult startAgain(const QStringList &arguments, const QString &folder = QDir::currentPath())
    {
        QProcess second;
        second.setProcessEnvironment(m_environment);
        second.setWorkingDirectory(folder);
        second.start(QStringLiteral(WF_APP_PATH), arguments);
        ProcessResult result;
        result.finished = second.waitForFinished(20000);
        result.exitCode = second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
        result.err = second.readAllStandardError();
        return result;
    }
    // Ends the app with SIGTERM and returns its exit code. A process killed by the signal itself
    // counts as crashed and gives -1, so expecting 0 also checks that the app catches the signal
    // and quits normally.
    int stop()
    {
        signalChild(m_process, SIGTERM);
        m_process.waitForFinished(10000);
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QProcessEnvironment m_environment;
    QProcess m_process;
    QString m_log;
};

/// The app's log line for a window opened by a request, a tab shown, a tab reloaded.
QString openingOn(const QString &path) { return QStringLiteral("opening a window on ") + path + QLatin1Char('\n'); }
QString showing(const QString &path) { return QStringLiteral("showing ") + path + QStringLiteral(" in the window's active tab"); }
// The line break after the path, here and in openingOn, keeps a path from matching a longer one
// that begins with it: a line on /t/d/sub is not counted for /t/d.
QString reloading(const QString &path) { return QStringLiteral("reloading ") + path + QLatin1Char('\n'); }

QString uriList(const QStringList &paths)
{
    QStringList quoted;
    for (const QString &path : paths)
        quoted << QLatin1Char('\'') + QString::fromLatin1(platform::fileUrl(path).toEncoded()) + QLatin1Char('\'');
    return QLatin1Char('[') + quoted.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Calls one method of the file manager interface as another program would. ShowItems and
// ShowFolders have the same signature, an array of URIs and then a startup id, so one helper
// serves both. gdbus waits for the reply; an error reply gives a non-zero exit code and the
// error's name on stderr.
ProcessResult fileManagerCall(const QString &method, const QStringList &paths)
{
    return run(QStringLiteral("gdbus"), {QStringLiteral("call"), QStringLiteral("--session"),
                                         QStringLiteral("--dest"), QStringLiteral("org.freedesktop.FileManager1"),
                                         QStringLiteral("--object-path"), QStringLiteral("/org/freedesktop/FileManager1"),
                                         QStringLiteral("--method"), QStringLiteral("org.freedesktop.FileManager1.") + method,
                                         uriList(paths), QStringLiteral("")});
}

// Runs the inner test under dbus-run-session, which makes a new bus for its child and ends it with
// the child, so the app can't meet one the person is running. DISABLED_ in the inner test's name
// keeps it out of an ordinary run, where the bus would be the person's own.
TEST(InstanceChannel, OneAppPerUserOnAPrivateSessionBus)
{
    if (!hasProgram(QStringLiteral("dbus-run-session")) || !hasProgram(QStringLiteral("gdbus")))
        GTEST_SKIP() << "needs dbus-run-session and gdbus";
    expectChildTestPasses(QStringLiteral("InstanceChannelOnBus.*"), {QStringLiteral("dbus-run-session"), QStringLiteral("--")});
}

// Run by the test above, inside its own session bus.
TEST(InstanceChannelOnBus, DISABLED_EndToEnd)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
    TempTree tree;
    const QString x = tree.dir(QStringLiteral("x"));
    const QString y = tree.dir(QStringLiteral("y"));
    const QString d = tree.dir(QStringLiteral("d"));
    const QString e = tree.dir(QStringLiteral("e"));
    const QString a = tree.file(QStringLiteral("d/a.txt"));
    const QString b = tree.file(QStringLiteral("d/b.txt"));
    tree.file(QStringLiteral("e/f.txt"));
    tree.file(QStringLiteral("e/g.txt"));
    // A start further down gives this file by its bare name, in the tree's root, and the log has
    // to show this full path. The capitals make the import depend on the suffix being recognised
    // in upper case.
    const QString rules = tree.file(QStringLiteral("RULES.WFRULES"));

    RunningApp app(QProcessEnvironment::systemEnvironment());
    app.start({x});
    // Both names have to be held before the test goes on: later starts find the app by this one,
    // and the gdbus calls address the other. A start made too early would find no app to hand its
    // request to.
    ASSERT_TRUE(app.waitFor(QStringLiteral("took the session-bus name com.fenwickery.wrenfold"))) << qPrintable(app.log());
    ASSERT_TRUE(app.waitFor(QStringLiteral("took the session-bus name org.freedesktop.FileManager1"))) << qPrintable(app.log());
    ASSERT_TRUE(app.waitFor(showing(x))) << "the launch's own argument, in the launch window\n" << qPrintable(app.log());
    // Past the (scaled) 5 s after launch: requests open windows from now on.
    QThread::msleep(2300);

    // The pause above is reckoned from the scaled launch: 5 s x 0.4 = 2 s, and 2.3 s leaves 0.3 s
    // to spare. Inside the launch y would be shown in the launch window, as x was, and no "opening
    // a window" line would come.
    const ProcessResult second = app.startAgain({y});
    EXPECT_EQ(second.exitCode, 0) << second.err.constData();
    EXPECT_TRUE(app.waitFor(openingOn(y))) << qPrintable(app.log());

    EXPECT_EQ(fileManagerCall(QStringLiteral("ShowItems"), {a, b}).exitCode, 0);
    EXPECT_TRUE(app.waitFor(openingOn(d))) << "two files of one folder" << qPrintable(app.log());
    // A folder stands for itself and a file for the folder it is in, so both items come to d. The
    // call before left a window there, which is reloaded once and not opened again.
    EXPECT_EQ(fileManagerCall(QStringLiteral("ShowItems"), {d, b}).exitCode, 0);
    EXPECT_TRUE(app.waitFor(reloading(d))) << "a folder a window shows, and a file inside it" << qPrintable(app.log());
    const ProcessResult missing = fileManagerCall(QStringLiteral("ShowItems"), {tree(QStringLiteral("missing"))});
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_TRUE(missing.err.contains("org.freedesktop.DBus.Error.FileNotFound")) << missing.err.constData();
    EXPECT_EQ(fileManagerCall(QStringLiteral("ShowFolders"), {tree(QStringLiteral("e/f.txt")), tree(QStringLiteral("e/g.txt"))}).exitCode, 0);
    EXPECT_TRUE(app.waitFor(openingOn(e))) << qPrintable(app.log());

    // The same file twice within 0.5 s, then again a second later.
    EXPECT_EQ(app.startAgain({a, a}).exitCode, 0);
    EXPECT_TRUE(app.waitFor(openingOn(d), 2)) << qPrintable(app.log());
    // Twice the 0.5 s in which a repeated file is dropped, so the next request for the same file
    // counts as a new one.
    QThread::msleep(1000);
    EXPECT_EQ(app.startAgain({a}).exitCode, 0);
    EXPECT_TRUE(app.waitFor(openingOn(d), 3)) << qPrintable(app.log());

    EXPECT_EQ(app.startAgain({QStringLiteral("RULES.WFRULES")}, tree.path()).exitCode, 0);
    EXPECT_TRUE(app.waitFor(QStringLiteral("importing rules file ") + rules)) << qPrintable(app.log());

    // waitFor proves that a line came at least so many times. The exact totals are taken after the
    // app has ended, when no late line can follow.
    EXPECT_EQ(app.stop(), 0);
    // One from ShowItems with a and b, one from the start that named a twice, one from the start
    // after the pause: 1 + 1 + 1 = 3.
    EXPECT_EQ(app.count(openingOn(d)), 3) << qPrintable(app.log());
    EXPECT_EQ(app.count(openingOn(e)), 1) << "each folder once";
    EXPECT_EQ(app.count(reloading(d)), 1);
    EXPECT_EQ(app.count(QStringLiteral("importing rules file")), 1);
}

TEST(InstanceChannel, CommandsRelayToTheRunningApp)
{
    if (!hasProgram(QStringLiteral("dbus-run-session")))
        GTEST_SKIP() << "needs dbus-run-session";
    // The filter names a single test of this binary, and the flag after it lets that test run in
    // spite of its DISABLED_ prefix. The limit of 120 s leaves room for several waits of up to 20
    // s inside the child.
    const ProcessResult result = run(QStringLiteral("dbus-run-session"),
                                     {QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                                      QStringLiteral("--gtest_filter=InstanceChannelCommandsOnBus.DISABLED_Relay"),
                                      QStringLiteral("--gtest_also_run_disabled_tests")},
                                     120000);
    EXPECT_EQ(result.exitCode, 0) << result.out.constData() << result.err.constData();
    // A filter that matches nothing can also end with exit code 0, so the summary has to say that
    // one test did run.
    EXPECT_TRUE(result.out.contains("[  PASSED  ] 1 test")) << result.out.constData();
}

// Run by the test above, inside its own session bus.
TEST(InstanceChannelCommandsOnBus, DISABLED_Relay)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
    RunningApp app(QProcessEnvironment::systemEnvironment());
    // With no app running, the start asking for a new window is the app, and its first window
    // is that window.
    app.start({QStringLiteral("--command"), QStringLiteral("global.newWindow")});
    ASSERT_TRUE(app.waitFor(QStringLiteral("took the session-bus name com.fenwickery.wrenfold"))) << qPrintable(app.log());
    ASSERT_TRUE(app.waitFor(QStringLiteral("opened window"))) << qPrintable(app.log());

    const ProcessResult unknown = app.startAgain({QStringLiteral("--command"), QStringLiteral("nope")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains("unknown command \"nope\"")) << unknown.err.constData();

    // wrenfold-mcp's start of an app that runs already: it ends at once and opens nothing.
    const ProcessResult background = app.startAgain({QStringLiteral("--background")});
    EXPECT_EQ(background.exitCode, 0) << background.err.constData();
    EXPECT_TRUE(background.err.contains("a background start ends")) << background.err.constData();

    const ProcessResult relayed = app.startAgain({QStringLiteral("--command"), QStringLiteral("global.newWindow")});
    EXPECT_EQ(relayed.exitCode, 0) << relayed.err.constData();
    EXPECT_TRUE(app.waitFor(QStringLiteral("running global command global.newWindow"))) << qPrintable(app.log());
    EXPECT_TRUE(app.waitFor(QStringLiteral("opened window"), 2)) << "a second window\n" << qPrintable(app.log());

    EXPECT_EQ(app.stop(), 0);
    EXPECT_EQ(app.count(QStringLiteral("opened window")), 2) << "the unknown command and the background start opened nothing";
    // The app's own start carried the same command, but its first window stands for that; the 1 is
    // the relayed command.
    EXPECT_EQ(app.count(QStringLiteral("running global command")), 1);
}

TEST(InstanceChannel, WithoutASessionBusAPrivateSocketTakesTheRequest)
{
    TempTree tree;
    const QString x = tree.dir(QStringLiteral("x"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An address with no known transport makes the connection fail. Removing the variable would
    // not do, as a D-Bus library may then look for the user's bus in its default places.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    RunningApp app(environment);
    app.start({});
    // socketPath() is worked out in the test's process, so the line matches only if the app comes
    // to the same path. The wait also holds the second start back until there is a socket to
    // connect to.
    ASSERT_TRUE(app.waitFor(QStringLiteral("listening on ") + AppInstanceChannel::socketPath())) << qPrintable(app.log());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(platform::runtimeDir()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the socket's folder is private";

    const ProcessResult second = app.startAgain({QStringLiteral("x")}, tree.path());
    EXPECT_EQ(second.exitCode, 0) << second.err.constData();
    EXPECT_TRUE(second.err.contains("handed the request to the running app")) << second.err.constData();
    EXPECT_TRUE(app.waitFor(x)) << "the relative path, taken in the second start's folder\n" << qPrintable(app.log());

    const int windows = app.count(QStringLiteral("opened window"));
    const ProcessResult background = app.startAgain({QStringLiteral("--background")}, tree.path());
    EXPECT_EQ(background.exitCode, 0) << background.err.constData();
    EXPECT_TRUE(background.err.contains("a background start ends")) << background.err.constData();
    EXPECT_FALSE(background.err.contains("handed the request")) << background.err.constData();
    EXPECT_EQ(app.stop(), 0);
    EXPECT_EQ(app.count(QStringLiteral("opened window")), windows) << "the background start opened nothing\n" << qPrintable(app.log());
}

TEST(InstanceChannel, OpenInWrenfoldFromAnotherFileManagerShowsTheItemsFolder)
{
    if (!hasProgram(QStringLiteral("xdg-open")) || !hasProgram(QStringLiteral("xdg-mime")))
        GTEST_SKIP() << "needs xdg-utils";
    TempTree tree;
    tree.dir(QStringLiteral("Project Notes"));
    // In a URL a space has to be encoded, and a bare # would start the fragment and cut the path
    // short, so this name puts the encoding on the way from the helper to the app to the test.
    const QString file = tree.file(QStringLiteral("Project Notes/plan #2.txt"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    RunningApp app(environment);
    app.start({});
    ASSERT_TRUE(app.waitFor(QStringLiteral("listening on ") + AppInstanceChannel::socketPath())) << qPrintable(app.log());

    // The app's desktop entry, installed into data and config folders of the test's own, is
    // the handler of its scheme; the program it names is this build's app.
    const QString applications = tree.dir(QStringLiteral("data/applications"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WF_SOURCE_DIR "/data/com.fenwickery.wrenfold.desktop"),
                            applications + QStringLiteral("/com.fenwickery.wrenfold.desktop")));
    const QString bin = tree.dir(QStringLiteral("bin"));
    // The desktop entry starts its program by name. A link called wrenfold, in a folder put first
    // on PATH below, leads to this build and not to an installed app.
    ASSERT_TRUE(QFile::link(QStringLiteral(WF_APP_PATH), bin + QStringLiteral("/wrenfold")));
    QProcessEnvironment desktop = environment;
    desktop.insert(QStringLiteral("XDG_DATA_HOME"), tree(QStringLiteral("data")));
    desktop.insert(QStringLiteral("XDG_DATA_DIRS"), tree.dir(QStringLiteral("no-system-data")));
    desktop.insert(QStringLiteral("XDG_CONFIG_HOME"), tree.dir(QStringLiteral("config")));
    desktop.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
    desktop.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    // Without these xdg-open takes its generic way, which uses the handler set below, and does not
    // pass the URL to one desktop's own opener or to a preset browser.
    for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "BROWSER"})
        desktop.remove(QString::fromLatin1(name));
    QProcess mime;
    mime.setProcessEnvironment(desktop);
    mime.start(QStringLiteral("xdg-mime"),
               {QStringLiteral("default"), QStringLiteral("com.fenwickery.wrenfold.desktop"), QStringLiteral("x-scheme-handler/wrenfold")});
    ASSERT_TRUE(mime.waitForFinished(30000));

    QProcess helper;
    helper.setProcessEnvironment(desktop);
    helper.start(QStringLiteral(WF_OPEN_IN_HELPER), {file});
    ASSERT_TRUE(helper.waitForFinished(60000));
    EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().constData();
    const QString folder = tree(QStringLiteral("Project Notes"));
    // Which line comes depends on whether the launch is over when the request arrives. If a new
    // window was opened, waitFor runs its full 20 s without a match, and the count then finds the
    // other line.
    EXPECT_TRUE(app.waitFor(showing(folder)) || app.count(openingOn(folder)) == 1) << qPrintable(app.log());
    EXPECT_FALSE(app.log().contains(QStringLiteral("plan #2.txt"))) << "the folder, not the file";
    EXPECT_EQ(app.stop(), 0);
}

TEST(DesktopFile, IsValidAndHandlesTheAppsScheme)
{
    const QString desktopFile = QStringLiteral(WF_SOURCE_DIR "/data/com.fenwickery.wrenfold.desktop");
    if (!hasProgram(QStringLiteral("desktop-file-validate")) || !hasProgram(QStringLiteral("update-desktop-database"))
        || !hasProgram(QStringLiteral("xdg-mime")))
        GTEST_SKIP() << "needs desktop-file-utils and xdg-utils";
    const ProcessResult validation = run(QStringLiteral("desktop-file-validate"), {desktopFile});
    EXPECT_EQ(validation.exitCode, 0) << validation.out.constData();
    // The validator can print warnings and hints and still exit with 0, so its output has to be
    // empty as well.
    EXPECT_TRUE(validation.out.isEmpty()) << "not even a hint: " << validation.out.constData();

    // Installed as the build installs it, into a data folder of our own.
    TempTree data;
    const QString applications = data.dir(QStringLiteral("applications"));
    ASSERT_TRUE(QFile::copy(desktopFile, applications + QStringLiteral("/com.fenwickery.wrenfold.desktop")));
    // Builds mimeinfo.cache from the MimeType lines of the entries in the folder, which is where
    // the lookup below can find a handler that nobody has set as the default.
    ASSERT_EQ(run(QStringLiteral("update-desktop-database"), {applications}).exitCode, 0);
    QProcess query;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), data.path());
    environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    environment.remove(QStringLiteral("DESKTOP_SESSION"));
    query.setProcessEnvironment(environment);
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/wrenfold")});
    ASSERT_TRUE(query.waitForFinished(20000));
    EXPECT_EQ(query.readAllStandardOutput().trimmed(), QByteArray("com.fenwickery.wrenfold.desktop")) << query.readAllStandardError().constData();
}

} // namespace
} // namespace wf::test
