#include "remote/ftp/FTPSocketChannel.h"

#include "platform/Log.h"
#include "remote/ftp/FTPStartTLSFramer.h"

#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslSocket>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace wf {

WF_DEFINE_LOG(lcFtpChannel, "ftp")

namespace {

constexpr qint64 dataReadBuffer = 1024 * 1024;
// How far a data connection's send may run ahead of the kernel: the next chunk is read from
// the disk while this much still waits, so the socket never goes idle between chunks. A server
// that stops taking bytes still holds the send up once the backlog is full.
constexpr qint64 dataSendBacklog = 512 * 1024;

bool isTLSLayerError(int socketError)
{
    switch (QAbstractSocket::SocketError(socketError)) {
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return true;
    default:
        return false;
    }
}

} // namespace

FTPSocketChannel::FTPSocketChannel(FTPTarget target, CertificateCheck trusts, FTPChannelOptions options,
                                   bool sharedSessionTLS)
    : m_target(std::move(target))
    , m_trusts(std::move(trusts))
    , m_options(options)
    , m_sharedSessionTLS(sharedSessionTLS)
    , m_socket(std::make_unique<QSslSocket>())
    , m_deadline(std::make_unique<QTimer>())
{
    QSslSocket *socket = m_socket.get();
    if (m_options.isData)
        socket->setReadBufferSize(dataReadBuffer);

    QObject::connect(socket, &QAbstractSocket::errorOccurred, &m_context, [this](QAbstractSocket::SocketError error) {
        // A peer's end of stream comes as this error: a FIN, or on TLS the close_notify while TCP
        // stays open (vsftpd keeps it open until the client closes). Neither is a failure.
        if (error == QAbstractSocket::RemoteHostClosedError)
            m_peerEnded = true;
        else if (!m_error)
            m_error = int(error);
        wake();
    });
    QObject::connect(socket, &QAbstractSocket::disconnected, &m_context, [this] {
        m_peerEnded = true;
        wake();
    });
    QObject::connect(socket, &QIODevice::readyRead, &m_context, [this] { wake(); });
    QObject::connect(socket, &QIODevice::bytesWritten, &m_context, [this] { wake(); });
    QObject::connect(socket, &QSslSocket::encryptedBytesWritten, &m_context, [this] { wake(); });
    QObject::connect(socket, &QAbstractSocket::connected, &m_context, [this] { wake(); });
    QObject::connect(socket, &QSslSocket::encrypted, &m_context, [this] { wake(); });

    m_deadline->setSingleShot(true);
    m_deadline->setTimerType(Qt::PreciseTimer); // a deadline never comes early
    QObject::connect(m_deadline.get(), &QTimer::timeout, &m_context, [this] {
        m_timedOut = true;
        wake();
    });
}

FTPSocketChannel::~FTPSocketChannel()
{
    m_life.reset(); // a resume already posted finds nothing to resume
    QObject::disconnect(m_socket.get(), nullptr, &m_context, nullptr);
    m_socket->abort();
    if (m_lingering >= 0)
        ::close(m_lingering);
}

bool FTPSocketChannel::isEncrypted() const
{
    return m_socket->isEncrypted();
}

void FTPSocketChannel::wake()
{
    if (m_waiters.empty() || m_resumePosted)
        return;
    m_resumePosted = true;
    // Resumed on a later turn, never inside the socket's own signal: a resumed step may abort the
    // socket, and its caller may delete the channel.
    QTimer::singleShot(0, [this, life = std::weak_ptr<int>(m_life)] {
        if (life.expired())
            return;
        m_resumePosted = false;
        const std::vector<std::coroutine_handle<>> waiters = std::exchange(m_waiters, {});
        for (std::coroutine_handle<> waiter : waiters) {
            if (life.expired())
                return;
            waiter.resume();
        }
    });
}

void FTPSocketChannel::cancel()
{
    if (m_cancelled.exchange(true))
        return;
    // The socket belongs to the channel's thread, which may not be this one.
    QMetaObject::invokeMethod(&m_context, [this] {
        m_socket->abort();
        wake();
    }, Qt::QueuedConnection);
}

bool FTPSocketChannel::isCancelled() const
{
    return m_cancelled.load();
}

FTPChannel::Failure FTPSocketChannel::fail(Failure failure)
{
    m_deadline->stop();
    m_socket->abort();
    if (failure.kind != Failure::Kind::cancelled)
        qCDebug(lcFtpChannel) << "channel to" << m_target.host << m_target.port << "failed:" << int(failure.kind)
                              << failure.code;
    return failure;
}

FTPChannel::Failure FTPSocketChannel::tls(Failure failure) const
{
    failure.sharedSessionTLS = m_sharedSessionTLS;
    return failure;
}

FTPChannel::Failure FTPSocketChannel::ioFailure(int socketError) const
{
    if (m_socket->isEncrypted() && isTLSLayerError(socketError))
        return tls(Failure::tlsIO(QAbstractSocket::SocketError(socketError)));
    return Failure::posix(errnoForSocketError(QAbstractSocket::SocketError(socketError)));
}

bool FTPSocketChannel::peerHasEnded() const
{
    return m_peerEnded || m_socket->state() == QAbstractSocket::UnconnectedState;
}

void FTPSocketChannel::startDeadline()
{
    m_timedOut = false;
    m_deadline->start(m_options.openDeadline);
}

void FTPSocketChannel::stopDeadline()
{
    m_deadline->stop();
}

QCoro::Task<FTPChannel::Result<void>> FTPSocketChannel::connectTCP()
{
    qCDebug(lcFtpChannel) << "connecting to" << m_target.host << m_target.port;
    if (m_target.address.isNull())
        m_socket->connectToHost(m_target.host, m_target.port);
    else
        m_socket->connectToHost(m_target.address, m_target.port);
    for (;;) {
        if (m_cancelled)
            co_return std::unexpected(fail(Failure::cancelled()));
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            break;
        if (m_timedOut)
            co_return std::unexpected(fail(Failure::posix(ETIMEDOUT)));
        if (m_error)
            co_return std::unexpected(fail(Failure::posix(errnoForSocketError(QAbstractSocket::SocketError(*m_error)))));
        if (m_peerEnded)
            co_return std::unexpected(fail(Failure::posix(ECONNRESET)));
        co_await nextEvent();
    }
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_peerAddress = m_socket->peerAddress();
    co_return {};
}

QCoro::Task<FTPChannel::Result<int>> FTPSocketChannel::readReplyCode(QByteArray &pending)
{
    for (;;) {
        if (m_cancelled)
            co_return std::unexpected(fail(Failure::cancelled()));
        if (const std::optional<int> code = FTPStartTLSFramer::nextReplyCode(pending))
            co_return *code;
        // A reply line longer than any server writes: a hostile stream, not a reply.
        if (pending.size() > maxChunk)
            co_return std::unexpected(fail(Failure::posix(EMSGSIZE)));
        if (m_socket->bytesAvailable() > 0) {
            pending += m_socket->read(maxChunk);
            continue;
        }
        if (m_timedOut)
            co_return std::unexpected(fail(Failure::posix(ETIMEDOUT)));
        if (m_error)
            co_return std::unexpected(fail(Failure::posix(errnoForSocketError(QAbstractSocket::SocketError(*m_error)))));
        if (peerHasEnded())
            co_return std::unexpected(fail(Failure::posix(ECONNRESET)));
        co_await nextEvent();
    }
}

QCoro::Task<FTPChannel::Result<void>> FTPSocketChannel::authTLSExchange()
{
    QByteArray pending;
    Result<int> greeting = co_await readReplyCode(pending);
    if (!greeting)
        co_return std::unexpected(greeting.error());
    if (*greeting != 220)
        co_return std::unexpected(fail(Failure::authTLSRefused()));
    if (Result<void> sent = co_await writeAll(QByteArrayLiteral("AUTH TLS\r\n")); !sent)
        co_return std::unexpected(fail(sent.error()));
    Result<int> reply = co_await readReplyCode(pending);
    if (!reply)
        co_return std::unexpected(reply.error());
    if (*reply != 234)
        co_return std::unexpected(fail(Failure::authTLSRefused()));
    // Bytes that came after the 234 were sent in the clear: were they kept, they would be read
    // as if they had come under TLS.
    if (!pending.isEmpty() || m_socket->bytesAvailable() > 0)
        co_return std::unexpected(fail(Failure::tlsProtocol()));
    co_return {};
}

QCoro::Task<FTPChannel::Result<void>> FTPSocketChannel::handshake(const QByteArray &session)
{
    m_open = false;
    if (!QSslSocket::supportsSsl() || m_socket->state() != QAbstractSocket::ConnectedState || m_socket->isEncrypted())
        co_return std::unexpected(fail(Failure::tlsProtocol()));
    QSslConfiguration configuration = m_socket->sslConfiguration();
    // Qt completes the handshake whatever the chain says and raises no error of its own; the
    // certificate decision below is the only one, and nothing passes before it.
    configuration.setPeerVerifyMode(QSslSocket::QueryPeer);
    configuration.setProtocol(m_options.protocol);
    if (m_sharedSessionTLS) {
        configuration.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
        if (!session.isEmpty())
            configuration.setSessionTicket(session);
    }
    m_socket->setSslConfiguration(configuration);
    m_socket->setPeerVerifyName(m_target.host); // SNI for a host name; Qt sends none for an IP literal
    m_error.reset();
    m_socket->startClientEncryption();
    if (m_socket->mode() != QSslSocket::SslClientMode)
        co_return std::unexpected(fail(Failure::tlsProtocol()));
    for (;;) {
        if (m_cancelled)
            co_return std::unexpected(fail(Failure::cancelled()));
        if (m_socket->isEncrypted())
            break;
        if (m_timedOut)
            co_return std::unexpected(fail(Failure::posix(ETIMEDOUT)));
        if (m_error)
            co_return std::unexpected(fail(tls(Failure::tlsHandshake(QAbstractSocket::SocketError(*m_error)))));
        if (peerHasEnded())
            co_return std::unexpected(fail(tls(Failure::tlsHandshake(QAbstractSocket::RemoteHostClosedError))));
        co_await nextEvent();
    }
    if (!m_trusts || !m_trusts(m_socket->peerCertificate()))
        co_return std::unexpected(fail(tls(Failure::untrustedCertificate())));
    qCDebug(lcFtpChannel) << "TLS with" << m_target.host << m_target.port << "protocol" << int(m_socket->sessionProtocol());
    co_return {};
}

QCoro::Task<FTPChannel::Result<void>> FTPSocketChannel::writeAll(const QByteArray &bytes, qint64 backlog)
{
    if (!bytes.isEmpty() && m_socket->write(bytes) != bytes.size())
        co_return std::unexpected(ioFailure(m_error.value_or(int(m_socket->error()))));
    // Straight to the kernel as far as it takes them, rather than one block a turn of the loop.
    m_socket->flush();
    for (;;) {
        if (m_cancelled)
            co_return std::unexpected(Failure::cancelled());
        if (m_error)
            co_return std::unexpected(ioFailure(*m_error));
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            co_return std::unexpected(Failure::posix(ECONNRESET));
        if (m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() <= backlog)
            co_return {};
        co_await nextEvent();
    }
}

QCoro::Task<FTPChannel::Result<void>> FTPSocketChannel::send(QByteArray bytes)
{
    if (m_cancelled)
        co_return std::unexpected(Failure::cancelled());
    if (!m_open)
        co_return std::unexpected(Failure::posix(ENOTCONN));
    co_return co_await writeAll(bytes, m_options.isData ? dataSendBacklog : 0);
}

QCoro::Task<FTPChannel::Result<void>> FTPSocketChannel::sendFinal(QByteArray bytes)
{
    if (m_cancelled)
        co_return std::unexpected(Failure::cancelled());
    if (!m_open)
        co_return std::unexpected(Failure::posix(ENOTCONN));
    // Everything, the backlog included, is with the kernel before the end goes out.
    Result<void> sent = co_await writeAll(bytes, 0);
    if (!sent)
        co_return sent;
    if (!m_socket->isEncrypted()) {
        if (::shutdown(int(m_socket->socketDescriptor()), SHUT_WR) != 0)
            co_return std::unexpected(Failure::posix(errno == ENOTCONN ? ECONNRESET : EIO));
        co_return {};
    }
    // The close_notify, then the FIN: a server that insists on a clean TLS end (vsftpd's
    // strict_ssl_read_eof) takes the upload only so. Qt closes its descriptor right after the
    // close_notify; were that the last one, a record the server sends meanwhile (a TLS 1.3
    // session ticket) would meet a closed socket, whose reset can drop the upload's last bytes
    // on the server's side. So a second descriptor keeps the connection: it ends the sending
    // direction and reads on until the server has closed too, at most for the open deadline.
    m_lingering = ::fcntl(int(m_socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    m_socket->disconnectFromHost();
    for (;;) {
        if (m_cancelled)
            co_return std::unexpected(Failure::cancelled());
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            break;
        if (m_error)
            co_return std::unexpected(ioFailure(*m_error));
        co_await nextEvent();
    }
    if (m_lingering < 0)
        co_return {};
    ::shutdown(m_lingering, SHUT_WR);
    QSocketNotifier readable(m_lingering, QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, &m_context, [this] { wake(); });
    startDeadline();
    for (;;) {
        char discarded[4096];
        const ssize_t got = ::recv(m_lingering, discarded, sizeof discarded, MSG_DONTWAIT);
        if (got > 0)
            continue;
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) || m_cancelled || m_timedOut)
            break;
        co_await nextEvent();
    }
    stopDeadline();
    readable.setEnabled(false);
    ::close(std::exchange(m_lingering, -1));
    if (m_cancelled)
        co_return std::unexpected(Failure::cancelled());
    co_return {};
}

QCoro::Task<FTPChannel::Result<FTPChannel::Chunk>> FTPSocketChannel::receiveChunk()
{
    if (!m_open && !m_cancelled)
        co_return std::unexpected(Failure::posix(ENOTCONN));
    for (;;) {
        if (m_cancelled)
            co_return std::unexpected(Failure::cancelled());
        if (m_socket->bytesAvailable() > 0)
            co_return Chunk{m_socket->read(maxChunk), false};
        if (m_error)
            co_return std::unexpected(ioFailure(*m_error));
        if (peerHasEnded())
            co_return Chunk{{}, true};
        co_await nextEvent();
    }
}

} // namespace wf
