#pragma once

#include "model/FileItem.h"
#include "model/locations/RemoteConnection.h"
#include "remote/RemoteError.h"

#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <optional>

namespace wf {

/// The open in-app sessions (servers and devices), one per session key.
// TODO(stand-in): sessions, reconnecting and the listing itself come with the remote
// sessions; until then every server folder lists as empty.
class RemoteSessionRegistry
{
public:
    using Listing = std::expected<QList<FileItem>, RemoteError>;

    /// The shared registry, made on first use. GUI thread.
    static RemoteSessionRegistry &shared();

    /// The entries of a server or device folder (isInAppRemote() holds for `url`). The future
    /// finishes on any thread: continue it on a context object.
    QFuture<Listing> list(const QUrl &url);

    /// Answers list() instead of the stand-in's empty listing (tests). An empty function goes
    /// back to it.
    using ListSource = std::function<QFuture<Listing>(const QUrl &url)>;
    void setListSourceForTesting(ListSource source) { m_listSource = std::move(source); }

    /// A fresh session's listing of the location's server, or why none could be opened.
    using Reconnected = std::expected<ListSource, RemoteError>;
    /// Opens a fresh session for the session key of `url` from its saved connection and hands
    /// back its listing. Phones and tablets cannot be reconnected this way.
    // TODO(stand-in): real sessions; without a test's script every reconnect fails with
    // sessionExpired.
    QFuture<Reconnected> reconnect(const QUrl &url);
    using ReconnectScript = std::function<QFuture<Reconnected>(const QUrl &url)>;
    void setReconnectScriptForTesting(ReconnectScript script) { m_reconnectScript = std::move(script); }

    // ---- Sessions ------------------------------------------------------------------------

    /// An open in-app session.
    struct Session {
        RemoteConnection connection;
    };
    /// The session open under a session key (RemoteConnection::sessionKey()); none when the
    /// server is not connected.
    // TODO(stand-in): the sessions themselves; only those a connect() or a test opened exist.
    std::optional<Session> session(const QString &key) const;
    /// Whether a session is open under the key.
    bool hasSession(const QString &key) const { return m_sessions.contains(key); }
    /// Whether a session is open for an in-app URL, under its remoteServerKey(); never connects.
    bool hasSession(const QUrl &url) const;

    /// A temporary local copy of the item at `url`, downloaded by its session without progress.
    /// The copy belongs to the session, which removes its temporary folder when it closes. The
    /// future finishes on any thread: continue it on a context object.
    // TODO(stand-in): sessions and the device's temporary folder; answered by a test's script,
    // else it fails with notConnected.
    QFuture<std::expected<QUrl, RemoteError>> download(const QUrl &url);
    using DownloadScript = std::function<QFuture<std::expected<QUrl, RemoteError>>(const QUrl &url)>;
    void setDownloadScriptForTesting(DownloadScript script) { m_downloadScript = std::move(script); }

    /// Sets the permission mode (with the set-user-ID, set-group-ID and sticky bits) of the
    /// item at `url` on its server.
    // TODO(stand-in): sessions, and reconnecting and trying once more after a dropped
    // connection; answered by a test's script, else it fails with notConnected.
    QFuture<std::expected<void, RemoteError>> setPermissions(const QUrl &url, int mode);
    using PermissionsScript = std::function<QFuture<std::expected<void, RemoteError>>(const QUrl &url, int mode)>;
    void setPermissionsScriptForTesting(PermissionsScript script) { m_permissionsScript = std::move(script); }

    using Connected = std::expected<void, RemoteError>;
    /// Signs in to the server with `password` and opens its session; once open, `show` is
    /// handed the server location (RemoteConnection::url()) so that the pane that asked moves
    /// there. Until then the pane stays where it was. The password goes to the server only.
    // TODO(stand-in): the connection; without a test's script every attempt fails with
    // notImplementedYet for the server's scheme.
    QCoro::Task<Connected> connect(RemoteConnection connection, QString password,
                                   std::function<void(const QUrl &)> show);

    /// Answers connect() instead of the stand-in (tests): success opens the session.
    using ConnectScript = std::function<QFuture<Connected>(const RemoteConnection &, const QString &password)>;
    void setConnectScriptForTesting(ConnectScript script) { m_connectScript = std::move(script); }
    void openSessionForTesting(const RemoteConnection &connection);
    /// Opens a session under a key alone (a device's, "wrenfold-device://id").
    void openSessionForTesting(const QString &key) { m_sessions.insert(key, Session{}); }
    void closeSessionsForTesting() { m_sessions.clear(); }

    /// Closes the session under a session key, also when none is open there.
    // TODO(stand-in): closing the connection to the server; until the sessions exist the
    // session is dropped and the key recorded.
    void disconnect(const QString &key);
    /// The keys disconnect() was called with, in order (tests).
    const QStringList &disconnectedKeysForTesting() const { return m_disconnected; }
    void clearDisconnectedKeysForTesting() { m_disconnected.clear(); }

private:
    RemoteSessionRegistry() = default;

    ListSource m_listSource;
    ReconnectScript m_reconnectScript;
    ConnectScript m_connectScript;
    DownloadScript m_downloadScript;
    PermissionsScript m_permissionsScript;
    QHash<QString, Session> m_sessions;
    QStringList m_disconnected;
};

/// Whether an error means that the session's connection is gone, so that a fresh session may
/// succeed where this one failed. A cancellation, an SFTP status other than "no connection" (6)
/// and "connection lost" (7), and the failures of this computer's own disk work are not; of the
/// connection errors, only FTP replies 421, 530 and -1 (no reply), notConnected and
/// sessionExpired are; every other error (network, the phone's own) is. Pure.
bool isDroppedConnection(const RemoteError &error);

} // namespace wf
