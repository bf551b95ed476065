#pragma once

#include "model/MountTable.h"

namespace wf {

/// Reconnects saved network shares after sleep, wake and unmounts.
// TODO(stand-in): watching sleep, wake and mounts; until it exists, start() is only recorded.
class ShareReconnect
{
public:
    /// A mounted SMB or WebDAV share as reconnecting remembers it (MountTable::networkShares()).
    using Share = MountTable::Share;

    static ShareReconnect &shared();

    /// Starts watching; a second call does nothing more. GUI thread.
    void start();

private:
    ShareReconnect() = default;
};

} // namespace wf
