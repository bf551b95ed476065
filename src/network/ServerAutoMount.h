#pragma once

#include "model/locations/RemoteConnection.h"
#include "remote/RemoteError.h"

#include <QCoro/QCoroTask>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <expected>
#include <functional>
#include <optional>

namespace wf {

/// Mounts saved SMB and WebDAV servers: those marked for it when the app starts, and the one a
/// missing location stands for when a pane cannot show it. Nothing here asks or shows anything;
/// every mount goes through InFlightMounts, so a share is never mounted twice.
///
/// GUI thread.
class ServerAutoMount
{
public:
    /// One request: the folder that could not be shown and the name of its volume folder
    /// under the media root, or of its share (empty when it stands for neither).
    struct Request {
        QUrl url;
        QString volumeName;
        friend bool operator==(const Request &, const Request &) = default;
    };

    static ServerAutoMount &shared();

    /// Mounts the saved share a missing location stands for, in the background; returns at
    /// once. Two kinds count: a volume folder under a media root (the first saved share of
    /// that name, ignoring case) and a GVfs share folder the mount table has no row for (the
    /// first saved server it names). Each is tried once until a wake finds shares to
    /// reconnect; a location no saved server matches is tried again next time.
    void remountSavedShare(const QUrl &url);

    /// Starts mounting, all at once and in store order, the saved smb, webdav and davs servers
    /// marked to mount at launch, when the servers' reconnect-on-launch setting is on; returns
    /// at once. Failures are only logged.
    void mountSavedServersAtLaunch();

    /// Mounts one saved server: its saved password is awaited off the GUI thread (none: the
    /// user name alone), then the share mounts, or joins the mount of it that is running.
    /// invalidURL when the server makes no mount URL. The share's folder's file URL.
    QCoro::Task<std::expected<QUrl, RemoteError>> mount(RemoteConnection server);

    /// The saved smb, webdav or davs server that a missing location stands for, and the key
    /// under which it is tried once. Nothing for any other location.
    struct Target {
        RemoteConnection server;
        QString onceKey;
        QString folder; ///< where the share was: the volume folder or the GVfs share folder
    };
    std::optional<Target> targetFor(const QUrl &url) const;

    /// Lets remountSavedShare() try every location again (a wake that found shares to
    /// reconnect).
    void forgetRequestedRemounts() { m_requestedRemounts.clear(); }
    const QSet<QString> &requestedRemounts() const { return m_requestedRemounts; }

    /// The requests so far, oldest first (tests).
    const QList<Request> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    /// Where saved passwords come from (tests); an empty function goes back to the keyring.
    using PasswordSource = std::function<QFuture<std::optional<QString>>(const QString &serverID)>;
    void setPasswordSourceForTesting(PasswordSource source) { m_passwords = std::move(source); }
    /// Runs instead of the launch's mounts (tests); an empty function goes back.
    void setLaunchHookForTesting(std::function<void()> hook) { m_launchHook = std::move(hook); }

private:
    ServerAutoMount() = default;

    QCoro::Task<> mountInBackground(Target target);

    QList<Request> m_requests;
    QSet<QString> m_requestedRemounts;
    PasswordSource m_passwords;
    std::function<void()> m_launchHook;
};

/// Whether a saved server's share is mounted through GVfs-mountable schemes (smb, webdav, davs).
bool isMountableServer(const RemoteConnection &server);

} // namespace wf
