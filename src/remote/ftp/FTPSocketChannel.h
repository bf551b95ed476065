#pragma once

#include "remote/ftp/FTPCertificates.h"
#include "remote/ftp/FTPChannel.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QSsl>

#include <atomic>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

class QSslSocket;
class QTimer;

namespace wf {

/// Where a channel connects. `host` is the server's name as the person gave it, without IPv6
/// brackets: resolved when `address` is null (any address family, each address tried in turn),
/// and always the name told to TLS (SNI; left out for IP literals). `address`, when set, is
/// connected to instead: a data connection reaches the very address its control connection did.
struct FTPTarget {
    QString host;
    quint16 port = 0;
    QHostAddress address;
};

struct FTPChannelOptions {
    /// Covers everything open() does (and SharedSessionTLSChannel::startTLS()); tests shorten it.
    std::chrono::milliseconds openDeadline = FTPChannel::openDeadline;
    /// The TLS versions offered.
    QSsl::SslProtocol protocol = QSsl::SecureProtocols;
    /// A data connection reads into a 1 MiB buffer at most, so a fast server waits (TCP pushes
    /// back) while the disk or the speed limit holds the reader back.
    bool isData = false;
};

/// The socket work both channel kinds share: one QSslSocket, plain until TLS starts. Every wait
/// is a coroutine resumed by the socket's signals (readyRead, bytesWritten, errorOccurred,
/// disconnected, encrypted), the deadline or cancel(), whichever comes first; nothing blocks.
/// Made, used and destroyed on one thread; destroy it only when none of its steps is pending
/// (cancel() ends them at once).
class FTPSocketChannel : public FTPChannel
{
public:
    ~FTPSocketChannel() override;
    FTPSocketChannel(const FTPSocketChannel &) = delete;
    FTPSocketChannel &operator=(const FTPSocketChannel &) = delete;

    QCoro::Task<Result<void>> send(QByteArray bytes) override;
    QCoro::Task<Result<void>> sendFinal(QByteArray bytes) override;
    QCoro::Task<Result<Chunk>> receiveChunk() override;
    void cancel() override;
    bool isCancelled() const override;

    const FTPTarget &target() const { return m_target; }
    /// The address the connection reached, IPv4 or IPv6; null before it did.
    QHostAddress peerAddress() const { return m_peerAddress; }
    bool isEncrypted() const;

protected:
    /// `sharedSessionTLS`: TLS failures carry Failure::sharedSessionTLS.
    FTPSocketChannel(FTPTarget target, CertificateCheck trusts, FTPChannelOptions options, bool sharedSessionTLS);

    QSslSocket *socket() const { return m_socket.get(); }
    const CertificateCheck &trusts() const { return m_trusts; }

    /// The steps open() is made of.
    void startDeadline();
    void stopDeadline();
    QCoro::Task<Result<void>> connectTCP();
    /// The plaintext greeting, "AUTH TLS" and its 234; then the socket is ready for handshake().
    QCoro::Task<Result<void>> authTLSExchange();
    /// TLS on the connected socket, offering `session` when not empty, then the certificate
    /// decision: nothing is read or written before the leaf is trusted (sends and receives
    /// answer ENOTCONN meanwhile; the caller marks the channel open again).
    QCoro::Task<Result<void>> handshake(const QByteArray &session = {});
    void markOpen() { m_open = true; }
    bool isOpen() const { return m_open; }
    /// Ends the socket at once and answers `failure` (a step that failed ends the channel).
    Failure fail(Failure failure);

private:
    struct NextEvent {
        FTPSocketChannel *channel;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { channel->m_waiters.push_back(waiter); }
        void await_resume() const noexcept { }
    };
    /// Suspends until the socket, the deadline or cancel() has news; callers check again after.
    NextEvent nextEvent() { return NextEvent{this}; }
    void wake();

    /// Writes `bytes` and waits until at most `backlog` bytes are left for the kernel to take.
    QCoro::Task<Result<void>> writeAll(const QByteArray &bytes, qint64 backlog = 0);
    QCoro::Task<Result<int>> readReplyCode(QByteArray &pending);
    /// A failure after open: a TLS-layer error as tlsIO, any other as its errno.
    Failure ioFailure(int socketError) const;
    Failure tls(Failure failure) const;
    bool peerHasEnded() const;

    FTPTarget m_target;
    CertificateCheck m_trusts;
    FTPChannelOptions m_options;
    bool m_sharedSessionTLS = false;

    QObject m_context; // on the channel's thread: receives the socket's signals and cancel()'s call
    std::unique_ptr<QSslSocket> m_socket;
    std::unique_ptr<QTimer> m_deadline;
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
    std::vector<std::coroutine_handle<>> m_waiters;
    bool m_resumePosted = false;

    std::atomic_bool m_cancelled{false};
    bool m_open = false;
    bool m_timedOut = false;
    bool m_peerEnded = false;
    std::optional<int> m_error; // QAbstractSocket::SocketError, the first one that was no end of stream
    QHostAddress m_peerAddress;
    int m_lingering = -1; // after a TLS sendFinal(): the connection, held until the server closes
};

} // namespace wf
