#pragma once

#include "platform/DesktopNotifications.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusMessage>

#include <gtest/gtest.h>

#include <optional>

namespace wf::test {

/// A notification server on a test's private bus that records every Notify call and can click
/// what it shows, as a desktop's server does: ActivationToken, then ActionInvoked.
class RecordingNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expiry = 0;
        uint id = 0; ///< what the server answered
    };
    QList<Call> calls;
    QList<uint> closed; ///< the ids CloseNotification was asked for, in order
    uint nextId = 41;
    /// Answers every Notify with an error, as a server that cannot show one does.
    bool refuses = false;

    /// Serves on `bus` under the connection name `connectionName`; check serving() after.
    RecordingNotificationServer(const PrivateBus &bus, const QString &connectionName = QStringLiteral("notification-server"))
        : m_connectionName(connectionName)
    {
        QDBusConnection connection = bus.connect(connectionName);
        m_serving = connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this, QDBusConnection::ExportAllSlots)
                 && connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~RecordingNotificationServer() override
    {
        QDBusConnection connection(m_connectionName);
        connection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(m_connectionName);
    }
    RecordingNotificationServer(const RecordingNotificationServer &) = delete;
    RecordingNotificationServer &operator=(const RecordingNotificationServer &) = delete;

    bool serving() const { return m_serving; }
    /// Gives up the server's name: posts then find no server.
    void stopServing() { QDBusConnection(m_connectionName).unregisterService(QStringLiteral("org.freedesktop.Notifications")); }

    /// The person clicks the notification the server answered `id` for.
    void click(uint id, const QString &activationToken, const QString &action = QStringLiteral("default"))
    {
        QDBusConnection connection(m_connectionName);
        const QString path = QStringLiteral("/org/freedesktop/Notifications");
        const QString interface = QStringLiteral("org.freedesktop.Notifications");
        if (!activationToken.isEmpty()) {
            QDBusMessage token = QDBusMessage::createSignal(path, interface, QStringLiteral("ActivationToken"));
            token << id << activationToken;
            connection.send(token);
        }
        QDBusMessage invoked = QDBusMessage::createSignal(path, interface, QStringLiteral("ActionInvoked"));
        invoked << id << action;
        connection.send(invoked);
        QDBusMessage closed = QDBusMessage::createSignal(path, interface, QStringLiteral("NotificationClosed"));
        closed << id << 2u;
        connection.send(closed);
    }

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int expiry)
    {
        if (refuses) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show notifications now"));
            return 0;
        }
        const uint id = replacesId ? replacesId : ++nextId;
        calls.append({appName, replacesId, icon, summary, body, actions, hints, expiry, id});
        return id;
    }

    void CloseNotification(uint id) { closed.append(id); }

private:
    QString m_connectionName;
    bool m_serving = false;
};

/// A test with a private session bus in DBUS_SESSION_BUS_ADDRESS and a recording notification
/// server on it; skipped without dbus-daemon. The app's notifications start afresh.
class NotificationServerTest : public ::testing::Test
{
protected:
    PrivateBus bus;
    ScopedEnvironment environment;
    std::optional<RecordingNotificationServer> server;

    void SetUp() override
    {
        if (bus.address().isEmpty())
            GTEST_SKIP() << "needs dbus-daemon";
        environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address());
        platform::DesktopNotifications::shared().resetForTesting();
        server.emplace(bus);
        ASSERT_TRUE(server->serving());
    }
    void TearDown() override
    {
        platform::DesktopNotifications::shared().resetForTesting();
        server.reset();
    }

    /// Waits until the server has `count` calls, or a while after to be sure no more come.
    bool serverHas(qsizetype count)
    {
        return waitUntil([&] { return server->calls.size() >= count; }, 10000) && server->calls.size() == count;
    }
};

} // namespace wf::test
