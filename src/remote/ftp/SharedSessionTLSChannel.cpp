/*
 * Runs the TLS handshake either inside open() or later through startTLS(), offering the session
 * given to the constructor in both cases. What session() returns on one channel is meant to be
 * handed to the constructor of the next.
 */
#include "remote/ftp/SharedSessionTLSChannel.h"

#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslSocket>

#include <cerrno>

namespace wf {

SharedSessionTLSChannel::SharedSessionTLSChannel(FTPTarget target, bool startsWithTLS, CertificateCheck trusts,
                                                 QByteArray offeredSession, FTPChannelOptions options)
    : FTPSocketChannel(std::move(target), std::move(trusts), options, true)
    , m_startsWithTLS(startsWithTLS)
    , m_offeredSession(std::move(offeredSession))
{
}

QCoro::Task<FTPChannel::Result<void>> SharedSessionTLSChannel::open()
{
    startDeadline();
    if (Result<void> connected = co_await connectTCP(); !connected)
        co_return connected;
    if (m_startsWithTLS) {
        if (Result<void> secured = co_await handshake(m_offeredSession); !secured)
            co_return secured;
    }
    stopDeadline();
    markOpen();
    co_return {};
}

QCoro::Task<FTPChannel::Result<void>> SharedSessionTLSChannel::startTLS()
{
    if (isCancelled())
        co_return std::unexpected(Failure::cancelled());
    if (!isOpen())
        co_return std::unexpected(Failure::posix(ENOTCONN));
    // The deadline of open() was stopped when it succeeded, so the handshake starts another and
    // stops it on success and failure alike.
    startDeadline();
    Result<void> secured = co_await handshake(m_offeredSession);
    stopDeadline();
    // The handshake leaves the channel not open; without this, sends and receives would go on
    // answering ENOTCONN.
    if (secured)
        markOpen();
    co_return secured;
}

QByteArray SharedSessionTLSChannel::session() const
{
    return socket()->isEncrypted() ? socket()->sslConfiguration().sessionTicket() : QByteArray();
}

} // namespace wf
