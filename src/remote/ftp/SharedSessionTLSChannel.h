#pragma once

#include "remote/ftp/FTPSocketChannel.h"

namespace wf {

/// A channel whose TLS session is shared among all channels of one FTP session, for servers that
/// take a data connection only when it resumes the control connection's TLS session
/// (vsftpd's require_ssl_reuse). The control channel is one (plain until startTLS() when it does
/// not start with TLS); each data channel is another, offering the session the control channel
/// holds at the moment the data channel is made. Every TLS failure of it carries
/// Failure::sharedSessionTLS. Lives on the thread that made it (see FTPChannel).
class SharedSessionTLSChannel final : public FTPSocketChannel
{
public:
    /// `offeredSession`: a session() of the control channel, or empty to start a new one.
    SharedSessionTLSChannel(FTPTarget target, bool startsWithTLS, CertificateCheck trusts,
                            QByteArray offeredSession = {}, FTPChannelOptions options = {});

    /// Connects and, when it starts with TLS, finishes the handshake and the certificate decision.
    QCoro::Task<Result<void>> open() override;
    /// The handshake on an open plain channel (after the 234 to AUTH TLS), under its own deadline.
    QCoro::Task<Result<void>> startTLS();

    /// The TLS session this channel holds, as Qt serialises it, for data channels to offer. Take it
    /// when each data channel is made: under TLS 1.3 the server's session tickets come after the
    /// handshake, with its first replies. Empty before TLS.
    QByteArray session() const;

    bool startsWithTLS() const { return m_startsWithTLS; }
    /// The address the connection reached; data channels go there (another port), and its family
    /// picks EPSV.
    QHostAddress address() const { return peerAddress(); }

private:
    bool m_startsWithTLS;
    QByteArray m_offeredSession;
};

} // namespace wf
