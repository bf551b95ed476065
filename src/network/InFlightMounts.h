#pragma once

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
/// for that mount instead of mounting twice, and both get its mount point or its failure. GUI
/// thread.
class InFlightMounts
{
public:
    using Mounted = std::expected<QUrl, RemoteError>;

    static InFlightMounts &shared();

    /// The mount point's file URL of the share at `url`, mounted with the user and password
    /// (mountNetworkShare()) unless a mount of `key` is running already. The future finishes on
    /// the GUI thread.
    QFuture<Mounted> mount(const QString &key, const QUrl &url, const std::optional<QString> &user,
                           const std::optional<QString> &password);
    bool isMounting(const QString &key) const { return m_running.contains(key); }

private:
    InFlightMounts() = default;

    QHash<QString, QFuture<Mounted>> m_running;
};

/// Mounts the share at `url` through the system without showing anything, and answers its mount
/// point's file URL; fails with mountFailed carrying the error number, or invalidURL for a URL
/// it cannot use. The password never goes on a command line.
// TODO(stand-in): mounting; until the network shares mount through GVfs every mount fails with
// notImplementedYet for the URL's kind, unless a test scripts it.
QFuture<InFlightMounts::Mounted> mountNetworkShare(const QUrl &url, const std::optional<QString> &user,
                                                   const std::optional<QString> &password);
/// Answers mountNetworkShare() instead of the stand-in (tests); an empty function goes back.
using MountNetworkShareScript = std::function<QFuture<InFlightMounts::Mounted>(
    const QUrl &url, const std::optional<QString> &user, const std::optional<QString> &password)>;
void setMountNetworkShareScriptForTesting(MountNetworkShareScript script);

} // namespace wf
