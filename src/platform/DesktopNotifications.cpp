#include "DesktopNotifications.h"

#include "platform/Log.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>

#include <memory>

namespace wf::platform {

WF_DEFINE_LOG(lcNotifications, "notifications")

namespace {
const QString kConnectionName = QStringLiteral("wrenfold-notifications");
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
} // namespace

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
            } else {
                // By the server's name: a signal from any other sender is not the server's.
                connection->connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                                    SLOT(onActionInvoked(uint, QString)));
                connection->connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                                    SLOT(onActivationToken(uint, QString)));
                connection->connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                                    SLOT(onClosed(uint, uint)));
            }
        }
    }
    return connection.get();
}

void DesktopNotifications::post(const QString &requestId, const QString &summary, const QString &body)
{
    post(requestId, Notification{.summary = summary, .body = body});
}

void DesktopNotifications::post(const QString &requestId, const Notification &notification, Answered answered)
{
    QDBusConnection *connection = bus();
    if (!connection) {
        if (answered)
            answered(false);
        return;
    }
    // Until the server has answered the post before, its id is unknown: the newest post under
    // the request id waits for the answer, so that it replaces rather than adds.
    if (m_unanswered.contains(requestId)) {
        m_withdrawn.remove(requestId); // a newer post stands: it replaces the one taken back
        if (const auto replaced = m_waiting.find(requestId); replaced != m_waiting.end() && replaced->second)
            replaced->second(false);
        m_waiting.insert(requestId, {notification, std::move(answered)});
        return;
    }
    m_unanswered.insert(requestId);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints{{QStringLiteral("desktop-entry"), QString::fromLatin1(kBundleIdentifier)}};
    if (!notification.category.isEmpty())
        hints.insert(QStringLiteral("category"), notification.category);
    QStringList actions;
    if (notification.defaultAction) {
        //: The label of a desktop notification's default action, which opens what it is about
        actions << kDefaultAction << QCoreApplication::translate("DesktopNotifications", "Open");
    }
    for (const auto &[key, label] : notification.actions)
        actions << key << label;
    call << QStringLiteral("Wrenfold") << m_serverIds.value(requestId, 0u) << QString::fromLatin1(kBundleIdentifier)
         << notification.summary << notification.body << actions << hints << qint32(-1);
    auto *watcher = new QDBusPendingCallWatcher(connection->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, requestId, answered = std::move(answered)](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    qCInfo(lcNotifications) << "notification not shown:" << reply.error().message();
                } else {
                    m_serverIds.insert(requestId, reply.value());
                    m_requestIds.insert(reply.value(), requestId);
                }
                m_unanswered.remove(requestId);
                if (m_withdrawn.remove(requestId)) {
                    withdraw(requestId);
                    if (answered)
                        answered(!reply.isError());
                    return;
                }
                if (answered)
                    answered(!reply.isError());
                if (const auto waiting = m_waiting.find(requestId); waiting != m_waiting.end()) {
                    auto next = std::move(*waiting);
                    m_waiting.erase(waiting);
                    post(requestId, next.first, std::move(next.second));
                }
            });
}

void DesktopNotifications::withdraw(const QString &requestId)
{
    if (const auto waiting = m_waiting.find(requestId); waiting != m_waiting.end()) {
        if (waiting->second)
            waiting->second(false);
        m_waiting.erase(waiting);
    }
    if (m_unanswered.contains(requestId)) {
        m_withdrawn.insert(requestId); // closed once the server has said which it is
        return;
    }
    const auto shown = m_serverIds.find(requestId);
    QDBusConnection *connection = shown == m_serverIds.end() ? nullptr : bus();
    if (!connection)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << *shown;
    connection->asyncCall(call);
    m_requestIds.remove(*shown);
    m_tokens.remove(*shown);
    m_serverIds.erase(shown);
}

void DesktopNotifications::onActivationToken(uint id, const QString &token)
{
    // The server sends the token just before the action it belongs to.
    if (m_requestIds.contains(id))
        m_tokens.insert(id, token);
}

void DesktopNotifications::onActionInvoked(uint id, const QString &action)
{
    const auto request = m_requestIds.constFind(id);
    if (request == m_requestIds.cend())
        return;
    const QString token = m_tokens.take(id);
    qCInfo(lcNotifications) << "action" << action << "of notification" << *request;
    if (m_actionHandler)
        m_actionHandler(*request, action, token);
}

void DesktopNotifications::onClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    m_tokens.remove(id);
    // The server's id stays ours: a post under the same request id replaces by it, and the
    // server makes a new notification for an id it closed.
}

void DesktopNotifications::resetForTesting()
{
    m_busTried = false;
    m_serverIds.clear();
    m_requestIds.clear();
    m_tokens.clear();
    m_unanswered.clear();
    m_withdrawn.clear();
    m_waiting.clear();
    m_actionHandler = {};
}

} // namespace wf::platform
