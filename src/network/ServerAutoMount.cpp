#include "network/ServerAutoMount.h"

#include "model/MountTable.h"
#include "model/locations/ServerStore.h"
#include "network/GvfsShareFolder.h"
#include "network/InFlightMounts.h"
#include "network/ShareReconnect.h"
#include "model/locations/VolumeRoot.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "remote/AwaitedResult.h"
#include "remote/RemoteFailure.h"
#include "remote/ServerDefaults.h"
#include "remote/ServerPasswordStore.h"

#include <QCoro/QCoroFuture>

WF_DEFINE_LOG(lcServerAutoMount, "shares.auto")

namespace wf {

bool isMountableServer(const RemoteConnection &server)
{
    return server.scheme == RemoteScheme::smb || server.scheme == RemoteScheme::webdav || server.scheme == RemoteScheme::davs;
}

ServerAutoMount &ServerAutoMount::shared()
{
    static ServerAutoMount service;
    return service;
}

std::optional<ServerAutoMount::Target> ServerAutoMount::targetFor(const QUrl &url) const
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return std::nullopt;
    const QList<RemoteConnection> servers = ServerStore::shared().connections();
    if (const std::optional<VolumeRoot> volume = volumeRoot(*path)) {
        if (MountTable::shared().mountEntry(volume->path))
            return std::nullopt;
        for (const RemoteConnection &server : servers) {
            if (isMountableServer(server) && server.shareName().compare(volume->name, Qt::CaseInsensitive) == 0)
                return Target{server, volume->name.toLower(), volume->path};
        }
        return std::nullopt;
    }
    if (const std::optional<MissingGvfsShare> missing = missingGvfsShare(*path)) {
        for (const RemoteConnection &server : servers) {
            if (missing->share.matches(server))
                return Target{server, missing->name, missing->folder};
        }
    }
    return std::nullopt;
}

void ServerAutoMount::remountSavedShare(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    const std::optional<VolumeRoot> volume = path ? volumeRoot(*path) : std::nullopt;
    std::optional<MissingGvfsShare> share = path && !volume ? missingGvfsShare(*path) : std::nullopt;
    m_requests.append({url, volume ? volume->name : share ? share->share.displayName() : QString()});

    std::optional<Target> target = targetFor(url);
    if (!target || m_requestedRemounts.contains(target->onceKey))
        return;
    m_requestedRemounts.insert(target->onceKey);
    mountInBackground(std::move(*target));
}

QCoro::Task<> ServerAutoMount::mountInBackground(Target target)
{
    QCoro::Task<std::expected<QUrl, RemoteError>> mounting = mount(target.server);
    const std::expected<QUrl, RemoteError> mounted = co_await std::move(mounting);
    if (!mounted) {
        qCInfo(lcServerAutoMount) << "a share a pane needs did not mount:" << target.server.mountTaskKey() << RemoteFailure::oneLine(mounted.error());
        co_return;
    }
    // The share came back elsewhere (a volume folder under /mnt comes back under GVfs's root):
    // the panes follow it. Back at its folder, the mount watcher's change reloads them.
    const QString folder = MountTable::normalizedPath(platform::localPathOrEmpty(*mounted));
    if (!folder.isEmpty() && folder != MountTable::normalizedPath(target.folder))
        ShareReconnect::shared().paneHooks().movePanes(target.folder, folder);
}

void ServerAutoMount::mountSavedServersAtLaunch()
{
    if (m_launchHook) {
        m_launchHook();
        return;
    }
    if (!ServerDefaults::shared().reconnectOnLaunch())
        return;
    for (const RemoteConnection &server : ServerStore::shared().connections()) {
        if (!isMountableServer(server) || !server.mountOnLaunch)
            continue;
        [](RemoteConnection server) -> QCoro::Task<> {
            QCoro::Task<std::expected<QUrl, RemoteError>> mounting = ServerAutoMount::shared().mount(server);
            const std::expected<QUrl, RemoteError> mounted = co_await std::move(mounting);
            if (!mounted)
                qCInfo(lcServerAutoMount) << "a share marked to mount at launch did not:" << server.mountTaskKey() << RemoteFailure::oneLine(mounted.error());
        }(server);
    }
}

QCoro::Task<std::expected<QUrl, RemoteError>> ServerAutoMount::mount(RemoteConnection server)
{
    const std::optional<QString> address = server.mountURLString();
    const QUrl url = address ? QUrl(*address, QUrl::StrictMode) : QUrl();
    if (!url.isValid() || url.host().isEmpty())
        co_return std::unexpected(RemoteError::invalidURL());
    // The keyring may wait for an unlock prompt: the mount waits for it, the windows do not.
    QFuture<std::optional<QString>> reading = m_passwords ? m_passwords(server.id()) : ServerPasswordStore::shared().password(server.id());
    co_await QFuture<void>(reading);
    const std::optional<QString> password = reading.resultCount() > 0 ? reading.result() : std::nullopt;
    QFuture<InFlightMounts::Mounted> mounting = InFlightMounts::shared().mount(server.mountTaskKey(), url, server, server.user, password);
    QCoro::Task<InFlightMounts::Mounted> waiting = awaitedResult(mounting);
    co_return co_await std::move(waiting);
}

} // namespace wf
