#pragma once

#include "remote/RemoteSession.h"

namespace wf {

/// A session that reaches no server: signing in fails with notImplementedYet for the scheme,
/// and every other call with notConnected. The registry's sessions for tests build on it.
class OfflineSession : public RemoteSession
{
public:
    explicit OfflineSession(RemoteConnection connection) : m_connection(std::move(connection)) { }

    const RemoteConnection &connection() const { return m_connection; }
    /// Signs in with `password`.
    QCoro::Task<std::expected<void, RemoteError>> connect(QString password);

    Result<QList<FileItem>> list(const QString &path) override;
    Result<std::optional<qint64>> size(const QString &path) override;
    QFuture<std::optional<QDateTime>> modificationDate(const QString &path) override;
    QFuture<void> setModificationDate(const QDateTime &date, const QString &path) override;
    QFuture<bool> isFolder(const QString &path) override;
    using RemoteSession::download;
    using RemoteSession::upload;
    Result<QUrl> download(const QString &path, const TransferOptions &options) override;
    Result<void> upload(const QUrl &localFile, const QString &path, const TransferOptions &options) override;
    bool supportsResume() const override { return false; }
    Result<void> download(const QString &path, const QUrl &localFile, qint64 offset, const TransferOptions &options) override;
    Result<void> upload(const QUrl &localFile, const QString &path, qint64 offset, const TransferOptions &options) override;
    Result<void> setPermissions(int mode, const QString &path) override;
    Result<void> makeFolder(const QString &path) override;
    Result<void> rename(const QString &path, const QString &newPath) override;
    Result<void> remove(const QString &path, bool isFolder) override;
    QFuture<void> close() override;
    QFuture<std::optional<int>> permissions(const QString &path) override;
    bool canReplaceAtomically() const override { return false; }
    Result<void> replace(const QString &path, const QString &withPath) override;

private:
    RemoteConnection m_connection;
};

} // namespace wf
