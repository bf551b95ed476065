#include "platform/SecretStore.h"

#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtDBus/QDBusConnectionInterface>

#include <gtest/gtest.h>

namespace wf::platform {
namespace {

const QString kService = QStringLiteral("app.wrenfold.test");

// A real Secret Service: gnome-keyring-daemon on a private bus, its login collection created
// and unlocked with a password on standard input, so no prompt is ever shown.
class KeyringFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::hasProgram(QStringLiteral("gnome-keyring-daemon")) || !test::hasProgram(QStringLiteral("secret-tool")))
            GTEST_SKIP() << "needs gnome-keyring-daemon and secret-tool (packages gnome-keyring, libsecret-tools)";
        m_bus = std::make_unique<test::PrivateBus>();
        if (m_bus->address().isEmpty())
            GTEST_SKIP() << "no private message bus could be started";
        // Before the first libsecret call: GLib keeps the session bus it first found.
        m_environment.set("DBUS_SESSION_BUS_ADDRESS", m_bus->address());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->address());
        m_daemon.setProcessEnvironment(environment);
        m_daemon.start(QStringLiteral("gnome-keyring-daemon"),
                       {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        ASSERT_TRUE(m_daemon.waitForStarted(10000));
        m_daemon.write("test");
        m_daemon.closeWriteChannel();
        QDBusConnection bus = m_bus->connect(QStringLiteral("keyring-probe"));
        const bool owned = test::waitUntil([&] { return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); },
                                           30000);
        QDBusConnection::disconnectFromBus(QStringLiteral("keyring-probe"));
        if (!owned)
            GTEST_SKIP() << "gnome-keyring-daemon did not take the Secret Service name: " << m_daemon.readAllStandardError().constData();
    }
    void TearDown() override
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            test::signalChild(m_daemon, SIGTERM);
            m_daemon.waitForFinished(10000);
        }
    }

    static test::ProcessResult secretTool(const QStringList &arguments, const QByteArray &input = {})
    {
        return test::run(QStringLiteral("secret-tool"), arguments, 30000, input);
    }
    static int itemCount(const QString &account)
    {
        const auto found = secretTool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("service"), kService,
                                       QStringLiteral("account"), account});
        return int((found.out + found.err).count("\nlabel = ") + ((found.out + found.err).startsWith("label = ") ? 1 : 0));
    }

    std::unique_ptr<test::PrivateBus> m_bus;
    test::ScopedEnvironment m_environment;
    QProcess m_daemon;
    SecretStore &m_store = SecretStore::shared();
};

TEST_F(KeyringFixture, SecretsGoThroughTheDesktopsKeyring)
{
    ASSERT_TRUE(m_store.available().result());
    const QByteArray secret = QStringLiteral("pässwörd ✓ 秘密").toUtf8();
    ASSERT_TRUE(m_store.write(kService, QStringLiteral("first"), QStringLiteral("A label"), secret).result());
    const auto looked = secretTool({QStringLiteral("lookup"), QStringLiteral("service"), kService, QStringLiteral("account"), QStringLiteral("first")});
    EXPECT_EQ(looked.out, secret) << looked.err.constData();

    ASSERT_TRUE(m_store.write(kService, QStringLiteral("first"), QStringLiteral("A label"), "second").result());
    EXPECT_EQ(itemCount(QStringLiteral("first")), 1) << "a second write replaces the item";
    EXPECT_EQ(m_store.read(kService, QStringLiteral("first")).result(), QByteArray("second"));

    // Fed on standard input, never on the command line.
    const auto stored = secretTool({QStringLiteral("store"), QStringLiteral("--label=Theirs"), QStringLiteral("service"), kService,
                                    QStringLiteral("account"), QStringLiteral("other")},
                                   "from outside");
    ASSERT_EQ(stored.exitCode, 0) << stored.err.constData();
    EXPECT_EQ(m_store.read(kService, QStringLiteral("other")).result(), QByteArray("from outside"));

    m_store.remove(kService, QStringLiteral("first")).waitForFinished();
    EXPECT_EQ(itemCount(QStringLiteral("first")), 0);
    EXPECT_EQ(m_store.read(kService, QStringLiteral("first")).result(), std::nullopt);
    EXPECT_EQ(m_store.read(kService, QStringLiteral("never")).result(), std::nullopt);
}

TEST(SecretStoreWithoutKeyring, NothingIsStoredAnywhere)
{
    test::PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no private message bus could be started";
    test::ScopedEnvironment environment;
    environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address());
    SecretStore &store = SecretStore::shared();
    EXPECT_FALSE(store.available().result());
    EXPECT_FALSE(store.write(kService, QStringLiteral("first"), QStringLiteral("A label"), "unguessable-7d1f").result());
    EXPECT_EQ(store.read(kService, QStringLiteral("first")).result(), std::nullopt);
    const auto found = test::run(QStringLiteral("grep"), {QStringLiteral("-r"), QStringLiteral("-l"), QStringLiteral("unguessable-7d1f"), QDir::homePath()});
    EXPECT_EQ(found.exitCode, 1) << found.out.constData();
}

} // namespace
} // namespace wf::platform
