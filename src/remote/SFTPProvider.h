#pragma once

#include "remote/ProviderStandIn.h"

namespace wf {

/// A session with an SFTP server.
class SFTPProvider final : public ProviderStandIn
{
public:
    explicit SFTPProvider(RemoteConnection connection) : ProviderStandIn(std::move(connection)) { }
};

} // namespace wf
