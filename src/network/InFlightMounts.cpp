#include "network/InFlightMounts.h"

#include "model/locations/RemoteScheme.h"
#include "remote/AwaitedResult.h"

#include <QtCore/QPromise>

#include <memory>

namespace wf {

namespace {

MountNetworkShareScript &mountScript()
{
    static MountNetworkShareScript script;
    return script;
}

/// The kind of server a mount URL names, for the stand-in's message.
RemoteScheme mountedScheme(const QUrl &url)
{
    if (url.scheme() == QLatin1String("https"))
        return RemoteScheme::davs;
    if (url.scheme() == QLatin1String("http"))
        return RemoteScheme::webdav;
    return RemoteScheme::smb;
}

QCoro::Task<> settle(QFuture<InFlightMounts::Mounted> running, std::shared_ptr<QPromise<InFlightMounts::Mounted>> promise,
                     std::function<void()> done)
{
    QCoro::Task<InFlightMounts::Mounted> waiting = awaitedResult(running);
    InFlightMounts::Mounted answer = co_await std::move(waiting);
    done();
    promise->addResult(std::move(answer));
    promise->finish();
}

} // namespace

InFlightMounts &InFlightMounts::shared()
{
    static InFlightMounts mounts;
    return mounts;
}

QFuture<InFlightMounts::Mounted> InFlightMounts::mount(const QString &key, const QUrl &url, const std::optional<QString> &user,
                                                        const std::optional<QString> &password)
{
    if (const auto running = m_running.constFind(key); running != m_running.cend())
        return *running;
    auto promise = std::make_shared<QPromise<Mounted>>();
    promise->start();
    QFuture<Mounted> future = promise->future();
    m_running.insert(key, future);
    // Taken off the table before the waiters hear the answer, so a retry after a failure mounts again.
    settle(mountNetworkShare(url, user, password), promise, [this, key] { m_running.remove(key); });
    return future;
}

QFuture<InFlightMounts::Mounted> mountNetworkShare(const QUrl &url, const std::optional<QString> &user,
                                                   const std::optional<QString> &password)
{
    if (mountScript())
        return mountScript()(url, user, password);
    return QtFuture::makeReadyFuture(InFlightMounts::Mounted(std::unexpected(RemoteError::notImplementedYet(mountedScheme(url)))));
}

void setMountNetworkShareScriptForTesting(MountNetworkShareScript script)
{
    mountScript() = std::move(script);
}

} // namespace wf
