#pragma once

namespace wf {

/// Reconnects saved network shares after sleep, wake and unmounts.
// TODO(stand-in): watching sleep, wake and mounts; until it exists, start() is only recorded.
class ShareReconnect
{
public:
    static ShareReconnect &shared();

    /// Starts watching; a second call does nothing more. GUI thread.
    void start();

private:
    ShareReconnect() = default;
};

} // namespace wf
