#pragma once

#include "platform/CancelToken.h"
#include "remote/RemoteSession.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace wf {

class SFTPLink;
struct SFTPTransferHooks;

/// A session with an SFTP server: one SSH connection (libssh) with its SFTP channels. It signs
/// in by password, key file or agent as the record says, and only to a server whose host key
/// the trust store holds. Each provider owns one thread that makes every libssh call for it;
/// the calls here queue their work there and finish their futures there. Destroying a
/// provider that is still connecting ends its connection at once.
class SFTPProvider final : public RemoteSession
{
public:
    explicit SFTPProvider(RemoteConnection connection);
    ~SFTPProvider() override;

    const RemoteConnection &connection() const { return m_connection; }

    /// Signs in: `password` is the account's password for password sign-in and the key's
    /// passphrase for key sign-in (empty when there is none). One retry with older encryption
    /// methods when the server knows none of the modern ones. The activity log gets a line as it
    /// begins, ends, and retries. A cancel of `cancel` ends it with `cancelled`. GUI thread.
    QCoro::Task<std::expected<void, RemoteError>> connect(QString password, platform::CancelToken cancel = {});

    /// The calls below run on the provider's thread. Transfers, and the sizes, dates, renames
    /// and removals of files, go over a pipe whose requests never wait for one another: up to
    /// 16 files are on their way at once, and a pane can list the server while files come
    /// down. Transfers start in the order asked. Without a channel, those that can fail answer
    /// notConnected and the others nothing.
    Result<QList<FileItem>> list(const QString &path) override;
    Result<std::optional<qint64>> size(const QString &path) override;
    QFuture<std::optional<QDateTime>> modificationDate(const QString &path) override;
    QFuture<void> setModificationDate(const QDateTime &date, const QString &path) override;
    QFuture<bool> isFolder(const QString &path) override;
    using RemoteSession::download;
    using RemoteSession::upload;
    Result<QUrl> download(const QString &path, const TransferOptions &options) override;
    Result<void> upload(const QUrl &localFile, const QString &path, const TransferOptions &options) override;
    bool supportsResume() const override { return true; }
    Result<void> download(const QString &path, const QUrl &localFile, qint64 offset, const TransferOptions &options) override;
    Result<void> upload(const QUrl &localFile, const QString &path, qint64 offset, const TransferOptions &options) override;
    Result<void> setPermissions(int mode, const QString &path) override;
    Result<void> makeFolder(const QString &path) override;
    Result<void> rename(const QString &path, const QString &newPath) override;
    Result<void> remove(const QString &path, bool isFolder) override;
    /// Stops the keep-alive and ends the channel and the connection; afterwards every call that
    /// needs the channel fails with notConnected.
    QFuture<void> close() override;
    /// The server's canonical form of "."; none without a channel or on an error.
    QFuture<std::optional<QString>> homePath() override;
    QFuture<std::optional<int>> permissions(const QString &path) override;
    bool canReplaceAtomically() const override { return false; }
    bool listsExactDates() const override { return true; }
    Result<void> replace(const QString &path, const QString &withPath) override;

    /// Whether the channel is open.
    bool isConnected() const { return m_connected.load(); }

    /// Tests shorten the connect time-out (30 s) and the keep-alive interval (45 s); zero
    /// restores either.
    static void setTimingsForTesting(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds keepAlive);
    /// Tests shorten the time a request may go unanswered (60 s) and the entries a listing may
    /// hold (500,000); zero restores either.
    static void setStallTimeForTesting(std::chrono::milliseconds stall, qsizetype listingBound = 0);

private:
    class Worker;
    /// `work` on the provider's thread with its link; `withoutLink` when there is none.
    template <typename T>
    QFuture<T> onLink(std::function<T(SFTPLink &)> work, T withoutLink);
    /// `work` on the provider's thread with its link, answering through its callback later (on
    /// the same thread); `withoutLink` when there is none. A transfer waits for a free place.
    template <typename T>
    QFuture<T> onLinkLater(std::function<void(SFTPLink &, std::function<void(T)>)> work, T withoutLink, bool isTransfer);
    SFTPTransferHooks hooks(const TransferOptions &options);

    RemoteConnection m_connection;
    std::atomic_bool m_connected{false};
    std::unique_ptr<Worker> m_worker;
};

} // namespace wf
