#pragma once

#include "model/locations/RemoteConnection.h"
#include "remote/RemoteError.h"

#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <expected>
#include <functional>
#include <optional>

namespace wf {

/// The mounts of network shares that are running, one per mount key
/// (RemoteConnection::mountTaskKey()): a second request for a share while its mount runs waits
/// for that mount instead of mounting twice, and every waiter gets its mount point or its
/// failure. The share tests run in a table of their own ("probe|" and the key) with a count
/// for a result, so a test and a mount of one share never take each other's answer. GUI thread.
class InFlightMounts
{
public:
    using Mounted = std::expected<QUrl, RemoteError>;
    using Counted = std::expected<int, RemoteError>;

    static InFlightMounts &shared();

    /// Gives the session registry its way of connecting a share (RemoteSessionRegistry::
    /// setShareConnect()): an SMB server that names no share, and whose host is a safe child
    /// name, shows at its computer's page of the Network page (networkComputerURL(), the host
    /// bracketed when it is IPv6 and with a port other than 445); any other share is mounted
    /// through mount() under its mountTaskKey() with the record's user. Called at start.
    static void installShareConnect();

    /// The file URL of the folder `url` names inside the share's mount (folderInMount()), the
    /// share mounted with the user and password (mountNetworkShare()) unless a mount of `key`
    /// is running already, which this call then joins. The key leaves the table when the
    /// mount's creator has its result; a caller that stops waiting leaves the mount running.
    /// The future finishes on the GUI thread.
    QFuture<Mounted> mount(const QString &key, const QUrl &url, const RemoteConnection &connection,
                           const std::optional<QString> &user, const std::optional<QString> &password);
    /// The same with nothing of the person's: a guest sign-in where the server offers one, every
    /// other question aborted (mountWithoutCredentials()).
    QFuture<Mounted> mountWithoutCredentials(const QString &key, const QUrl &url, const RemoteConnection &connection);
    bool isMounting(const QString &key) const { return m_running.contains(key); }

    /// Runs the share test `operation` under "probe|" + `key` unless one runs already.
    QFuture<Counted> probe(const QString &key, std::function<QFuture<Counted>()> operation);
    /// The share test running for `key`, if one runs.
    std::optional<QFuture<Counted>> runningProbe(const QString &key) const;

private:
    InFlightMounts() = default;

    QFuture<Mounted> join(const QString &key, const QUrl &url, std::function<QFuture<Mounted>()> start);

    QHash<QString, QFuture<Mounted>> m_running; ///< each yields the share's mount point
    QHash<QString, QFuture<Counted>> m_probing;
};

/// The mount point of a share that is mounted already, whoever mounted it and under whichever
/// user: the first network entry of the mount table, in table order, that the owner rule
/// matches (ownsMount()). Reads the table only, never a path. GUI thread.
std::optional<QString> existingMount(const RemoteConnection &connection);

/// The folder `url` (a mount URL) names inside a share mounted at `mountPoint`: for smb the
/// mount point and the URL's path components after the share, each a safe child name (any
/// other gives just the mount point); for WebDAV, which mounts its whole path, the mount point.
/// Pure.
QString folderInMount(const QUrl &url, const QString &mountPoint);

/// The URI GVfs mounts a mount URL by: smb stays smb, http becomes dav and https davs; the port
/// is kept, a user name never. Empty for any other URL. Pure.
QString gvfsMountUri(const QUrl &url);

/// Mounts the share at `url` (an smb, http or https URL as RemoteConnection::mountURLString()
/// builds it) through GVfs, without any dialog, and answers its mount point's file URL:
/// - an smb connection that names no share fails at once with mountFailed(2);
/// - a share mounted already (existingMount()) is answered as it is, GVfs is not called;
/// - otherwise GVfs mounts it with the user and password, which reach it only through its mount
///   operation, in memory; "already mounted" is looked up again; GVfs missing is
///   mountServiceMissing.
/// The future finishes on the GUI thread.
QFuture<InFlightMounts::Mounted> mountNetworkShare(const QUrl &url, const RemoteConnection &connection,
                                                   const std::optional<QString> &user, const std::optional<QString> &password);
/// mountNetworkShare() with a mount operation that gives nothing of the person's: a guest
/// sign-in where the server offers one, every other question aborted. The test script sees
/// neither user nor password.
QFuture<InFlightMounts::Mounted> mountNetworkShareWithoutCredentials(const QUrl &url, const RemoteConnection &connection);
/// Answers mountNetworkShare() instead of GVfs (tests); an empty function goes back.
using MountNetworkShareScript = std::function<QFuture<InFlightMounts::Mounted>(
    const QUrl &url, const std::optional<QString> &user, const std::optional<QString> &password)>;
void setMountNetworkShareScriptForTesting(MountNetworkShareScript script);

} // namespace wf
