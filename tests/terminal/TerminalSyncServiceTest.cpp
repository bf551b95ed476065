// Following an outside terminal: a fake Konsole on a private bus whose shell is a real process
// in a real folder, the window a plain object whose folder the test moves, polls driven by a
// manual clock.

#include "terminal/TerminalSyncService.h"

#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/ProcessTable.h"
#include "platform/TimeSource.h"
#include "terminal/DevApps.h"
#include "terminal/TerminalApp.h"

#include "support/PrivateBus.h"
#include "support/RecordingApps.h"
#include "support/XDisplay.h"

#include <QtTest/QSignalSpy>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>
#include <QtCore/QUuid>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <gtest/gtest.h>

#include <csignal>

namespace wf::test {
namespace {

/// One Konsole window with one session, as Konsole answers on the bus.
class FakeKonsoleWindow : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.konsole.Window")
public Q_SLOTS:
    int currentSession() { return 1; }
};

class FakeKonsoleSession : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.konsole.Session")
public:
    int shell = 0;
    int foreground = 0;
    int reads = 0;
    QStringList sent;
public Q_SLOTS:
    int processId()
    {
        ++reads;
        return shell;
    }
    int foregroundProcessId() { return foreground; }
    void sendText(const QString &text) { sent.append(text); }
};

class TerminalSyncServiceTest : public RecordingApps
{
protected:
    PrivateBus bus;
    // Connections are kept by name: each test's are its own, to its own bus.
    QString suffix = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDBusConnection fake = bus.connect(QStringLiteral("fake-konsole-") + suffix);
    FakeKonsoleWindow window;
    FakeKonsoleSession session;
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    QObject browser; // the window being followed
    QUrl browserFolder;
    QList<QUrl> navigations;
    QList<QProcess *> shells;
    qint64 konsolePid = 0;
    QList<qint64> started; // every Konsole started, all stopped at the end

    void SetUp() override
    {
        RecordingApps::SetUp();
        if (bus.address().isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        TerminalSyncService &sync = TerminalSyncService::shared();
        sync.resetForTesting();
        sync.setBusForTesting(bus.connect(QStringLiteral("app-") + suffix));
        sync.setTimeSourceForTesting(clock);
        TerminalSyncService::setWindowAccess({[this](QObject *w) { return w == &browser ? std::optional(browserFolder) : std::nullopt; },
                                              [this](QObject *, const QUrl &url) {
                                                  navigations.append(url);
                                                  browserFolder = url;
                                              }});
        fake.registerObject(QStringLiteral("/Windows/1"), &window, QDBusConnection::ExportAllSlots);
        fake.registerObject(QStringLiteral("/Sessions/1"), &session, QDBusConnection::ExportAllSlots);
        // Konsole's own process stays up; its bus name is taken as soon as it starts.
        const QString program = tree.file(QStringLiteral("bin/konsole"), "#!/bin/sh\nexec /bin/sleep 600\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        tree.file(QStringLiteral("data/applications/org.kde.konsole.desktop"),
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=Konsole\nExec=\"%1\"\n").arg(program).toUtf8());
        platform::MimeApplications::shared().reload();
        DevApps::setStartObserverForTesting([this](const QStringList &, const QString &, qint64 pid) {
            konsolePid = pid;
            started.append(pid);
            fake.registerService(QStringLiteral("org.kde.konsole-%1").arg(pid));
        });
    }
    void TearDown() override
    {
        TerminalSyncService::shared().resetForTesting();
        TerminalSyncService::shared().setBusForTesting(std::nullopt);
        QDBusConnection::disconnectFromBus(QStringLiteral("app-") + suffix);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-konsole-") + suffix);
        TerminalSyncService::shared().setTimeSourceForTesting(nullptr);
        TerminalSyncService::setWindowAccess({});
        DevApps::setStartObserverForTesting({});
        for (const qint64 pid : std::as_const(started))
            ::kill(pid_t(pid), SIGKILL);
        for (QProcess *shell : shells) {
            shell->kill();
            shell->waitForFinished(5000);
            delete shell;
        }
        RecordingApps::TearDown();
    }

    /// A process standing for the shell, or a program in front of it, in `folder`.
    int processIn(const QString &folder)
    {
        auto *process = new QProcess;
        process->setWorkingDirectory(folder);
        process->start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
        EXPECT_TRUE(process->waitForStarted(10000));
        shells.append(process);
        return int(process->processId());
    }
    /// The shell at its prompt in `folder`.
    void shellIn(const QString &folder) { session.shell = session.foreground = processIn(folder); }

    /// One poll, and its answer.
    void poll()
    {
        const int reads = session.reads;
        clock->advanceBy(TerminalSyncService::kPollInterval);
        ASSERT_TRUE(waitUntil([&] { return session.reads > reads || !TerminalSyncService::shared().linked(); }, 20000));
        // The answer's step runs after a look at the disk on the pool.
        drainPools();
        waitUntil([] { return false; }, 50);
    }

    void linkIn(const QString &folder)
    {
        browserFolder = QUrl::fromLocalFile(folder);
        shellIn(folder);
        TerminalSyncService::shared().link(&browser);
        ASSERT_TRUE(waitUntil([] { return TerminalSyncService::shared().linked(); }, 20000));
    }
};

TEST_F(TerminalSyncServiceTest, TheTerminalAndTheWindowFollowEachOther)
{
    const QString top = tree.dir(QStringLiteral("work"));
    const QString project = tree.dir(QStringLiteral("work/project"));
    const QString sub = tree.dir(QStringLiteral("work/project/src"));
    linkIn(project);
    EXPECT_EQ(TerminalSyncService::shared().kind(), TerminalSyncService::Kind::konsole);
    EXPECT_EQ(TerminalSyncService::shared().windowID(), QStringLiteral("org.kde.konsole-%1|1").arg(konsolePid));

    poll();
    EXPECT_TRUE(navigations.isEmpty()) << "the shell is where the window is";
    EXPECT_TRUE(session.sent.isEmpty());

    shellIn(top);
    poll();
    EXPECT_EQ(navigations, QList{QUrl::fromLocalFile(top)}) << "a cd in the terminal moves the window";
    poll();
    EXPECT_TRUE(session.sent.isEmpty()) << "nothing sent back";

    browserFolder = QUrl::fromLocalFile(sub);
    poll();
    EXPECT_EQ(session.sent, QStringList{" cd '" + sub + "'\n"});
    EXPECT_EQ(navigations.size(), 1);

    // Both sides move between two polls: the terminal wins.
    session.sent.clear();
    shellIn(project);
    browserFolder = QUrl::fromLocalFile(top);
    poll();
    EXPECT_EQ(navigations.last(), QUrl::fromLocalFile(project));
    EXPECT_TRUE(session.sent.isEmpty());
}

TEST_F(TerminalSyncServiceTest, NothingIsTypedIntoAProgramOrAsANameThatIsNotSafe)
{
    const QString project = tree.dir(QStringLiteral("work/project"));
    const QString other = tree.dir(QStringLiteral("work/other"));
    const QString quoted = tree.dir(QStringLiteral("work/it's \"x\""));
    const QString feed = tree.dir(QStringLiteral("work/a\nb"));
    linkIn(project);
    poll();

    session.foreground = processIn(project); // vim, say, in front of the shell
    browserFolder = QUrl::fromLocalFile(other);
    poll();
    poll();
    EXPECT_TRUE(session.sent.isEmpty()) << "no keys into the program in front";

    session.foreground = session.shell;
    browserFolder = QUrl::fromLocalFile(quoted);
    poll();
    EXPECT_EQ(session.sent, QStringList{QStringLiteral(" cd '") + tree.path() + QStringLiteral("/work/it'\\''s \"x\"'\n")});

    session.sent.clear();
    browserFolder = QUrl::fromLocalFile(feed);
    poll();
    browserFolder = QUrl(QStringLiteral("sftp://example.invalid/srv"));
    poll();
    EXPECT_TRUE(session.sent.isEmpty()) << "a line feed in a name, or a server folder: nothing typed";
    browserFolder = QUrl::fromLocalFile(other);
    poll();
    EXPECT_EQ(session.sent, QStringList{" cd '" + other + "'\n"});
}

TEST_F(TerminalSyncServiceTest, TheLinkEndsWhenEitherSideGoes)
{
    const QString project = tree.dir(QStringLiteral("work/project"));
    linkIn(project);
    QSignalSpy changes(&TerminalSyncService::shared(), &TerminalSyncService::linkedChanged);
    fake.unregisterService(QStringLiteral("org.kde.konsole-%1").arg(konsolePid));
    poll();
    ASSERT_TRUE(waitUntil([] { return !TerminalSyncService::shared().linked(); }, 20000)) << "the service left the bus";
    EXPECT_EQ(changes.count(), 1);

    fake.registerService(QStringLiteral("org.kde.konsole-%1").arg(konsolePid));
    auto *gone = new QObject;
    TerminalSyncService::setWindowAccess({[&](QObject *w) { return w == gone ? std::optional(QUrl::fromLocalFile(project)) : std::nullopt; }, {}});
    TerminalSyncService::shared().link(gone);
    ASSERT_TRUE(waitUntil([] { return TerminalSyncService::shared().linked(); }, 20000));
    delete gone;
    clock->advanceBy(TerminalSyncService::kPollInterval);
    EXPECT_TRUE(waitUntil([] { return !TerminalSyncService::shared().linked(); }, 20000)) << "the window closed";
}

TEST_F(TerminalSyncServiceTest, WithNeitherTerminalInstalledLinkingBeeps)
{
    reset();
    const QString project = tree.dir(QStringLiteral("work/project"));
    browserFolder = QUrl::fromLocalFile(project);
    const int beeps = platform::beepCount();
    TerminalSyncService::shared().link(&browser);
    ASSERT_TRUE(waitUntil([&] { return platform::beepCount() == beeps + 1; }, 20000));
    EXPECT_FALSE(TerminalSyncService::shared().linked());
}

/// A real terminal, installed as the only application, and a window whose folder the test
/// moves, starting in "work" of a temp tree. Stops the terminal at the end.
struct OnlyTerminal {
    OnlyTerminal(ScopedEnvironment &env, const QString &desktopId, const QString &program)
    {
        env.set("XDG_DATA_HOME", tree.dir(QStringLiteral("data")));
        env.set("XDG_DATA_DIRS", tree.dir(QStringLiteral("no-system-data")));
        tree.file(QStringLiteral("data/applications/") + desktopId,
                  ("[Desktop Entry]\nType=Application\nName=" + program + "\nExec=" + QStandardPaths::findExecutable(program) + "\n").toUtf8());
        platform::MimeApplications::shared().reload();
        TerminalSyncService::setWindowAccess({[this](QObject *) { return std::optional(folder); }, [this](QObject *, const QUrl &url) { folder = url; }});
        DevApps::setStartObserverForTesting([this](const QStringList &, const QString &, qint64 started) { pid = started; });
    }
    ~OnlyTerminal()
    {
        TerminalSyncService::setWindowAccess({});
        DevApps::setStartObserverForTesting({});
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
        platform::MimeApplications::shared().reload();
    }
    OnlyTerminal(const OnlyTerminal &) = delete;
    OnlyTerminal &operator=(const OnlyTerminal &) = delete;

    TempTree tree;
    const QString start = tree.dir(QStringLiteral("work"));
    const QString sub = tree.dir(QStringLiteral("work/sub dir"));
    QObject browser;
    QUrl folder = QUrl::fromLocalFile(start);
    qint64 pid = 0; ///< the terminal's, once started
};

/// kitty itself, on a private X display, followed through its remote-control socket.
TEST(TerminalSyncKitty, ARealKittyFollowsTheWindowAndTheWindowFollowsIt)
{
    ScopedEnvironment env;
    env.set("PATH", qEnvironmentVariable("WF_TEST_SYSTEM_PATH", QStringLiteral("/usr/local/bin:/usr/bin:/bin")));
    env.set("SHELL", QStringLiteral("/bin/sh"));
    if (const std::optional<QString> missing = XDisplay::missingProgram({QStringLiteral("kitty")}))
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    XDisplay display;
    display.start(env);
    if (::testing::Test::HasFatalFailure())
        return;
    OnlyTerminal terminal(env, QStringLiteral("kitty.desktop"), QStringLiteral("kitty"));
    const QString &start = terminal.start;
    const QString &sub = terminal.sub;
    QUrl &folder = terminal.folder;
    platform::MemoryDefaultsStore defaults;
    defaults.setString(QString::fromLatin1(TerminalApp::kSettingKey), QStringLiteral("kitty.desktop"));
    platform::DefaultsStore::setShared(&defaults);

    TerminalSyncService &sync = TerminalSyncService::shared();
    sync.resetForTesting();
    sync.link(&terminal.browser);
    const bool linked = waitUntil([&] { return sync.linked(); }, 30000);
    const auto cleanUp = qScopeGuard([&] {
        sync.resetForTesting();
        platform::DefaultsStore::setShared(nullptr);
    });
    ASSERT_TRUE(linked) << "kitty answered on its socket";
    EXPECT_EQ(sync.kind(), TerminalSyncService::Kind::kitty);
    const QString socket = sync.windowID().section(u'|', 0, 0);

    // A cd typed in the terminal moves the window.
    QProcess typing;
    typing.start(QStandardPaths::findExecutable(QStringLiteral("kitty")),
                 {"@", "--to", "unix:" + socket, "send-text", "--match", "id:" + sync.windowID().section(u'|', 1), "--stdin"});
    typing.write(QStringLiteral(" cd '%1'\n").arg(sub).toUtf8());
    typing.closeWriteChannel();
    ASSERT_TRUE(typing.waitForFinished(20000));
    EXPECT_TRUE(waitUntil([&] { return folder == QUrl::fromLocalFile(sub); }, 30000)) << qPrintable(folder.toString());

    // A folder opened in the window is typed into the shell.
    folder = QUrl::fromLocalFile(start);
    const auto shellFolder = [&] {
        QProcess ls;
        ls.start(QStandardPaths::findExecutable(QStringLiteral("kitty")), {"@", "--to", "unix:" + socket, "ls"});
        ls.waitForFinished(20000);
        return QString::fromUtf8(ls.readAllStandardOutput());
    };
    EXPECT_TRUE(waitUntil([&] { return shellFolder().contains(QStringLiteral("\"cwd\": \"%1\"").arg(start)); }, 30000));

    // The terminal closed: the link ends.
    ::kill(pid_t(terminal.pid), SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return !sync.linked(); }, 30000));
}

/// Konsole itself, on a private X display and a private session bus, followed over the bus.
/// The service's clock is a manual one the test moves: a busy machine may take longer than
/// the start wait to bring Konsole up, so the clock only moves once Konsole answers.
TEST(TerminalSyncKonsole, ARealKonsoleFollowsTheWindowAndTheWindowFollowsIt)
{
    ScopedEnvironment env;
    env.set("PATH", qEnvironmentVariable("WF_TEST_SYSTEM_PATH", QStringLiteral("/usr/local/bin:/usr/bin:/bin")));
    env.set("SHELL", QStringLiteral("/bin/sh"));
    if (const std::optional<QString> missing = XDisplay::missingProgram({QStringLiteral("konsole"), QStringLiteral("wmctrl")}))
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    XDisplay display;
    display.start(env);
    if (::testing::Test::HasFatalFailure())
        return;
    // Konsole draws on the private display and takes its name on the private bus.
    env.set("DBUS_SESSION_BUS_ADDRESS", bus.address());
    env.set("QT_QPA_PLATFORM", QStringLiteral("xcb"));
    OnlyTerminal terminal(env, QStringLiteral("org.kde.konsole.desktop"), QStringLiteral("konsole"));
    const QString &start = terminal.start;
    const QString &sub = terminal.sub;
    QUrl &folder = terminal.folder;
    const qint64 &pid = terminal.pid;

    const QString suffix = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDBusConnection peer = bus.connect(QStringLiteral("konsole-peer-") + suffix); // the test's own look at Konsole
    const auto clock = std::make_shared<platform::ManualTimeSource>();
    TerminalSyncService &sync = TerminalSyncService::shared();
    sync.resetForTesting();
    sync.setTimeSourceForTesting(clock);
    sync.setBusForTesting(bus.connect(QStringLiteral("konsole-app-") + suffix));
    const auto cleanUp = qScopeGuard([&] {
        sync.resetForTesting();
        sync.setBusForTesting(std::nullopt);
        sync.setTimeSourceForTesting(nullptr);
        QDBusConnection::disconnectFromBus(QStringLiteral("konsole-app-") + suffix);
        QDBusConnection::disconnectFromBus(QStringLiteral("konsole-peer-") + suffix);
    });

    const auto ask = [&](const QString &path, const QString &interface, const QString &method, const QVariantList &arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.konsole-%1").arg(pid), path, interface, method);
        call.setArguments(arguments);
        return peer.call(call, QDBus::Block, 20000);
    };
    // While the test waits on Konsole the clock moves a step at a time, at most every 50 ms,
    // so that Konsole's answers keep up with the service's questions.
    QElapsedTimer paced;
    paced.start();
    const auto stepping = [&](std::chrono::milliseconds step, const std::function<bool()> &condition) {
        return waitUntil([&] {
            if (paced.elapsed() >= 50) {
                clock->advanceBy(step);
                paced.restart();
            }
            return condition();
        }, 60000);
    };
    const auto polled = [&](const std::function<bool()> &condition) { return stepping(TerminalSyncService::kPollInterval, condition); };

    sync.link(&terminal.browser);
    ASSERT_TRUE(waitUntil([&] { return pid > 0; }, 20000)) << "Konsole was started";
    ASSERT_TRUE(waitUntil([&] {
        return ask(QStringLiteral("/Windows/1"), QStringLiteral("org.kde.konsole.Window"), QStringLiteral("currentSession")).type()
               == QDBusMessage::ReplyMessage;
    }, 60000)) << "Konsole answered on the bus";
    ASSERT_TRUE(stepping(std::chrono::milliseconds(100), [&] { return sync.linked(); }));
    EXPECT_EQ(sync.kind(), TerminalSyncService::Kind::konsole);
    const QString session = QStringLiteral("/Sessions/") + sync.windowID().section(u'|', 1);
    EXPECT_EQ(sync.windowID().section(u'|', 0, 0), QStringLiteral("org.kde.konsole-%1").arg(pid));
    const QDBusMessage shellReply = ask(session, QStringLiteral("org.kde.konsole.Session"), QStringLiteral("processId"));
    ASSERT_EQ(shellReply.type(), QDBusMessage::ReplyMessage) << qPrintable(shellReply.errorMessage());
    const int shell = shellReply.arguments().value(0).toInt();
    const auto shellFolder = [&] { return platform::ProcessTable::currentDirectory(pid_t(shell)).value_or(QString()); };
    EXPECT_EQ(shellFolder(), start) << "the terminal opens in the window's folder";

    // A cd typed in the terminal moves the window.
    ask(session, QStringLiteral("org.kde.konsole.Session"), QStringLiteral("sendText"), {QStringLiteral(" cd '%1'\n").arg(sub)});
    EXPECT_TRUE(polled([&] { return folder == QUrl::fromLocalFile(sub); })) << qPrintable(folder.toString());

    // A folder opened in the window is typed into the shell.
    folder = QUrl::fromLocalFile(start);
    EXPECT_TRUE(polled([&] { return shellFolder() == start; })) << qPrintable(shellFolder());

    // Konsole's window closed: Konsole quits, and the link ends.
    QString windowId;
    ASSERT_TRUE(waitUntil([&] {
        for (const QString &line : QString::fromUtf8(run(QStringLiteral("wmctrl"), {QStringLiteral("-l"), QStringLiteral("-p")}).out).split(u'\n')) {
            const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
            if (words.size() > 2 && words[2] == QString::number(pid))
                windowId = words[0];
        }
        return !windowId.isEmpty();
    }, 20000)) << "Konsole's window is on the display";
    run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), windowId});
    EXPECT_TRUE(polled([&] { return !sync.linked(); }));
}

} // namespace
} // namespace wf::test

#include "TerminalSyncServiceTest.moc"
