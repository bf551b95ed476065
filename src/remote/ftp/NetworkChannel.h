#pragma once

#include "remote/ftp/FTPSocketChannel.h"

namespace wf {

/// A control or data connection with a TLS session of its own (or none): plain FTP, implicit
/// FTPS (TLS from the first byte) and explicit FTPS, where open() itself reads the greeting,
/// sends "AUTH TLS", takes the 234 and starts TLS on the same connection, so that its caller
/// begins at USER. Every TLS channel takes the server's certificate only through `trusts`.
/// Lives on the thread that made it (see FTPChannel).
class NetworkChannel final : public FTPSocketChannel
{
public:
    enum class Security {
        plain,
        implicitTLS,
        explicitTLS,
    };

    NetworkChannel(FTPTarget target, Security security, CertificateCheck trusts, FTPChannelOptions options = {});

    QCoro::Task<Result<void>> open() override;

    Security security() const { return m_security; }
    /// The address the connection reached: data connections go there, and its family picks EPSV.
    QHostAddress remoteHost() const { return peerAddress(); }

private:
    Security m_security;
};

} // namespace wf
