// Following an outside terminal: a fake Konsole on a private bus whose shell is a real process
// in a real folder, the window a plain object whose folder the test moves, polls driven by a
// manual clock.

#include "terminal/TerminalSyncService.h"

#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "terminal/DevApps.h"
#include "terminal/TerminalApp.h"

#include "support/PrivateBus.h"
#include "support/RecordingApps.h"
#include "support/XDisplay.h"

#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>
#include <QtCore/QUuid>
#include <QtDBus/QDBusConnection>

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
    TempTree tree;
    env.set("XDG_DATA_HOME", tree.dir(QStringLiteral("data")));
    env.set("XDG_DATA_DIRS", tree.dir(QStringLiteral("no-system-data")));
    tree.file(QStringLiteral("data/applications/kitty.desktop"),
              "[Desktop Entry]\nType=Application\nName=kitty\nExec=" + QStandardPaths::findExecutable(QStringLiteral("kitty")).toUtf8() + "\n");
    platform::MimeApplications::shared().reload();
    platform::MemoryDefaultsStore defaults;
    defaults.setString(QString::fromLatin1(TerminalApp::kSettingKey), QStringLiteral("kitty.desktop"));
    platform::DefaultsStore::setShared(&defaults);

    const QString start = tree.dir(QStringLiteral("work"));
    const QString sub = tree.dir(QStringLiteral("work/sub"));
    QObject browser;
    QUrl folder = QUrl::fromLocalFile(start);
    TerminalSyncService::setWindowAccess({[&](QObject *) { return std::optional(folder); }, [&](QObject *, const QUrl &url) { folder = url; }});
    qint64 pid = 0;
    DevApps::setStartObserverForTesting([&](const QStringList &, const QString &, qint64 started) { pid = started; });
    TerminalSyncService &sync = TerminalSyncService::shared();
    sync.resetForTesting();
    sync.link(&browser);
    const bool linked = waitUntil([&] { return sync.linked(); }, 30000);
    DevApps::setStartObserverForTesting({});
    const auto cleanUp = qScopeGuard([&] {
        sync.resetForTesting();
        TerminalSyncService::setWindowAccess({});
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
        platform::DefaultsStore::setShared(nullptr);
        platform::MimeApplications::shared().reload();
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
    ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return !sync.linked(); }, 30000));
}

} // namespace
} // namespace wf::test

#include "TerminalSyncServiceTest.moc"
