// Notifications with the default action on a private bus, against a recording server that also
// clicks: the click reaches the handler with the server's token, and only for our own ids.

#include "platform/DesktopNotifications.h"

#include "support/PrivateBus.h"
#include "support/RecordingNotificationServer.h"
#include "support/TestSupport.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

class DesktopNotificationsTest : public NotificationServerTest
{
protected:
    struct Click {
        QString requestId;
        QString action;
        QString token;
    };
    QList<Click> clicks;

    void SetUp() override
    {
        NotificationServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        platform::DesktopNotifications::shared().setActionHandler(
            [this](const QString &id, const QString &action, const QString &token) { clicks.append({id, action, token}); });
    }
};

TEST_F(DesktopNotificationsTest, TheDefaultActionAndItsCategoryReachTheServerAndItsClickComesBack)
{
    platform::DesktopNotifications &notifications = platform::DesktopNotifications::shared();
    notifications.post(QStringLiteral("tidied"), {QStringLiteral("Rules tidied Downloads"), QStringLiteral("1 moved to PDFs"),
                                                  QStringLiteral("x-wrenfold.rules.background"), true});
    notifications.post(QStringLiteral("plain"), QStringLiteral("Transfer complete"), QStringLiteral("3 items → Reports"));
    ASSERT_TRUE(serverHas(2));
    const RecordingNotificationServer::Call &tidied = server->calls.at(0);
    EXPECT_EQ(tidied.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open")}));
    EXPECT_EQ(tidied.hints, (QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("com.fenwickery.wrenfold")},
                                         {QStringLiteral("category"), QStringLiteral("x-wrenfold.rules.background")}}));
    const RecordingNotificationServer::Call &plain = server->calls.at(1);
    EXPECT_TRUE(plain.actions.isEmpty()) << "no action where none is offered";
    EXPECT_EQ(plain.hints, (QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("com.fenwickery.wrenfold")}}));

    server->click(tidied.id, QStringLiteral("token-1"));
    ASSERT_TRUE(waitUntil([&] { return !clicks.isEmpty(); }, 10000));
    EXPECT_EQ(clicks.first().requestId, QStringLiteral("tidied"));
    EXPECT_EQ(clicks.first().action, QStringLiteral("default"));
    EXPECT_EQ(clicks.first().token, QStringLiteral("token-1"));

    // On an id the server never gave us: nobody's. Then one without a token, which comes after
    // it on the same connection, so once it is here the first was heard and dropped.
    server->click(9999, QStringLiteral("token-2"));
    server->click(plain.id, QString());
    ASSERT_TRUE(waitUntil([&] { return clicks.size() >= 2; }, 10000));
    ASSERT_EQ(clicks.size(), 2);
    EXPECT_EQ(clicks.at(1).requestId, QStringLiteral("plain"));
    EXPECT_TRUE(clicks.at(1).token.isEmpty()) << "a token of another notification is not handed on";
}

TEST_F(DesktopNotificationsTest, AnActionSignalFromAnotherSenderIsNotTheServers)
{
    platform::DesktopNotifications::shared().post(QStringLiteral("tidied"), {QStringLiteral("Rules tidied Downloads"), QString(), {}, true});
    ASSERT_TRUE(serverHas(1));
    QDBusConnection other = bus.connect(QStringLiteral("impostor"));
    QDBusMessage invoked = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    invoked << server->calls.first().id << QStringLiteral("default");
    ASSERT_TRUE(other.send(invoked));
    // A call answered by the bus: the signal before it has been routed by then.
    ASSERT_TRUE(other.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")).value());
    server->click(server->calls.first().id, QStringLiteral("real"));
    ASSERT_TRUE(waitUntil([&] { return !clicks.isEmpty(); }, 10000));
    ASSERT_EQ(clicks.size(), 1) << "only the server's own click";
    EXPECT_EQ(clicks.first().token, QStringLiteral("real"));
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
}

} // namespace
} // namespace wf::test
