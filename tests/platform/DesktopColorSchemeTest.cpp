/*
 * Checks that a reader of the desktop's dark or light preference asks the settings portal over
 * D-Bus, remembers the answer and follows later change signals. Most tests start a throwaway bus
 * daemon, serve a scripted portal on it from a second thread, and connect the reader under the
 * connection name "reader". Fields on the portal script what it answers, and its list of received
 * calls shows what the reader asked. Connection names are process-wide in Qt, so "reader" and
 * "portal" must be disconnected before the next test or table row uses them. The last test runs
 * the installed portal on a virtual X display instead.
 */
#include "platform/DesktopColorScheme.h"

#include "support/TestSupport.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTemporaryFile>
#include <QtCore/QThread>
#include <QtDBus/QDBusAbstractAdaptor>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>

using namespace wf;
using platform::PortalColorScheme;

namespace {

/// A session bus of the test's own. With `activation` it has the session configuration, so
/// that services installed on the machine are started on demand; without, only what the test
/// serves is there.
class PrivateBus
{
public:
    // Starts the daemon and blocks until it has printed its address, for up to 5 s per step. On
    // failure the constructor still returns and leaves `address` empty, so callers must check that
    // before they connect.
    explicit PrivateBus(bool activation = false,
                        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                        const QString &serviceDir = QString())
    {
        // `--nofork` keeps the daemon a direct child, so that terminate() reaches it, and
        // `--print-address=1` makes it write its address to standard output, where readLine()
        // below picks it up.
        QStringList arguments{QStringLiteral("--nofork"), QStringLiteral("--print-address=1")};
        if (activation) {
            arguments << QStringLiteral("--session");
        } else {
            // QTemporaryFile has a file and a name only once opened, so this must come before both
            // the write and fileName().
            m_config.open();
            m_config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                           "<auth>EXTERNAL</auth>"
                           + (serviceDir.isEmpty() ? QByteArray() : "<servicedir>" + QFile::encodeName(serviceDir) + "</servicedir>")
                           + "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/>"
                           "<allow own=\"*\"/></policy></busconfig>\n");
            // The daemon reads the file by name as another process, so the buffered text has to be
            // on disk before it starts.
            m_config.flush();
            arguments << QStringLiteral("--config-file=") + m_config.fileName();
        }
        m_daemon.setProcessEnvironment(environment);
        // A test that crashes must not leave its bus behind.
        m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon.start(QStringLiteral("dbus-daemon"), arguments);
        if (!m_daemon.waitForStarted(5000) || !test::waitUntil([&] { return m_daemon.canReadLine(); }, 5000))
            return;
        // The printed line ends with a newline, which would otherwise become part of the address.
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // SIGTERM lets the daemon exit by itself; if it has not gone after 3 s, the QProcess
        // destructor kills it.
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }
    /// A new connection of its own name.
    QDBusConnection connect(const QString &name) const { return QDBusConnection::connectToBus(address, name); }

    // Empty when the daemon did not start or printed nothing in time.
    QString address;

private:
    // Declared before the daemon, so it is destroyed after it: the configuration file outlives the
    // process that was given its name.
    QTemporaryFile m_config;
    QProcess m_daemon;
};

/// The settings portal as a test scripts it: what ReadOne and Read answer, or that they are
/// missing or never answer.
class ScriptedPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    // False makes ReadOne fail with UnknownMethod, which leaves Read as the only way to the value.
    bool hasReadOne = true;
    bool answers = true;
    uint scheme = 0;
    // Method names in the order they arrived, recorded even for calls that end in an error or get
    // no answer.
    QStringList calls;

    QDBusVariant readOne(const QString &group, const QString &key)
    {
        calls << QStringLiteral("ReadOne");
        // Once sendErrorReply() has been called, Qt ignores the slot's return value, so falling
        // through to the return below sends no second answer.
        if (!hasReadOne)
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method “ReadOne”"));
        return reply(group, key);
    }
    QDBusVariant read(const QString &group, const QString &key)
    {
        calls << QStringLiteral("Read");
        // For scheme 1 `inner` is a variant holding the uint 1, and the caller receives a variant
        // holding that variant. A reader has to unwrap Read once more than ReadOne.
        const QDBusVariant inner = reply(group, key);
        return QDBusVariant(QVariant::fromValue(inner)); // Read wraps the value once more
    }

private:
    QDBusVariant reply(const QString &group, const QString &key)
    {
        // A delayed reply tells Qt not to send the return value. As nothing is sent later either,
        // the caller waits until its own timeout ends.
        if (!answers)
            setDelayedReply(true); // and never reply
        else if (group != u"org.freedesktop.appearance" || key != u"color-scheme")
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
        // The value must be a uint, since D-Bus carries the type along with it. After an error or
        // a delayed reply this return value is discarded.
        return QDBusVariant(QVariant::fromValue(scheme));
    }
};

// Puts the portal's interface name and its two methods on the bus for the ScriptedPortal that is
// its parent. Qt finds adaptors among the children of a registered object, and it sets the call's
// QDBusContext on that parent, which is why the error and delayed replies can be made there.
class SettingsAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit SettingsAdaptor(ScriptedPortal *portal) : QDBusAbstractAdaptor(portal), m_portal(portal) {}

public Q_SLOTS:
    QDBusVariant ReadOne(const QString &group, const QString &key) { return m_portal->readOne(group, key); }
    QDBusVariant Read(const QString &group, const QString &key) { return m_portal->read(group, key); }

Q_SIGNALS:
    void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    ScriptedPortal *m_portal;
};

/// Serves a scripted portal on the private bus from a thread of its own, since the reader
/// blocks the test's thread while it waits for the answer.
class PortalService
{
public:
    // Returns only after the name and object have been registered, or refused, in the service's
    // thread, so a test can check `registered` straight away.
    explicit PortalService(const PrivateBus &bus)
    {
        // The blocking call below needs a running event loop in this thread; without it the
        // constructor would wait for ever.
        m_thread.start();
        portal = new ScriptedPortal;
        // Slots called over the bus run in the thread of the object that has them. Moving works
        // because the portal has no parent.
        portal->moveToThread(&m_thread);
        // The adaptor is a child of the portal and so has to be created in the portal's thread.
        // Capturing by reference is possible because the caller is blocked until the lambda has
        // finished.
        QMetaObject::invokeMethod(portal, [&] {
            adaptor = new SettingsAdaptor(portal);
            QDBusConnection connection = bus.connect(QStringLiteral("portal"));
            registered = connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))
                      && connection.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal);
        }, Qt::BlockingQueuedConnection);
    }
    ~PortalService()
    {
        // The object goes in its own thread, after it has left the bus.
        QMetaObject::invokeMethod(portal, [this] {
            QDBusConnection(QStringLiteral("portal")).unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
            QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
            delete portal;
        }, Qt::BlockingQueuedConnection);
        // The event loop must end and the thread be joined before `m_thread` is destroyed, because
        // destroying a running QThread aborts the program.
        m_thread.quit();
        m_thread.wait();
    }
    // Emits the adaptor's signal in the portal's thread, from where Qt relays it to the bus. Each
    // call blocks until the emission is done, so several announcements go out in the order they
    // were made. The portal's own `scheme` stays as it was.
    void announce(const QString &group, const QString &key, uint value)
    {
        QMetaObject::invokeMethod(portal, [=, this] {
            Q_EMIT adaptor->SettingChanged(group, key, QDBusVariant(QVariant::fromValue(value)));
        }, Qt::BlockingQueuedConnection);
    }

    // Its fields have no lock. The tests set them before a reader exists and look at `calls` once
    // the reader has its answer.
    ScriptedPortal *portal = nullptr;
    SettingsAdaptor *adaptor = nullptr;
    // True only if both the service name and the object path were accepted.
    bool registered = false;

private:
    QThread m_thread;
};

class DesktopColorSchemeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // The bus member is constructed before SetUp() runs, so its outcome is already known here.
        if (bus.address.isEmpty())
            GTEST_SKIP() << "the private bus did not start";
    }
    // Asking Qt for a connection name that is still registered returns the old connection, which
    // would lead the next test to a bus that has gone.
    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("reader")); }

    // GoogleTest builds a new fixture for each test, so each has a daemon to itself.
    PrivateBus bus;
};

// Scheme 1 means dark, while 2 and 0 both give light. In the last row ReadOne fails with
// UnknownMethod, the reader turns to Read, unwraps the nested variant to 1 and reports dark, which
// leaves the calls ReadOne, Read.
TEST_F(DesktopColorSchemeTest, ReadsTheSchemeWithReadOneOrElseRead)
{
    struct Case {
        const char *name;
        bool hasReadOne;
        uint scheme;
        bool dark;
        QStringList calls;
    };
    const Case cases[] = {
        {"prefer dark", true, 1, true, {QStringLiteral("ReadOne")}},
        {"prefer light", true, 2, false, {QStringLiteral("ReadOne")}},
        {"no preference", true, 0, false, {QStringLiteral("ReadOne")}},
        {"an older portal", false, 1, true, {QStringLiteral("ReadOne"), QStringLiteral("Read")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PortalService service(bus);
        ASSERT_TRUE(service.registered);
        // The script has to be complete before the reader is created, since from then on the
        // portal may be asked.
        service.portal->hasReadOne = c.hasReadOne;
        service.portal->scheme = c.scheme;
        PortalColorScheme reader(bus.connect(QStringLiteral("reader")));
        EXPECT_EQ(reader.prefersDark(), c.dark);
        // The second question must be answered from memory: another trip to the portal would add
        // to `calls` and fail the comparison below.
        EXPECT_EQ(reader.prefersDark(), c.dark);
        EXPECT_EQ(service.portal->calls, c.calls) << "read once";
        // Frees the name, so that the next row's reader gets a fresh connection and not this one.
        QDBusConnection::disconnectFromBus(QStringLiteral("reader"));
    }
}

TEST_F(DesktopColorSchemeTest, FollowsSettingChanged)
{
    PortalService service(bus);
    ASSERT_TRUE(service.registered);
    PortalColorScheme reader(bus.connect(QStringLiteral("reader")));
    // Settles the starting value as light, so that the announced 1 further down is a change.
    ASSERT_FALSE(reader.prefersDark());
    QSignalSpy changed(&reader, &PortalColorScheme::changed);

    // The first announcement has the right key in the wrong group, the second the right group with
    // the wrong key. All three use one connection and arrive in order, so both have been heard by
    // the time the third takes effect.
    service.announce(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 1);
    service.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"), 1);
    service.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1);
    ASSERT_TRUE(changed.wait(3000));
    EXPECT_EQ(changed.count(), 1) << "other settings are not the scheme";
    EXPECT_TRUE(reader.prefersDark());

    // The reader is already at 1, so only the following 0 may be signalled. The check of
    // prefersDark() at the end matters as well: it shows that the second signal belongs to the 0
    // and not to the repeated 1.
    service.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1);
    service.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 0);
    ASSERT_TRUE(changed.wait(3000));
    EXPECT_EQ(changed.count(), 2) << "an unchanged value is no change";
    EXPECT_FALSE(reader.prefersDark());
}

TEST(DesktopColorSchemeActivation, APortalThatMustFirstBeStartedIsNotWaitedFor)
{
    // The bus starts the portal on demand: a stand-in that records its start, then waits for
    // the test (at most 30 s) and leaves without taking the portal's name. A reader that
    // waited for the portal would answer only once the stand-in had gone.
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("portal.sh"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script works in its own folder, the temporary one. It creates `started`, polls for
        // `release` up to 300 times at 0.1 s each, which makes the 30 s, and then creates `ended`.
        file.write("#!/bin/sh\ncd \"$(dirname \"$0\")\"\n: > started\ni=0\n"
                   "while [ ! -e release ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n: > ended\n");
        // Linux refuses to execute a file that is still open for writing, and the text must have
        // left the buffer. A newly created file also lacks the execute bit, which is set next.
        file.close();
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    QDir().mkpath(dir.filePath(QStringLiteral("services")));
    {
        QFile service(dir.filePath(QStringLiteral("services/org.freedesktop.portal.Desktop.service")));
        ASSERT_TRUE(service.open(QIODevice::WriteOnly));
        // The name has to equal the one the reader calls, for that is how the bus finds the
        // program to start. The block's end closes the file before the bus is created.
        service.write("[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=" + QFile::encodeName(script) + "\n");
    }
    // Without the session configuration the only service directory is this one, so a portal
    // installed on the machine cannot be started in place of the script.
    PrivateBus bus(false, QProcessEnvironment::systemEnvironment(), dir.filePath(QStringLiteral("services")));
    ASSERT_FALSE(bus.address.isEmpty());
    // Also runs when an assertion leaves the test early. Declared after `dir` and `bus`, it runs
    // before either is destroyed, so the script can still see `release` and write `ended` in its
    // folder.
    const auto release = qScopeGuard([&] {
        QFile(dir.filePath(QStringLiteral("release"))).open(QIODevice::WriteOnly);
        test::waitUntil([&] { return QFile::exists(dir.filePath(QStringLiteral("ended"))); }, 30000);
        QDBusConnection::disconnectFromBus(QStringLiteral("reader"));
    });

    // The 60 s timeout is longer than the script's 30 s at most. A reader that blocked could
    // therefore not be freed by its own timeout before `ended` exists, and the check for that file
    // would fail.
    PortalColorScheme reader(bus.connect(QStringLiteral("reader")), 60000);
    QSignalSpy changed(&reader, &PortalColorScheme::changed);
    EXPECT_FALSE(reader.prefersDark()) << "light until the portal answers";
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(dir.filePath(QStringLiteral("started"))); }, 30000))
        << "the reader's question starts the portal";
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("ended")))) << "the answer did not wait for the portal";
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(DesktopColorSchemeTest, NoPortalOrNoAnswerMeansLight)
{
    {
        PortalColorScheme reader(bus.connect(QStringLiteral("reader")));
        EXPECT_FALSE(reader.prefersDark()) << "nobody owns the portal's name";
        QDBusConnection::disconnectFromBus(QStringLiteral("reader"));
    }
    PortalService service(bus);
    ASSERT_TRUE(service.registered);
    // The portal would say dark if it spoke, so a light result can only come from the missing
    // answer.
    service.portal->scheme = 1;
    service.portal->answers = false;
    // With a timeout of 300 ms, the limit of 2500 ms below leaves room for a slow machine yet
    // stays far under the 25 s that D-Bus calls wait by default.
    PortalColorScheme reader(bus.connect(QStringLiteral("reader")), 300);
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(reader.prefersDark());
    EXPECT_LT(waited.elapsed(), 2500) << "waits only the reply timeout";
}

/// The desktop's own portal with the GTK backend, switched through GSettings as a person's
/// desktop settings would.
TEST(RealDesktopPortal, FollowsTheGnomeColorScheme)
{
    for (const char *tool : {"Xvfb", "dbus-daemon", "gsettings"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    }
    if (!QFile::exists(QStringLiteral("/usr/libexec/xdg-desktop-portal"))
        || !QFile::exists(QStringLiteral("/usr/libexec/xdg-desktop-portal-gtk")))
        GTEST_SKIP() << "xdg-desktop-portal with its GTK backend is not installed";

    QProcess xvfb;
    // Gives a display from 90 to 489, so that test processes running side by side seldom meet.
    // Process 12345, for example, has remainder 345 and uses ":435".
    const QString display = QStringLiteral(":%1").arg(90 + QCoreApplication::applicationPid() % 400);
    xvfb.start(QStringLiteral("Xvfb"), {display, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(xvfb.waitForStarted(5000));
    const auto stopX = qScopeGuard([&] {
        xvfb.terminate();
        xvfb.waitForFinished(3000);
    });

    // These variables must be set before the bus starts, because services started through
    // activation inherit the daemon's environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
    PrivateBus bus(true, environment);
    ASSERT_FALSE(bus.address.isEmpty());
    // Known only now that the bus runs. The lambda below holds `environment` by reference and
    // passes the address to each gsettings process, so that it talks to this bus.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
    const auto gsettings = [&](const QString &value) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("gsettings"), {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"),
                                                    QStringLiteral("color-scheme"), value});
        // False if the tool could not be started, took over 10 s or reported an error.
        return process.waitForFinished(10000) && process.exitCode() == 0;
    };
    ASSERT_TRUE(gsettings(QStringLiteral("prefer-dark")));

    // Starting the portal through activation may take a few seconds on a cold machine.
    PortalColorScheme reader(bus.connect(QStringLiteral("reader")), 10000);
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("reader")); });
    QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    // The name is already in use, so this returns the reader's own connection. The call makes the
    // bus start the portal and blocks for up to 15 s; an error or a timeout gives another message
    // type and skips the test.
    if (bus.connect(QStringLiteral("reader")).call(ping, QDBus::Block, 15000).type() != QDBusMessage::ReplyMessage)
        GTEST_SKIP() << "the desktop portal did not start here";

    EXPECT_TRUE(reader.prefersDark());
    QSignalSpy changed(&reader, &PortalColorScheme::changed);
    ASSERT_TRUE(gsettings(QStringLiteral("default")));
    // Waiting for the gsettings process runs no event loop in this thread, so a signal that
    // arrives meanwhile stays queued and is delivered inside wait().
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_FALSE(reader.prefersDark());
    ASSERT_TRUE(gsettings(QStringLiteral("prefer-dark")));
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_TRUE(reader.prefersDark());
}

} // namespace

#include "DesktopColorSchemeTest.moc"
