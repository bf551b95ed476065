#include "network/ShareReconnect.h"

#include "model/locations/ServerStore.h"
#include "network/ServerAutoMount.h"
#include "network/ShareMounting.h"
#include "network/UDisksClient.h"
#include "platform/Log.h"
#include "platform/NetworkReachability.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QCoreApplication>
#include <QtCore/QPromise>
#include <QtCore/QScopeGuard>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtCore/QUrl>

#include <algorithm>

WF_DEFINE_LOG(lcShareReconnect, "shares.reconnect")

namespace wf {

namespace {

bool liesAtOrBelow(const QString &path, const QString &folder)
{
    if (path == folder)
        return true;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix);
}

} // namespace

const std::vector<std::chrono::seconds> &ShareReconnect::schedule()
{
    using namespace std::chrono_literals;
    static const std::vector<std::chrono::seconds> waits{1s, 3s, 6s, 12s, 25s, 45s};
    return waits;
}

ShareReconnect::ShareReconnect()
{
    setPaneHooks({});
}

ShareReconnect &ShareReconnect::shared()
{
    static ShareReconnect instance;
    return instance;
}

void ShareReconnect::start()
{
    if (m_startHook) {
        m_startHook();
        return;
    }
    if (std::exchange(m_started, true))
        return;
    watchSleep();
    watchNetwork();
}

void ShareReconnect::watchNetwork()
{
    // The network going away is met like a sleep, and its return like a wake: a server that
    // changed address or a dropped connection is handled as a share lost in sleep.
    platform::NetworkReachability &network = platform::NetworkReachability::shared();
    connect(&network, &platform::NetworkReachability::onlineChanged, this, [this](bool online) {
        if (online)
            didWake();
        else
            willSleep();
    });
    network.start();
}

namespace {

constexpr auto kLogindService = "org.freedesktop.login1";
constexpr auto kLogindPath = "/org/freedesktop/login1";
constexpr auto kLogindManager = "org.freedesktop.login1.Manager";
constexpr auto kSystemBusName = "wrenfold-share-reconnect";

QDBusConnection systemBus()
{
    return QDBusConnection(QLatin1String(kSystemBusName));
}

} // namespace

void ShareReconnect::watchSleep()
{
    QDBusConnection bus = QDBusConnection::connectToBus(UDisksClient::systemBusAddress(), QLatin1String(kSystemBusName));
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(QLatin1String(kLogindService))) {
        qCInfo(lcShareReconnect) << "no logind on the system bus: shares are not reconnected after sleep";
        return;
    }
    bus.connect(QLatin1String(kLogindService), QLatin1String(kLogindPath), QLatin1String(kLogindManager),
                QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    takeInhibitor();
    // The inhibitor goes with the app, on every road out.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_inhibitor = QDBusUnixFileDescriptor(); });
}

void ShareReconnect::takeInhibitor()
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kLogindService), QLatin1String(kLogindPath),
                                                       QLatin1String(kLogindManager), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Wrenfold") << QStringLiteral("Remembering the shared folders open in windows")
         << QStringLiteral("delay");
    QDBusPendingCallWatcher *watcher = new QDBusPendingCallWatcher(systemBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        if (reply.isError())
            qCInfo(lcShareReconnect) << "logind gave no sleep inhibitor:" << reply.error().message();
        else
            m_inhibitor = reply.value();
    });
}

void ShareReconnect::prepareForSleep(bool sleeping)
{
    if (sleeping) {
        willSleep();
        m_inhibitor = QDBusUnixFileDescriptor(); // closing it lets the sleep go on
        return;
    }
    didWake();
    Q_EMIT systemDidWake();
    takeInhibitor();
}

void ShareReconnect::setPaneHooks(PaneHooks hooks)
{
    if (!hooks.openLocations)
        hooks.openLocations = [] { return QStringList(); };
    if (!hooks.movePanes)
        hooks.movePanes = [](const QString &, const QString &) {};
    if (!hooks.reloadPanes)
        hooks.reloadPanes = [](const QStringList &) {};
    m_hooks = std::move(hooks);
}

void ShareReconnect::setTimeSource(std::shared_ptr<platform::TimeSource> time)
{
    m_time = std::move(time);
}

void ShareReconnect::willSleep()
{
    stopReconnecting();
    const QStringList locations = m_hooks.openLocations();
    std::vector<Share> shown;
    for (const Share &share : MountTable::shared().networkShares()) {
        if (std::ranges::any_of(locations, [&](const QString &location) { return liesAtOrBelow(location, share.mountPoint); }))
            shown.push_back(share);
    }
    m_pending = std::move(shown);
}

void ShareReconnect::didWake()
{
    if (m_pending.empty())
        return;
    std::vector<Share> shares = std::exchange(m_pending, {});
    ServerAutoMount::shared().forgetRequestedRemounts();
    stopReconnecting();
    m_reconnecting = platform::CancelToken();
    reconnect(std::move(shares), m_reconnecting);
}

QCoro::Task<> ShareReconnect::waitUnlessStopped(std::shared_ptr<platform::TimeSource> time, std::chrono::seconds wait)
{
    auto ended = std::make_shared<QPromise<void>>();
    ended->start();
    QFuture<void> done = ended->future();
    const std::unique_ptr<platform::Timer> timer = time->makeTimer();
    timer->start(wait, [ended] { ended->finish(); });
    m_stopWait = [ended] { ended->finish(); };
    co_await done;
}

void ShareReconnect::stopReconnecting()
{
    m_reconnecting.cancel();
    // The running reconnect's wait ends now, not when its time is up.
    if (const std::function<void()> stop = std::exchange(m_stopWait, {}))
        stop();
}

QCoro::Task<> ShareReconnect::reconnect(std::vector<Share> shares, platform::CancelToken token)
{
    ++m_running;
    const auto finished = qScopeGuard([this] { --m_running; });
    QStringList mountPoints;
    for (const Share &share : shares)
        mountPoints << share.mountPoint;
    const std::shared_ptr<platform::TimeSource> time = m_time ? m_time : platform::TimeSource::system();
    for (const std::chrono::seconds wait : schedule()) {
        // Back by itself, or mounted by someone else meanwhile, wherever it is now.
        const std::vector<Share> mounted = MountTable::shared().networkShares();
        std::erase_if(shares, [&](const Share &share) {
            return std::ranges::any_of(mounted, [&](const Share &now) { return now.source.compare(share.source, Qt::CaseInsensitive) == 0; });
        });
        if (shares.empty())
            break;
        QCoro::Task<> waiting = waitUnlessStopped(time, wait);
        co_await std::move(waiting);
        if (token.isCancelled())
            co_return;
        for (const Share &share : shares) {
            QCoro::Task<std::optional<QString>> mounting = remount(share.source);
            const std::optional<QString> folder = co_await std::move(mounting);
            if (token.isCancelled())
                co_return;
            if (folder && MountTable::normalizedPath(*folder) != share.mountPoint)
                m_hooks.movePanes(share.mountPoint, MountTable::normalizedPath(*folder));
        }
    }
    m_hooks.reloadPanes(mountPoints);
}

std::optional<QUrl> ShareReconnect::remountURL(const QString &source)
{
    QUrl url;
    if (source.startsWith(QLatin1String("//")))
        url = QUrl(QStringLiteral("smb:") + source, QUrl::StrictMode);
    else if (source.startsWith(QLatin1String("http://")) || source.startsWith(QLatin1String("https://")))
        url = QUrl(source, QUrl::StrictMode);
    else
        return std::nullopt;
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QCoro::Task<std::optional<QString>> ShareReconnect::remount(QString source)
{
    const std::optional<QUrl> url = remountURL(source);
    if (!url)
        co_return std::nullopt;
    const QString first = url->path(QUrl::FullyDecoded).section(u'/', 0, 0, QString::SectionSkipEmpty);
    const QString shareName = QUrl::fromPercentEncoding((first.isEmpty() ? url->host() : first).toUtf8());
    for (const RemoteConnection &server : ServerStore::shared().connections()) {
        if (!isMountableServer(server) || server.bareHost().compare(url->host(), Qt::CaseInsensitive) != 0)
            continue;
        if (server.port && url->port() != -1 && *server.port != url->port())
            continue;
        if (server.shareName().compare(shareName, Qt::CaseInsensitive) != 0)
            continue;
        QCoro::Task<std::expected<QUrl, RemoteError>> mounting = ServerAutoMount::shared().mount(server);
        const std::expected<QUrl, RemoteError> mounted = co_await std::move(mounting);
        if (!mounted) {
            qCInfo(lcShareReconnect) << "a share did not come back:" << server.mountTaskKey();
            co_return std::nullopt;
        }
        // The answer is the server's own folder inside the share; the share's folder is what
        // the panes follow.
        QString folder = MountTable::normalizedPath(platform::localPathOrEmpty(*mounted));
        if (server.scheme == RemoteScheme::smb) {
            const qsizetype inside = server.path.split(u'/', Qt::SkipEmptyParts).size() - 1;
            for (qsizetype i = 0; i < inside && folder.count(u'/') > 1; ++i)
                folder.truncate(folder.lastIndexOf(u'/'));
        }
        co_return folder;
    }
    QCoro::Task<std::optional<QString>> mounting = mountWithoutCredentials(*url);
    co_return co_await std::move(mounting);
}

} // namespace wf
