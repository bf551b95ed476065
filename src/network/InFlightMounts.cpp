#include "network/InFlightMounts.h"

#include "model/MountTable.h"
#include "model/locations/RemoteConnectionSidebar.h"
#include "network/NetworkPageLocation.h"
#include "network/ShareMounting.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/ShareMounter.h"
#include "remote/AwaitedResult.h"
#include "remote/RemoteSessionRegistry.h"

#include <QtCore/QPromise>

#include <memory>

namespace wf {

namespace {

MountNetworkShareScript &mountScript()
{
    static MountNetworkShareScript script;
    return script;
}

template <typename T>
using Promise = std::shared_ptr<QPromise<std::expected<T, RemoteError>>>;

template <typename T>
Promise<T> startedPromise()
{
    auto promise = std::make_shared<QPromise<std::expected<T, RemoteError>>>();
    promise->start();
    return promise;
}

template <typename T>
void answer(const Promise<T> &promise, std::type_identity_t<std::expected<T, RemoteError>> result)
{
    promise->addResult(std::move(result));
    promise->finish();
}

// The creator's wait: the key leaves its table before anyone hears the answer, so a retry after
// a failure starts afresh.
template <typename T>
QCoro::Task<> settle(QFuture<std::expected<T, RemoteError>> running, Promise<T> promise, std::function<void()> done)
{
    QCoro::Task<std::expected<T, RemoteError>> waiting = awaitedResult(running);
    std::expected<T, RemoteError> result = co_await std::move(waiting);
    done();
    answer(promise, std::move(result));
}

// One caller's share of a mount: its own folder inside the mount point the mount yields.
QCoro::Task<> folderFor(QFuture<InFlightMounts::Mounted> shared, QUrl url, Promise<QUrl> promise)
{
    QCoro::Task<InFlightMounts::Mounted> waiting = awaitedResult(shared);
    const InFlightMounts::Mounted mounted = co_await std::move(waiting);
    if (!mounted) {
        answer(promise, std::unexpected(mounted.error()));
        co_return;
    }
    const QString mountPoint = platform::localPathOrEmpty(*mounted);
    answer(promise, InFlightMounts::Mounted(platform::fileUrl(mountPoint.isEmpty() ? mounted->toLocalFile() : folderInMount(url, mountPoint))));
}

QCoro::Task<> mountShare(QUrl url, RemoteConnection connection, platform::ShareCredentials credentials, Promise<QUrl> promise)
{
    if (connection.scheme == RemoteScheme::smb && connection.path.split(u'/', Qt::SkipEmptyParts).isEmpty()) {
        // GVfs would mount the server's list of shares, which has no folder.
        answer(promise, std::unexpected(RemoteError::mountFailed(2)));
        co_return;
    }
    // A share test of this share finishes first: it then leaves its mount to this one.
    if (const std::optional<QFuture<InFlightMounts::Counted>> probing = InFlightMounts::shared().runningProbe(connection.mountTaskKey()))
        co_await QFuture<void>(*probing);
    if (const std::optional<QString> mounted = existingMount(connection)) {
        answer(promise, InFlightMounts::Mounted(platform::fileUrl(*mounted)));
        co_return;
    }
    const QString uri = gvfsMountUri(url);
    if (uri.isEmpty()) {
        answer(promise, std::unexpected(RemoteError::invalidURL()));
        co_return;
    }
    QFuture<platform::ShareMounter::Mounted> mounting =
        platform::ShareMounter::shared().mount(uri, credentials);
    co_await QFuture<void>(mounting);
    const platform::ShareMounter::Mounted result =
        mounting.resultCount() > 0 ? mounting.result() : std::unexpected(platform::MountFailure::failed(5));
    if (result) {
        MountTable::shared().invalidate();
        const QString folder = *result;
        QCoro::Task<> reaching = untilFolderIsReachable(folder);
        co_await std::move(reaching);
        answer(promise, InFlightMounts::Mounted(platform::fileUrl(folder)));
        co_return;
    }
    const RemoteError error = remoteErrorOf(result.error());
    if (error == RemoteError::mountFailed(17)) {
        // Mounted meanwhile by someone else: theirs is the share's one mount.
        MountTable::shared().invalidate();
        std::optional<QString> mounted = existingMount(connection);
        if (!mounted && !result.error().mountedFolder.isEmpty())
            mounted = MountTable::normalizedPath(result.error().mountedFolder); // not in the tracker's list we heard yet
        if (mounted) {
            answer(promise, InFlightMounts::Mounted(platform::fileUrl(*mounted)));
            co_return;
        }
    }
    answer(promise, std::unexpected(error));
}

QFuture<InFlightMounts::Mounted> startMount(const QUrl &url, const RemoteConnection &connection, const platform::ShareCredentials &credentials)
{
    if (mountScript())
        return mountScript()(url, credentials.user, credentials.password);
    Promise<QUrl> promise = startedPromise<QUrl>();
    QFuture<InFlightMounts::Mounted> future = promise->future();
    mountShare(url, connection, credentials, promise);
    return future;
}

} // namespace

namespace {

QCoro::Task<RemoteSessionRegistry::ShownLocation> connectShare(RemoteConnection connection, QUrl url, std::optional<QString> secret)
{
    if (connection.scheme == RemoteScheme::smb && connection.path.split(u'/', Qt::SkipEmptyParts).isEmpty()
        && platform::isSafeChildName(connection.host)) {
        // A server without a share: the Network page lists that computer's shared folders. A
        // port other than SMB's own stays, so the page reaches the computer where it listens.
        QString host = connection.host.contains(u':') && !connection.host.startsWith(u'[') ? u'[' + connection.host + u']'
                                                                                          : connection.host;
        if (connection.port && *connection.port != 445)
            host += u':' + QString::number(*connection.port);
        co_return networkComputerURL(host);
    }
    QFuture<InFlightMounts::Mounted> mounting =
        InFlightMounts::shared().mount(connection.mountTaskKey(), url, connection, connection.user, secret);
    QCoro::Task<InFlightMounts::Mounted> waiting = awaitedResult(mounting);
    co_return co_await std::move(waiting);
}

} // namespace

void InFlightMounts::installShareConnect()
{
    RemoteSessionRegistry::shared().setShareConnect([](RemoteConnection connection, QUrl url, std::optional<QString> password) {
        return connectShare(std::move(connection), std::move(url), std::move(password));
    });
}

InFlightMounts &InFlightMounts::shared()
{
    static InFlightMounts mounts;
    return mounts;
}

QFuture<InFlightMounts::Mounted> InFlightMounts::mount(const QString &key, const QUrl &url, const RemoteConnection &connection,
                                                        const std::optional<QString> &user, const std::optional<QString> &password)
{
    return join(key, url, [=] { return mountNetworkShare(url, connection, user, password); });
}

QFuture<InFlightMounts::Mounted> InFlightMounts::mountWithoutCredentials(const QString &key, const QUrl &url,
                                                                         const RemoteConnection &connection)
{
    return join(key, url, [=] { return mountNetworkShareWithoutCredentials(url, connection); });
}

QFuture<InFlightMounts::Mounted> InFlightMounts::join(const QString &key, const QUrl &url, std::function<QFuture<Mounted>()> start)
{
    QFuture<Mounted> shared;
    if (const auto running = m_running.constFind(key); running != m_running.cend()) {
        shared = *running;
    } else {
        Promise<QUrl> promise = startedPromise<QUrl>();
        shared = promise->future();
        m_running.insert(key, shared);
        settle(start(), promise, [this, key] { m_running.remove(key); });
    }
    Promise<QUrl> mine = startedPromise<QUrl>();
    folderFor(shared, url, mine);
    return mine->future();
}

QFuture<InFlightMounts::Counted> InFlightMounts::probe(const QString &key, std::function<QFuture<Counted>()> operation)
{
    const QString probeKey = QStringLiteral("probe|") + key;
    if (const auto running = m_probing.constFind(probeKey); running != m_probing.cend())
        return *running;
    Promise<int> promise = startedPromise<int>();
    QFuture<Counted> future = promise->future();
    m_probing.insert(probeKey, future);
    settle(operation(), promise, [this, probeKey] { m_probing.remove(probeKey); });
    return future;
}

std::optional<QFuture<InFlightMounts::Counted>> InFlightMounts::runningProbe(const QString &key) const
{
    if (const auto running = m_probing.constFind(QStringLiteral("probe|") + key); running != m_probing.cend())
        return *running;
    return std::nullopt;
}

std::optional<QString> existingMount(const RemoteConnection &connection)
{
    for (const MountEntry &entry : MountTable::shared().networkEntries()) {
        if (ownsMount(connection, entry))
            return MountTable::normalizedPath(entry.mountPoint);
    }
    return std::nullopt;
}

QString folderInMount(const QUrl &url, const QString &mountPoint)
{
    if (url.scheme() != QLatin1String("smb"))
        return mountPoint;
    const QStringList components = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    QString folder = mountPoint;
    for (qsizetype i = 1; i < components.size(); ++i) {
        if (!platform::isSafeChildName(components.at(i)))
            return mountPoint;
        folder += u'/' + components.at(i);
    }
    return folder;
}

QString gvfsMountUri(const QUrl &url)
{
    QUrl uri = url;
    if (url.scheme() == QLatin1String("http"))
        uri.setScheme(QStringLiteral("dav"));
    else if (url.scheme() == QLatin1String("https"))
        uri.setScheme(QStringLiteral("davs"));
    else if (url.scheme() != QLatin1String("smb"))
        return QString();
    uri.setUserInfo(QString());
    uri.setQuery(QString());
    uri.setFragment(QString());
    return uri.isValid() && !uri.host().isEmpty() ? uri.toString(QUrl::FullyEncoded) : QString();
}

QFuture<InFlightMounts::Mounted> mountNetworkShare(const QUrl &url, const RemoteConnection &connection,
                                                   const std::optional<QString> &user, const std::optional<QString> &password)
{
    return startMount(url, connection, {user, password, false});
}

QFuture<InFlightMounts::Mounted> mountNetworkShareWithoutCredentials(const QUrl &url, const RemoteConnection &connection)
{
    return startMount(url, connection, {std::nullopt, std::nullopt, true});
}

void setMountNetworkShareScriptForTesting(MountNetworkShareScript script)
{
    mountScript() = std::move(script);
}

} // namespace wf
