#include "account/AuthBridge.h"

#include "account/AccountFixture.h"
#include "support/PrivateBus.h"
#include "support/TaskSupport.h"

#include <QtCore/QSysInfo>
#include <QtDBus/QDBusConnection>

#include <gtest/gtest.h>

namespace wf {
namespace {

// The system's host name service as the code exchange asks it: its one property the app reads.
class FakeHostnameService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.hostname1")
    Q_PROPERTY(QString PrettyHostname READ prettyHostname)
public:
    explicit FakeHostnameService(QString name) : m_name(std::move(name)) { }
    QString prettyHostname() const { return m_name; }

private:
    QString m_name;
};

class ComputerNameTest : public test::AccountFixture
{
protected:
    void SetUp() override
    {
        if (m_bus.address().isEmpty())
            GTEST_SKIP() << "no private message bus could be started";
        // The process's system bus is the private one from here on, before its first use.
        m_environment.set("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address());
        AccountFixture::SetUp();
        service.answer("POST /auth/exchange", {401});
    }

    /// The name the next code exchange sends.
    QByteArray sentName()
    {
        bridge.beginBrowserSignIn(false);
        test::finish(bridge.handleCallback(callback(QStringLiteral("&code=c"))));
        const QList<test::FakeMakerService::Request> sent = service.requestsTo("POST /auth/exchange");
        return sent.isEmpty() ? QByteArray() : sent.back().headers.value("x-wrenfold-device-name");
    }

    test::PrivateBus m_bus;
    test::ScopedEnvironment m_environment;
};

TEST_F(ComputerNameTest, TheExchangeSendsTheHostNameServicesPrettyName)
{
    QDBusConnection hostnamed = m_bus.connect(QStringLiteral("hostnamed"));
    FakeHostnameService named(QStringLiteral("Lab's laptop"));
    ASSERT_TRUE(hostnamed.registerObject(QStringLiteral("/org/freedesktop/hostname1"), &named, QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(hostnamed.registerService(QStringLiteral("org.freedesktop.hostname1")));
    EXPECT_EQ(sentName(), "Lab%27s%20laptop");
}

TEST_F(ComputerNameTest, WithoutTheServiceTheHostNameIsSent)
{
    // Nobody answers for the host name service on this bus.
    EXPECT_EQ(sentName(), AuthBridge::encodedDeviceName(QSysInfo::machineHostName()));
}

} // namespace
} // namespace wf

#include "ComputerNameTest.moc"
