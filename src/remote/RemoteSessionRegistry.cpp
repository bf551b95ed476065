#include "remote/RemoteSessionRegistry.h"

#include "model/MountTable.h"
#include "model/locations/RemoteScheme.h"
#include "model/locations/RemoteUrl.h"
#include "model/locations/ServerStore.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "remote/AwaitedResult.h"
#include "remote/OfflineSession.h"
#include "remote/ServerActivityLog.h"
#include "remote/ServerPasswordStore.h"

#include <QtCore/QSemaphore>
#include <QtCore/QCoreApplication>
#include <QtCore/QPromise>

#include <QCoro/QCoroFuture>

WF_DEFINE_LOG(lcSessions, "sessions")

namespace wf {
namespace {

QString pathOf(const QUrl &url)
{
    const QString path = url.path();
    return path.isEmpty() ? QStringLiteral("/") : path;
}

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString parentPath(const QString &path)
{
    const QString trimmed = withoutTrailingSlash(path);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : trimmed.left(slash);
}

// A server's names are outside input: "..", "" or "a/b" would later become a local path outside
// the folder it was listed in. Such entries, and entries that claim to lie elsewhere, stop here.
// A phone's camera roll lists every photo whatever folder is asked, each in its own album
// folder one level down: there only the names are checked.
QList<FileItem> safeEntries(QList<FileItem> items, const QString &folder, bool anyFolder)
{
    const QString listed = withoutTrailingSlash(folder);
    const qsizetype before = items.size();
    items.removeIf([&](const FileItem &item) {
        return !platform::isSafeChildName(item.name) || (!anyFolder && parentPath(item.url.path()) != listed);
    });
    if (items.size() != before)
        qCWarning(lcSessions) << "left out" << (before - items.size()) << "entries with unsafe names from a server listing";
    return items;
}

// The session of a test's connection: every folder is empty, nothing else answers.
class EmptySession final : public OfflineSession
{
public:
    using OfflineSession::OfflineSession;
    Result<QList<FileItem>> list(const QString &) override
    {
        return QtFuture::makeReadyFuture(std::expected<QList<FileItem>, RemoteError>(QList<FileItem>()));
    }
};

} // namespace

RemoteSessionRegistry &RemoteSessionRegistry::shared()
{
    static RemoteSessionRegistry registry;
    return registry;
}

bool isPhoneLocation(const QUrl &url)
{
    return url.scheme() == QLatin1String("wrenfold-device");
}

std::shared_ptr<RemoteSession> RemoteSessionRegistry::session(const QUrl &url) const
{
    const std::optional<QString> key = remoteServerKey(url);
    return key ? sessionForKey(*key) : nullptr;
}

std::shared_ptr<RemoteSession> RemoteSessionRegistry::sessionForKey(const QString &key) const
{
    return m_providers.value(key);
}

bool RemoteSessionRegistry::hasSession(const QUrl &url) const
{
    return session(url) != nullptr;
}

void RemoteSessionRegistry::closeLater(std::shared_ptr<RemoteSession> session)
{
    if (!session)
        return;
    // Never inline: whoever replaced or disconnected it does not wait on the old connection.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [session = std::move(session)] { session->close(); }, Qt::QueuedConnection);
}

void RemoteSessionRegistry::adopt(std::shared_ptr<RemoteSession> session, const QString &key, std::optional<Opened> opened)
{
    if (opened)
        m_opened.insert(key, std::move(*opened));
    std::shared_ptr<RemoteSession> previous = m_providers.take(key);
    m_providers.insert(key, session);
    if (previous && previous != session)
        closeLater(std::move(previous));
}

QCoro::Task<std::optional<RemoteSessionRegistry::Opened>> RemoteSessionRegistry::savedConnection(QString key)
{
    if (const auto found = m_opened.constFind(key); found != m_opened.cend())
        co_return *found;
    for (const RemoteConnection &saved : ServerStore::shared().connections()) {
        if (saved.sessionKey() != key)
            continue;
        QFuture<std::optional<QString>> reading = ServerPasswordStore::shared().password(saved.id());
        co_await QFuture<void>(reading);
        std::optional<QString> password;
        if (!reading.isCanceled() && reading.resultCount() > 0)
            password = reading.result();
        co_return Opened{saved, password};
    }
    co_return std::nullopt;
}

QCoro::Task<SessionResult> RemoteSessionRegistry::open(RemoteConnection connection, std::optional<QString> password)
{
    if (m_openSession)
        return m_openSession(std::move(connection), std::move(password));
    return openSession(std::move(connection), std::move(password));
}

QFuture<RemoteSessionRegistry::Reconnected> RemoteSessionRegistry::reconnect(const QUrl &url)
{
    const std::optional<QString> key = remoteServerKey(url);
    if (!key)
        return QtFuture::makeReadyFuture(Reconnected(std::unexpected(RemoteError::sessionExpired())));
    // Joined from its first moment, also while the record is being found: one sign-in a key.
    if (const auto running = m_reconnecting.constFind(*key); running != m_reconnecting.cend())
        return *running;
    auto promise = std::make_shared<QPromise<Reconnected>>();
    promise->start();
    QFuture<Reconnected> future = promise->future();
    m_reconnecting.insert(*key, future);
    reconnectInto(url, *key, promise);
    return future;
}

QCoro::Task<> RemoteSessionRegistry::reconnectInto(QUrl url, QString key, std::shared_ptr<QPromise<Reconnected>> promise)
{
    const auto finish = [&](Reconnected answer) {
        m_reconnecting.remove(key);
        promise->addResult(std::move(answer));
        promise->finish();
    };
    if (isPhoneLocation(url)) {
        finish(std::unexpected(RemoteError::sessionExpired()));
        co_return;
    }
    QCoro::Task<std::optional<Opened>> finding = savedConnection(key);
    const std::optional<Opened> found = co_await std::move(finding);
    if (!found) {
        finish(std::unexpected(RemoteError::sessionExpired()));
        co_return;
    }
    ServerActivityLog::shared().note(key, found->connection.displayName(),
                                     QCoreApplication::translate("RemoteSessionRegistry", "Session dropped, reconnecting…",
                                                                 "Server activity line"));
    // The lost connection is shut before its replacement signs in.
    if (std::shared_ptr<RemoteSession> old = m_providers.take(key)) {
        QFuture<void> closing = old->close();
        co_await closing;
    }
    QCoro::Task<SessionResult> opening = open(found->connection, found->password);
    const SessionResult opened = co_await std::move(opening);
    if (opened)
        adopt(opened->session, key);
    finish(opened);
}

QCoro::Task<RemoteSessionRegistry::Reconnected> RemoteSessionRegistry::reconnected(const QUrl &url)
{
    QFuture<Reconnected> reopening = reconnect(url);
    QCoro::Task<Reconnected> waiting = awaitedResult(reopening);
    co_return co_await std::move(waiting);
}

QFuture<RemoteSessionRegistry::Listing> RemoteSessionRegistry::list(const QUrl &url)
{
    if (m_listSource)
        return m_listSource(url);
    auto promise = std::make_shared<QPromise<Listing>>();
    promise->start();
    QFuture<Listing> future = promise->future();
    listInto(url, promise);
    return future;
}

QCoro::Task<> RemoteSessionRegistry::listInto(QUrl url, std::shared_ptr<QPromise<Listing>> promise)
{
    const QString path = pathOf(url);
    const auto finish = [&](Listing answer) {
        if (answer)
            answer = safeEntries(std::move(*answer), path, isPhoneLocation(url));
        promise->addResult(std::move(answer));
        promise->finish();
    };
    const auto listOn = [path](std::shared_ptr<RemoteSession> session) -> QCoro::Task<Listing> {
        QFuture<Listing> listing = session->list(path);
        QCoro::Task<Listing> waiting = awaitedResult(listing);
        co_return co_await std::move(waiting);
    };

    std::shared_ptr<RemoteSession> current = session(url);
    if (!current) {
        if (isPhoneLocation(url)) {
            finish(std::unexpected(RemoteError::device(DeviceError::disconnected())));
            co_return;
        }
        QCoro::Task<Reconnected> reopening = reconnected(url);
        const Reconnected fresh = co_await std::move(reopening);
        if (!fresh) {
            finish(std::unexpected(fresh.error()));
            co_return;
        }
        QCoro::Task<Listing> listing = listOn(fresh->session);
        finish(co_await std::move(listing));
        co_return;
    }
    QCoro::Task<Listing> first = listOn(current);
    Listing answer = co_await std::move(first);
    if (answer || answer.error().kind() == RemoteError::Kind::cancelled || !isDroppedConnection(answer.error())
        || isPhoneLocation(url)) {
        finish(std::move(answer));
        co_return;
    }
    const QString key = remoteServerKey(url).value_or(QString());
    QCoro::Task<std::optional<Opened>> finding = savedConnection(key);
    const std::optional<Opened> found = co_await std::move(finding);
    ServerActivityLog::shared().note(key, found ? found->connection.displayName() : key,
                                     QCoreApplication::translate("RemoteSessionRegistry", "Listing failed: %1. Reconnecting…",
                                                                 "Server activity line; the placeholder is the failure")
                                         .arg(answer.error().description()));
    std::shared_ptr<RemoteSession> again = session(url);
    if (!again || again == current) {
        QCoro::Task<Reconnected> reopening = reconnected(url);
        const Reconnected fresh = co_await std::move(reopening);
        if (!fresh) {
            finish(std::unexpected(fresh.error()));
            co_return;
        }
        again = fresh->session;
    }
    QCoro::Task<Listing> second = listOn(again);
    finish(co_await std::move(second));
}

void RemoteSessionRegistry::disconnect(const QString &key)
{
    m_disconnected.append(key);
    m_opened.remove(key);
    closeLater(m_providers.take(key));
}

QFuture<std::expected<QUrl, RemoteError>> RemoteSessionRegistry::download(const QUrl &url)
{
    if (m_downloadScript)
        return m_downloadScript(url);
    using Answer = std::expected<QUrl, RemoteError>;
    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    QFuture<Answer> future = promise->future();
    const QString path = pathOf(url);
    [](RemoteSessionRegistry *registry, QUrl url, QString path, std::shared_ptr<QPromise<Answer>> promise) -> QCoro::Task<> {
        QCoro::Task<Answer> running = registry->withSession<QUrl>(url, [path](std::shared_ptr<RemoteSession> session) -> QCoro::Task<Answer> {
            QFuture<Answer> copying = session->download(path);
            QCoro::Task<Answer> waiting = awaitedResult(copying);
            co_return co_await std::move(waiting);
        });
        promise->addResult(co_await std::move(running));
        promise->finish();
    }(this, url, path, promise);
    return future;
}

QFuture<std::expected<void, RemoteError>> RemoteSessionRegistry::setPermissions(const QUrl &url, int mode)
{
    if (m_permissionsScript)
        return m_permissionsScript(url, mode);
    using Answer = std::expected<void, RemoteError>;
    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    QFuture<Answer> future = promise->future();
    const QString path = pathOf(url);
    [](RemoteSessionRegistry *registry, QUrl url, QString path, int mode, std::shared_ptr<QPromise<Answer>> promise) -> QCoro::Task<> {
        QCoro::Task<Answer> running =
            registry->withSession<void>(url, [path, mode](std::shared_ptr<RemoteSession> session) -> QCoro::Task<Answer> {
                QFuture<Answer> setting = session->setPermissions(mode & 07777, path);
                QCoro::Task<Answer> waiting = awaitedResult(setting);
                co_return co_await std::move(waiting);
            });
        promise->addResult(co_await std::move(running));
        promise->finish();
    }(this, url, path, mode, promise);
    return future;
}

void RemoteSessionRegistry::openSessionForTesting(const RemoteConnection &connection)
{
    adopt(std::make_shared<EmptySession>(connection), connection.sessionKey(), Opened{connection, std::nullopt});
}

void RemoteSessionRegistry::openSessionForTesting(const QString &key)
{
    adopt(std::make_shared<EmptySession>(RemoteConnection{}), key);
}

void RemoteSessionRegistry::closeSessionsForTesting()
{
    m_providers.clear();
    m_opened.clear();
}

bool RemoteSessionRegistry::closeSessionsAtQuit(std::chrono::milliseconds cap)
{
    const QList<std::shared_ptr<RemoteSession>> sessions = m_providers.values();
    m_providers.clear();
    m_opened.clear();
    // Each close finishes on its session's worker, never on this thread, so a semaphore can
    // wait for them all without the event loop.
    auto closed = std::make_shared<QSemaphore>();
    for (const std::shared_ptr<RemoteSession> &session : sessions) {
        QFuture<void> closing = session->close();
        closing.then([closed] { closed->release(); }).onCanceled([closed] { closed->release(); });
    }
    return closed->tryAcquire(int(sessions.size()), int(cap.count()));
}

QCoro::Task<RemoteSessionRegistry::ShownLocation> RemoteSessionRegistry::connect(RemoteConnection connection, QString password,
                                                                                 std::function<void(const QUrl &)> show)
{
    // The registry lives for the process, so nothing of it needs re-checking after a wait; the
    // pane is `show`'s to check.
    if (m_connectScript) {
        QFuture<Connected> attempt = m_connectScript(connection, password);
        co_await QFuture<void>(attempt);
        if (attempt.isCanceled() || attempt.resultCount() == 0)
            co_return std::unexpected(RemoteError::cancelled());
        const Connected answer = attempt.result();
        if (!answer)
            co_return std::unexpected(answer.error());
        adopt(std::make_shared<EmptySession>(connection), connection.sessionKey(), Opened{connection, password});
        if (show)
            show(connection.url());
        co_return connection.url();
    }

    const std::optional<QString> secret = password.isEmpty() ? std::nullopt : std::optional(password);
    if (!isInAppScheme(connection.scheme)) {
        const std::optional<QString> text = connection.mountURLString();
        const QUrl url = text ? QUrl(*text, QUrl::StrictMode) : QUrl();
        if (!url.isValid() || url.isRelative())
            co_return std::unexpected(RemoteError::invalidURL());
        if (!m_shareConnect)
            co_return std::unexpected(RemoteError::notImplementedYet(connection.scheme));
        QCoro::Task<ShownLocation> connecting = m_shareConnect(connection, url, secret);
        const ShownLocation shown = co_await std::move(connecting);
        if (!shown)
            co_return std::unexpected(shown.error());
        if (show)
            show(*shown);
        co_return *shown;
    }

    QCoro::Task<SessionResult> opening = open(connection, secret);
    const SessionResult opened = co_await std::move(opening);
    if (!opened)
        co_return std::unexpected(opened.error());
    const std::shared_ptr<RemoteSession> session = opened->session;
    adopt(session, connection.sessionKey(), Opened{connection, secret});
    QUrl location = connection.url();
    if (connection.path.isEmpty() || connection.path == QLatin1String("/")) {
        QFuture<std::optional<QString>> asking = session->homePath();
        co_await QFuture<void>(asking);
        const std::optional<QString> home = !asking.isCanceled() && asking.resultCount() > 0 ? asking.result() : std::nullopt;
        if (home && !home->isEmpty()) {
            RemoteConnection atHome = connection;
            atHome.path = *home;
            location = atHome.url();
        }
    }
    if (show)
        show(location);
    co_return location;
}

bool isDroppedConnection(const RemoteError &error)
{
    using Kind = RemoteError::Kind;
    switch (error.kind()) {
    case Kind::cancelled: return false;
    // An SSH library reports a dead connection with these two statuses itself.
    case Kind::sftpStatus: return error.number() == 6 || error.number() == 7;
    case Kind::alreadyExists:
    case Kind::localFile:
    case Kind::unsafeName:
    case Kind::tooDeep:
    case Kind::changedDuringCopy:
    case Kind::cutShort: return false;
    case Kind::ftp: return error.number() == 421 || error.number() == 530 || error.number() == -1;
    case Kind::notConnected:
    case Kind::sessionExpired: return true;
    case Kind::mountFailed:
    case Kind::mountServiceMissing:
    case Kind::notImplementedYet:
    case Kind::keyFileMissing:
    case Kind::untrustedHostKey:
    case Kind::untrustedCertificate:
    case Kind::invalidURL:
    case Kind::agentUnavailable:
    case Kind::keyUnreadable:
    case Kind::authenticationRejected:
    case Kind::unsupportedEncryption: return false;
    case Kind::network:
    case Kind::device:
    case Kind::deviceFramework:
    case Kind::other: return true;
    }
    return true;
}

} // namespace wf
