#pragma once

#include "model/FileItem.h"
#include "model/locations/RemoteConnection.h"
#include "remote/RemoteError.h"
#include "remote/RemoteSession.h"

#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace wf {

/// The open in-app sessions (servers and phones), one per session key, shared by every pane,
/// transfer and edit of that server. A session that lost its connection is replaced here, once,
/// however many callers notice it at the same time; a phone's session is registered by the phone
/// service and never reopened here. Replaced and disconnected sessions are closed in a queued
/// call, never inline. GUI thread.
class RemoteSessionRegistry
{
public:
    using Listing = std::expected<QList<FileItem>, RemoteError>;
    using Reconnected = SessionResult;

    /// What a connect recorded for a key: the record and the password it signed in with.
    struct Opened {
        RemoteConnection connection;
        std::optional<QString> password;
    };

    /// The shared registry, made on first use.
    static RemoteSessionRegistry &shared();

    // ---- Sessions ------------------------------------------------------------------------

    /// The session registered for an in-app URL (under its remoteServerKey()); null when none.
    std::shared_ptr<RemoteSession> session(const QUrl &url) const;
    /// The session registered under a session key (RemoteConnection::sessionKey()); null when
    /// the server is not connected.
    std::shared_ptr<RemoteSession> sessionForKey(const QString &key) const;
    bool hasSession(const QString &key) const { return m_providers.contains(key); }
    /// Whether a session is open for an in-app URL; never connects.
    bool hasSession(const QUrl &url) const;

    /// Registers `session` under `key`, with what it was opened with when given. A different
    /// session registered there before is closed afterwards; the same object again closes
    /// nothing.
    void adopt(std::shared_ptr<RemoteSession> session, const QString &key, std::optional<Opened> opened = std::nullopt);

    /// The entries of a server or phone folder (isInAppRemote() holds for `url`), reconnecting
    /// once when the session's connection was lost. Entries whose name is no safe child name,
    /// or whose location is not directly in the folder, never reach the caller. The future
    /// finishes on any thread: continue it on a context object.
    QFuture<Listing> list(const QUrl &url);
    /// Answers list() instead of the sessions (the pane tests). An empty function goes back.
    using ListSource = std::function<QFuture<Listing>(const QUrl &url)>;
    void setListSourceForTesting(ListSource source) { m_listSource = std::move(source); }

    /// Replaces the session of the URL's server with a freshly opened one, from what a connect
    /// recorded or else from the saved servers; sessionExpired when neither knows the server.
    /// Callers that ask while a reconnect of the key runs share it: one sign-in.
    QFuture<Reconnected> reconnect(const QUrl &url);

    /// Forgets the key's record and closes its session (queued); a reconnect in flight is left
    /// to finish and registers its session.
    void disconnect(const QString &key);
    /// The keys disconnect() was called with, in order (tests).
    const QStringList &disconnectedKeysForTesting() const { return m_disconnected; }
    void clearDisconnectedKeysForTesting() { m_disconnected.clear(); }

    /// Runs `operation` on the session serving `url`, and once more on a reopened session when
    /// the first run failed because the connection dropped (never for a phone). Without a
    /// session it reconnects first, and never runs when that fails. A session another caller
    /// already put in place is used as it is. The second run's error is the one answered.
    template <typename T>
    using Operation = std::function<QCoro::Task<std::expected<T, RemoteError>>(std::shared_ptr<RemoteSession>)>;
    template <typename T>
    QCoro::Task<std::expected<T, RemoteError>> withSession(QUrl url, Operation<T> operation);

    /// A temporary local copy of the item at `url`, without progress (withSession() over the
    /// session's download). The future finishes on any thread: continue it on a context object.
    QFuture<std::expected<QUrl, RemoteError>> download(const QUrl &url);
    using DownloadScript = std::function<QFuture<std::expected<QUrl, RemoteError>>(const QUrl &url)>;
    /// Answers download() instead of the sessions (the preview tests).
    void setDownloadScriptForTesting(DownloadScript script) { m_downloadScript = std::move(script); }

    /// Sets the permission mode (the low 12 bits) of the item at `url` (withSession()).
    QFuture<std::expected<void, RemoteError>> setPermissions(const QUrl &url, int mode);
    using PermissionsScript = std::function<QFuture<std::expected<void, RemoteError>>(const QUrl &url, int mode)>;
    /// Answers setPermissions() instead of the sessions (the Sharing tab's tests).
    void setPermissionsScriptForTesting(PermissionsScript script) { m_permissionsScript = std::move(script); }

    /// The location a connect showed: the mount point's file URL for a share, the server
    /// location for an in-app server.
    using ShownLocation = std::expected<QUrl, RemoteError>;
    /// Brings a server into a pane. A share (smb, webdav, davs) is mounted through the shared
    /// in-flight mounts (the installed ShareConnect) under its mountTaskKey() with the record's
    /// user, after its mountURLString() was found usable (else invalidURL, before anything is
    /// mounted), and the pane opens the folder the record's path names inside it; an SMB
    /// server that names no share opens the Network page at that computer instead, which lists
    /// its shares. An in-app server (sftp, ftp, ftps) gets a session signed in with `password` (the empty text
    /// is none), registered under its sessionKey() with the record and password; a record
    /// whose path is empty or "/" opens at the session's home folder when it tells one (the
    /// record is not changed). Then `show` is handed the location, so that the pane that asked
    /// moves there (showServerLocation()); on a failure nothing is registered and `show` is
    /// never called. The password goes to the server or the mount only.
    QCoro::Task<ShownLocation> connect(RemoteConnection connection, QString password,
                                       std::function<void(const QUrl &)> show);
    /// Answers connect() instead of the sign-in and the mount (the callers' tests): success
    /// registers a session that lists every folder as empty and shows the record's url().
    using Connected = std::expected<void, RemoteError>;
    using ConnectScript = std::function<QFuture<Connected>(const RemoteConnection &, const QString &password)>;
    void setConnectScriptForTesting(ConnectScript script) { m_connectScript = std::move(script); }
    /// How connect() brings in a share once its mount URL was found usable: the location to
    /// show (the folder inside the mount, or the Network page of an SMB server that names no
    /// share), or why not. The network area installs it at start
    /// (InFlightMounts::installShareConnect()); until then a share fails as notImplementedYet.
    using ShareConnect = std::function<QCoro::Task<ShownLocation>(RemoteConnection connection, QUrl mountURL,
                                                                  std::optional<QString> password)>;
    void setShareConnect(ShareConnect connect) { m_shareConnect = std::move(connect); }

    /// How sessions are opened: openSession() unless a test replaces it (the extra sessions of
    /// transfers use it too). An empty function goes back to openSession().
    using OpenSession = std::function<QCoro::Task<SessionResult>(RemoteConnection, std::optional<QString>)>;
    void setOpenSessionForTesting(OpenSession open) { m_openSession = std::move(open); }
    QCoro::Task<SessionResult> open(RemoteConnection connection, std::optional<QString> password);
    /// The record to reopen a key with: a connect's own, else the first saved server of the key
    /// with the password the keyring holds for it; none for a key nobody connected or saved.
    QCoro::Task<std::optional<Opened>> savedConnection(QString key);

    /// Registers a session that lists every folder as empty, for a server or a key alone (a
    /// phone's "wrenfold-device://id").
    void openSessionForTesting(const RemoteConnection &connection);
    void openSessionForTesting(const QString &key);
    /// Forgets every session and record at once, closing nothing (tests).
    void closeSessionsForTesting();

    /// Closes every registered session and waits at most `cap` for their connections to be
    /// torn down, then forgets them. For the quit: a session left to the process's exit would
    /// tear its connection down on its worker while the exit handlers free the crypto
    /// library under it. Answers whether every close finished in time. GUI thread.
    bool closeSessionsAtQuit(std::chrono::milliseconds cap);

private:
    RemoteSessionRegistry() = default;

    QCoro::Task<> listInto(QUrl url, std::shared_ptr<QPromise<Listing>> promise);
    QCoro::Task<> reconnectInto(QUrl url, QString key, std::shared_ptr<QPromise<Reconnected>> promise);
    /// reconnect() awaited.
    QCoro::Task<Reconnected> reconnected(const QUrl &url);
    void closeLater(std::shared_ptr<RemoteSession> session);

    QHash<QString, std::shared_ptr<RemoteSession>> m_providers;
    QHash<QString, QFuture<Reconnected>> m_reconnecting;
    QHash<QString, Opened> m_opened;
    OpenSession m_openSession;
    ListSource m_listSource;
    ConnectScript m_connectScript;
    ShareConnect m_shareConnect;
    DownloadScript m_downloadScript;
    PermissionsScript m_permissionsScript;
    QStringList m_disconnected;
};

/// Whether an error means that the session's connection is gone, so that a fresh session may
/// succeed where this one failed. A cancellation, an SFTP status other than "no connection" (6)
/// and "connection lost" (7), and the failures of this computer's own disk work are not; of the
/// connection errors, only FTP replies 421, 530 and -1 (no reply), notConnected and
/// sessionExpired are; every other error (network, the phone's own) is. Pure.
bool isDroppedConnection(const RemoteError &error);

/// Whether `url` is a phone's location ("wrenfold-device"), whose session is never reopened.
bool isPhoneLocation(const QUrl &url);

template <typename T>
QCoro::Task<std::expected<T, RemoteError>> RemoteSessionRegistry::withSession(QUrl url, Operation<T> operation)
{
    std::shared_ptr<RemoteSession> current = session(url);
    if (!current) {
        QCoro::Task<Reconnected> reopening = reconnected(url);
        const Reconnected fresh = co_await std::move(reopening);
        if (!fresh)
            co_return std::unexpected(fresh.error());
        QCoro::Task<std::expected<T, RemoteError>> running = operation(fresh->session);
        co_return co_await std::move(running);
    }
    QCoro::Task<std::expected<T, RemoteError>> first = operation(current);
    std::expected<T, RemoteError> answer = co_await std::move(first);
    if (answer || !isDroppedConnection(answer.error()) || isPhoneLocation(url))
        co_return answer;
    std::shared_ptr<RemoteSession> again = session(url);
    if (!again || again == current) {
        QCoro::Task<Reconnected> reopening = reconnected(url);
        const Reconnected fresh = co_await std::move(reopening);
        if (!fresh)
            co_return std::unexpected(fresh.error());
        again = fresh->session;
    }
    QCoro::Task<std::expected<T, RemoteError>> second = operation(again);
    co_return co_await std::move(second);
}

} // namespace wf
