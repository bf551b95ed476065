#include "remote/ProviderStandIn.h"

namespace wf {
namespace {

template <typename T>
RemoteSession::Result<T> notConnected()
{
    return QtFuture::makeReadyFuture(std::expected<T, RemoteError>(std::unexpected(RemoteError::notConnected())));
}

} // namespace

QCoro::Task<std::expected<void, RemoteError>> ProviderStandIn::connect(QString)
{
    co_return std::unexpected(RemoteError::notImplementedYet(m_connection.scheme));
}

RemoteSession::Result<QList<FileItem>> ProviderStandIn::list(const QString &)
{
    return notConnected<QList<FileItem>>();
}

RemoteSession::Result<std::optional<qint64>> ProviderStandIn::size(const QString &)
{
    return notConnected<std::optional<qint64>>();
}

QFuture<std::optional<QDateTime>> ProviderStandIn::modificationDate(const QString &)
{
    return QtFuture::makeReadyFuture(std::optional<QDateTime>());
}

QFuture<void> ProviderStandIn::setModificationDate(const QDateTime &, const QString &)
{
    return QtFuture::makeReadyFuture();
}

QFuture<bool> ProviderStandIn::isFolder(const QString &)
{
    return QtFuture::makeReadyFuture(false);
}

RemoteSession::Result<QUrl> ProviderStandIn::download(const QString &, const TransferOptions &)
{
    return notConnected<QUrl>();
}

RemoteSession::Result<void> ProviderStandIn::upload(const QUrl &, const QString &, const TransferOptions &)
{
    return notConnected<void>();
}

RemoteSession::Result<void> ProviderStandIn::download(const QString &, const QUrl &, qint64, const TransferOptions &)
{
    return notConnected<void>();
}

RemoteSession::Result<void> ProviderStandIn::upload(const QUrl &, const QString &, qint64, const TransferOptions &)
{
    return notConnected<void>();
}

RemoteSession::Result<void> ProviderStandIn::setPermissions(int, const QString &)
{
    return notConnected<void>();
}

RemoteSession::Result<void> ProviderStandIn::makeFolder(const QString &)
{
    return notConnected<void>();
}

RemoteSession::Result<void> ProviderStandIn::rename(const QString &, const QString &)
{
    return notConnected<void>();
}

RemoteSession::Result<void> ProviderStandIn::remove(const QString &, bool)
{
    return notConnected<void>();
}

QFuture<void> ProviderStandIn::close()
{
    return QtFuture::makeReadyFuture();
}

QFuture<std::optional<int>> ProviderStandIn::permissions(const QString &)
{
    return QtFuture::makeReadyFuture(std::optional<int>());
}

RemoteSession::Result<void> ProviderStandIn::replace(const QString &, const QString &)
{
    return notConnected<void>();
}

} // namespace wf
