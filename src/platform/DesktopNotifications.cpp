#include "DesktopNotifications.h"

#include "platform/Log.h"
#include "platform/Paths.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>

#include <memory>

namespace wf::platform {

WF_DEFINE_LOG(lcNotifications, "notifications")

namespace {
const QString kConnectionName = QStringLiteral("wrenfold-notifications");
}

DesktopNotifications &DesktopNotifications::shared()
{
    static DesktopNotifications *instance = new DesktopNotifications; // lives as long as the process
    return *instance;
}

QDBusConnection *DesktopNotifications::bus()
{
    static std::unique_ptr<QDBusConnection> connection;
    if (!m_busTried) {
        m_busTried = true;
        connection.reset();
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        if (!address.isEmpty()) {
            QDBusConnection::disconnectFromBus(kConnectionName);
            connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, kConnectionName));
            if (!connection->isConnected()) {
                qCInfo(lcNotifications) << "no session bus: notifications are not shown";
                connection.reset();
            }
        }
    }
    return connection.get();
}

void DesktopNotifications::post(const QString &requestId, const QString &summary, const QString &body)
{
    QDBusConnection *connection = bus();
    if (!connection)
        return;
    // Until the server has answered the post before, its id is unknown: the newest post under
    // the request id waits for the answer, so that it replaces rather than adds.
    if (m_unanswered.contains(requestId)) {
        m_waiting.insert(requestId, {summary, body});
        return;
    }
    m_unanswered.insert(requestId);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("/org/freedesktop/Notifications"),
                                                       QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QString::fromLatin1(kBundleIdentifier)}};
    call << QStringLiteral("Wrenfold") << m_serverIds.value(requestId, 0u) << QString::fromLatin1(kBundleIdentifier) << summary << body
         << QStringList() << hints << qint32(-1);
    auto *watcher = new QDBusPendingCallWatcher(connection->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, requestId](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError())
            qCInfo(lcNotifications) << "notification not shown:" << reply.error().message();
        else
            m_serverIds.insert(requestId, reply.value());
        m_unanswered.remove(requestId);
        if (const auto waiting = m_waiting.find(requestId); waiting != m_waiting.end()) {
            const auto [waitingSummary, waitingBody] = *waiting;
            m_waiting.erase(waiting);
            post(requestId, waitingSummary, waitingBody);
        }
    });
}

void DesktopNotifications::resetForTesting()
{
    m_busTried = false;
    m_serverIds.clear();
    m_unanswered.clear();
    m_waiting.clear();
}

} // namespace wf::platform
