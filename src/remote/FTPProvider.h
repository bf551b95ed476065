#pragma once

#include "remote/ProviderStandIn.h"

namespace wf {

/// A session with an FTP or FTPS server. `shareTLSSession`: the data connections resume the
/// control connection's TLS session (the extra sessions of parallel transfers).
class FTPProvider final : public ProviderStandIn
{
public:
    FTPProvider(RemoteConnection connection, bool shareTLSSession)
        : ProviderStandIn(std::move(connection))
        , m_shareTLSSession(shareTLSSession)
    {
    }
    bool sharesTLSSession() const { return m_shareTLSSession; }

private:
    bool m_shareTLSSession;
};

} // namespace wf
