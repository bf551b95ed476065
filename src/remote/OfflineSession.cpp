#include "remote/OfflineSession.h"

namespace wf {
namespace {

template <typename T>
RemoteSession::Result<T> notConnected()
{
    return QtFuture::makeReadyFuture(std::expected<T, RemoteError>(std::unexpected(RemoteError::notConnected())));
}

} // namespace

QCoro::Task<std::expected<void, RemoteError>> OfflineSession::connect(QString)
{
    co_return std::unexpected(RemoteError::notImplementedYet(m_connection.scheme));
}

RemoteSession::Result<QList<FileItem>> OfflineSession::list(const QString &)
{
    return notConnected<QList<FileItem>>();
}

RemoteSession::Result<std::optional<qint64>> OfflineSession::size(const QString &)
{
    return notConnected<std::optional<qint64>>();
}

QFuture<std::optional<QDateTime>> OfflineSession::modificationDate(const QString &)
{
    return QtFuture::makeReadyFuture(std::optional<QDateTime>());
}

QFuture<void> OfflineSession::setModificationDate(const QDateTime &, const QString &)
{
    return QtFuture::makeReadyFuture();
}

QFuture<bool> OfflineSession::isFolder(const QString &)
{
    return QtFuture::makeReadyFuture(false);
}

RemoteSession::Result<QUrl> OfflineSession::download(const QString &, const TransferOptions &)
{
    return notConnected<QUrl>();
}

RemoteSession::Result<void> OfflineSession::upload(const QUrl &, const QString &, const TransferOptions &)
{
    return notConnected<void>();
}

RemoteSession::Result<void> OfflineSession::download(const QString &, const QUrl &, qint64, const TransferOptions &)
{
    return notConnected<void>();
}

RemoteSession::Result<void> OfflineSession::upload(const QUrl &, const QString &, qint64, const TransferOptions &)
{
    return notConnected<void>();
}

RemoteSession::Result<void> OfflineSession::setPermissions(int, const QString &)
{
    return notConnected<void>();
}

RemoteSession::Result<void> OfflineSession::makeFolder(const QString &)
{
    return notConnected<void>();
}

RemoteSession::Result<void> OfflineSession::rename(const QString &, const QString &)
{
    return notConnected<void>();
}

RemoteSession::Result<void> OfflineSession::remove(const QString &, bool)
{
    return notConnected<void>();
}

QFuture<void> OfflineSession::close()
{
    return QtFuture::makeReadyFuture();
}

QFuture<std::optional<int>> OfflineSession::permissions(const QString &)
{
    return QtFuture::makeReadyFuture(std::optional<int>());
}

RemoteSession::Result<void> OfflineSession::replace(const QString &, const QString &)
{
    return notConnected<void>();
}

} // namespace wf
