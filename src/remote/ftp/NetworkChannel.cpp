/*
 * Opens a connection by running the base class's steps in order under one deadline, each as the
 * security mode asks; the first step that fails ends open() with its failure.
 */
#include "remote/ftp/NetworkChannel.h"

namespace wf {

NetworkChannel::NetworkChannel(FTPTarget target, Security security, CertificateCheck trusts, FTPChannelOptions options)
    : FTPSocketChannel(std::move(target), std::move(trusts), options, false)
    , m_security(security)
{
}

QCoro::Task<FTPChannel::Result<void>> NetworkChannel::open()
{
    startDeadline();
    if (Result<void> connected = co_await connectTCP(); !connected)
        co_return connected;
    if (m_security == Security::explicitTLS) {
        if (Result<void> upgraded = co_await authTLSExchange(); !upgraded)
            co_return upgraded;
    }
    // Explicit TLS has passed the block above too; implicit TLS enters only this one.
    if (m_security != Security::plain) {
        if (Result<void> secured = co_await handshake(); !secured)
            co_return secured;
    }
    stopDeadline();
    markOpen();
    co_return {};
}

} // namespace wf
