#include "remote/RemoteSession.h"

#include "model/locations/RemoteScheme.h"
#include "remote/FTPProvider.h"
#include "remote/SFTPProvider.h"

#include <QCoro/QCoroFuture>

namespace wf {

RemoteSession::~RemoteSession() = default;

QFuture<std::optional<QString>> RemoteSession::homePath()
{
    return QtFuture::makeReadyFuture(std::optional<QString>());
}

RemoteSession::Result<QUrl> RemoteSession::download(const QString &path)
{
    return download(path, TransferOptions{});
}

RemoteSession::Result<void> RemoteSession::upload(const QUrl &localFile, const QString &path)
{
    return upload(localFile, path, TransferOptions{});
}

QCoro::Task<SessionResult> openSession(RemoteConnection connection, std::optional<QString> password)
{
    switch (connection.scheme) {
    case RemoteScheme::smb:
    case RemoteScheme::webdav:
    case RemoteScheme::davs:
        break;
    case RemoteScheme::ftp:
    case RemoteScheme::ftps: {
        std::shared_ptr<FTPProvider> ftp = FTPProvider::make(connection, false);
        QCoro::Task<std::expected<void, RemoteError>> signingIn = ftp->connect(password.value_or(QString()));
        const std::expected<void, RemoteError> signedIn = co_await std::move(signingIn);
        if (!signedIn)
            co_return std::unexpected(signedIn.error());
        co_return SessionBox{std::move(ftp)};
    }
    case RemoteScheme::sftp: {
        auto sftp = std::make_shared<SFTPProvider>(connection);
        QCoro::Task<std::expected<void, RemoteError>> connecting = sftp->connect(password.value_or(QString()));
        const std::expected<void, RemoteError> connected = co_await std::move(connecting);
        if (!connected)
            co_return std::unexpected(connected.error());
        co_return SessionBox{std::move(sftp)};
    }
    }
    co_return std::unexpected(RemoteError::invalidURL());
}

} // namespace wf
