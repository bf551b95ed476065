#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <utility>

class QDBusConnection;

namespace wf::platform {

/// Desktop notifications (org.freedesktop.Notifications on the session bus), posted without
/// waiting for the server. GUI thread.
///
/// The bus is the one named by DBUS_SESSION_BUS_ADDRESS when the first notification is posted.
/// Without a bus or a notification server nothing is shown and nothing fails. A request id is
/// ours; the server picks its own ids, and a second post under a request id replaces what the
/// first one showed.
class DesktopNotifications : public QObject
{
    Q_OBJECT
public:
    /// What one notification shows and offers.
    struct Notification {
        QString summary;
        QString body;
        /// The hint "category" (a server may group or style by it); empty: none.
        QString category{};
        /// Offers the default action: a click on the notification itself, which reaches the
        /// action handler.
        bool defaultAction = false;
        /// Buttons, after the default action: each action's key and its label, in order.
        QList<std::pair<QString, QString>> actions{};
        friend bool operator==(const Notification &, const Notification &) = default;
    };

    /// Told once per post whether the server accepted it (answered it with an id): false
    /// without a bus or a server, on an error, or when a newer post under the same request
    /// id replaced it before it was sent.
    using Answered = std::function<void(bool accepted)>;

    /// Called when the person invokes an action of a notification this process posted: its
    /// request id, the action's key ("default" for a click on the notification) and the
    /// activation token the server handed over for it (empty when it gave none).
    using ActionHandler = std::function<void(const QString &requestId, const QString &action, const QString &activationToken)>;

    static DesktopNotifications &shared();

    /// Posts a notification with the app's name and icon, the server's default sound and
    /// expiry, replacing any shown under the same `requestId`.
    void post(const QString &requestId, const QString &summary, const QString &body);
    /// The same with a category and actions. The hint "desktop-entry" is always the app's.
    void post(const QString &requestId, const Notification &notification, Answered answered = {});

    /// Takes back what was posted under `requestId` (the server closes it), including a post
    /// still on its way; nothing for a request id never posted.
    void withdraw(const QString &requestId);

    /// Where invoked actions go from now on (an empty function: nowhere). Signals of the
    /// notification server about ids this process did not get back from it are ignored.
    void setActionHandler(ActionHandler handler) { m_actionHandler = std::move(handler); }

    /// Forgets the bus and the server's ids, so that the next post reads the address again (tests).
    void resetForTesting();

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &action);
    void onActivationToken(uint id, const QString &token);
    void onClosed(uint id, uint reason);

private:
    DesktopNotifications() = default;
    QDBusConnection *bus();

    bool m_busTried = false;
    QHash<QString, uint> m_serverIds;
    QHash<uint, QString> m_requestIds;                   ///< the server's id of each shown notification → ours
    QHash<uint, QString> m_tokens;                       ///< activation tokens that came before their action
    QSet<QString> m_unanswered;                          ///< posted, the server's answer still to come
    QSet<QString> m_withdrawn;                           ///< taken back before the server answered
    QHash<QString, std::pair<Notification, Answered>> m_waiting; ///< the newest post behind an unanswered one
    ActionHandler m_actionHandler;
};

} // namespace wf::platform
