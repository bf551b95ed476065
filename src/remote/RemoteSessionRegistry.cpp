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
    //: A lost server session could not be opened again
    return QtFuture::makeReadyFuture(
        Reconnected(std::unexpected(Failure{QCoreApplication::translate("RemoteSessionRegistry", "Not connected")})));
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

namespace {
RemoteSessionRegistry::Failure notConnected()
{
    //: A server or device item asked for while its session is closed
    return {QCoreApplication::translate("RemoteSessionRegistry", "Not connected.")};
}
} // namespace

QFuture<std::expected<QUrl, RemoteSessionRegistry::Failure>> RemoteSessionRegistry::download(const QUrl &url)
{
    if (m_downloadScript)
        return m_downloadScript(url);
    return QtFuture::makeReadyFuture(std::expected<QUrl, Failure>(std::unexpected(notConnected())));
}

QFuture<std::expected<void, RemoteSessionRegistry::Failure>> RemoteSessionRegistry::setPermissions(const QUrl &url, int mode)
{
    if (m_permissionsScript)
        return m_permissionsScript(url, mode);
    return QtFuture::makeReadyFuture(std::expected<void, Failure>(std::unexpected(notConnected())));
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
        //: Connecting to a typed server address fails: the app cannot open server sessions yet
        co_return std::unexpected(Failure{QCoreApplication::translate("RemoteSessionRegistry",
                                                                      "Connecting to servers is not available yet.")});
    }
    QFuture<Connected> attempt = m_connectScript(connection, password);
    co_await QFuture<void>(attempt);
    // The registry lives for the process, so nothing needs re-checking after the wait.
    if (attempt.isCanceled() || attempt.resultCount() == 0) {
        //: Connecting to a typed server address ended without an answer
        co_return std::unexpected(Failure{QCoreApplication::translate("RemoteSessionRegistry",
                                                                      "The connection was cancelled.")});
    }
    const Connected answer = attempt.result();
    if (!answer)
        co_return answer;
    m_sessions.insert(connection.sessionKey(), Session{connection});
    if (show)
        show(connection.url());
    co_return answer;
}

} // namespace wf
