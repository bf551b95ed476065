#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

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
    static DesktopNotifications &shared();

    /// Posts a notification with the app's name and icon, the server's default sound and
    /// expiry, replacing any shown under the same `requestId`.
    void post(const QString &requestId, const QString &summary, const QString &body);

    /// Forgets the bus and the server's ids, so that the next post reads the address again (tests).
    void resetForTesting();

private:
    DesktopNotifications() = default;
    QDBusConnection *bus();

    bool m_busTried = false;
    QHash<QString, uint> m_serverIds;
    QSet<QString> m_unanswered;                          ///< posted, the server's answer still to come
    QHash<QString, std::pair<QString, QString>> m_waiting; ///< the newest post behind an unanswered one
};

} // namespace wf::platform
