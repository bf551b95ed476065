#pragma once

// A real Secret Service for a test: gnome-keyring-daemon on a private bus, its login collection
// created and unlocked with a password on standard input, so no prompt is ever shown. This
// process's session bus is the private one from set-up on, before the first libsecret call
// (GLib keeps the session bus it first found).

#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QtDBus/QDBusConnectionInterface>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace wf::test {

class DesktopKeyring : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!hasProgram(QStringLiteral("gnome-keyring-daemon")) || !hasProgram(QStringLiteral("secret-tool")))
            GTEST_SKIP() << "needs gnome-keyring-daemon and secret-tool (packages gnome-keyring, libsecret-tools)";
        m_bus = std::make_unique<PrivateBus>();
        if (m_bus->address().isEmpty())
            GTEST_SKIP() << "no private message bus could be started";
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
        const bool owned =
            waitUntil([&] { return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); }, 30000);
        QDBusConnection::disconnectFromBus(QStringLiteral("keyring-probe"));
        if (!owned)
            GTEST_SKIP() << "gnome-keyring-daemon did not take the Secret Service name: " << m_daemon.readAllStandardError().constData();
    }
    void TearDown() override
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            signalChild(m_daemon, SIGTERM);
            m_daemon.waitForFinished(10000);
        }
    }

    /// secret-tool on the private bus; a secret goes on its standard input, never as an argument.
    static ProcessResult secretTool(const QStringList &arguments, const QByteArray &input = {})
    {
        return run(QStringLiteral("secret-tool"), arguments, 30000, input);
    }
    /// How many items carry that service and account.
    static int itemCount(const QString &service, const QString &account)
    {
        const auto found = secretTool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("service"), service,
                                       QStringLiteral("account"), account});
        const QByteArray text = found.out + found.err;
        return int(text.count("\nlabel = ") + (text.startsWith("label = ") ? 1 : 0));
    }
    /// The label of the first item with that service and account.
    static QByteArray itemLabel(const QString &service, const QString &account)
    {
        const auto found = secretTool({QStringLiteral("search"), QStringLiteral("service"), service, QStringLiteral("account"), account});
        for (const QByteArray &line : (found.out + found.err).split('\n'))
            if (line.startsWith("label = "))
                return line.mid(8);
        return {};
    }

    std::unique_ptr<PrivateBus> m_bus;
    ScopedEnvironment m_environment;
    QProcess m_daemon;
};

} // namespace wf::test
