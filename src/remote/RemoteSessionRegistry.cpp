#include "remote/RemoteSessionRegistry.h"

#include "model/locations/RemoteUrl.h"

#include <QtCore/QCoreApplication>

#include <QCoro/QCoroFuture>

namespace wf {

RemoteSessionRegistry &RemoteSessionRegistry::shared()
{
    static RemoteSessionRegistry registry;
    return registry;
}

QFuture<RemoteSessionRegistry::Listing> RemoteSessionRegistry::list(const QUrl &url)
{
    if (m_listSource)
        return m_listSource(url);
    return QtFuture::makeReadyFuture(Listing(QList<FileItem>()));
}

QFuture<RemoteSessionRegistry::Reconnected> RemoteSessionRegistry::reconnect(const QUrl &url)
{
    if (m_reconnectScript)
        return m_reconnectScript(url);
    return QtFuture::makeReadyFuture(Reconnected(std::unexpected(RemoteError::sessionExpired())));
}

std::optional<RemoteSessionRegistry::Session> RemoteSessionRegistry::session(const QString &key) const
{
    const auto found = m_sessions.constFind(key);
    if (found == m_sessions.constEnd())
        return std::nullopt;
    return *found;
}

bool RemoteSessionRegistry::hasSession(const QUrl &url) const
{
    const std::optional<QString> key = remoteServerKey(url);
    return key && m_sessions.contains(*key);
}

QFuture<std::expected<QUrl, RemoteError>> RemoteSessionRegistry::download(const QUrl &url)
{
    if (m_downloadScript)
        return m_downloadScript(url);
    return QtFuture::makeReadyFuture(std::expected<QUrl, RemoteError>(std::unexpected(RemoteError::notConnected())));
}

QFuture<std::expected<void, RemoteError>> RemoteSessionRegistry::setPermissions(const QUrl &url, int mode)
{
    if (m_permissionsScript)
        return m_permissionsScript(url, mode);
    return QtFuture::makeReadyFuture(std::expected<void, RemoteError>(std::unexpected(RemoteError::notConnected())));
}

void RemoteSessionRegistry::openSessionForTesting(const RemoteConnection &connection)
{
    m_sessions.insert(connection.sessionKey(), Session{connection});
}

void RemoteSessionRegistry::disconnect(const QString &key)
{
    m_sessions.remove(key);
    m_disconnected.append(key);
}

QCoro::Task<RemoteSessionRegistry::Connected> RemoteSessionRegistry::connect(RemoteConnection connection, QString password,
                                                                             std::function<void(const QUrl &)> show)
{
    if (!m_connectScript) {
        co_return std::unexpected(RemoteError::notImplementedYet(connection.scheme));
    }
    QFuture<Connected> attempt = m_connectScript(connection, password);
    co_await QFuture<void>(attempt);
    // The registry lives for the process, so nothing needs re-checking after the wait.
    if (attempt.isCanceled() || attempt.resultCount() == 0) {
        co_return std::unexpected(RemoteError::cancelled());
    }
    const Connected answer = attempt.result();
    if (!answer)
        co_return answer;
    m_sessions.insert(connection.sessionKey(), Session{connection});
    if (show)
        show(connection.url());
    co_return answer;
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
    case Kind::changedDuringCopy: return false;
    case Kind::ftp: return error.number() == 421 || error.number() == 530 || error.number() == -1;
    case Kind::notConnected:
    case Kind::sessionExpired: return true;
    case Kind::mountFailed:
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
