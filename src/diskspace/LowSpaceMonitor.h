#pragma once

namespace wf {

/// Warns when a volume runs low on space.
// TODO(stand-in): the monitor, its notices and their actions; until they exist both calls are only recorded.
class LowSpaceMonitor
{
public:
    static LowSpaceMonitor &shared();

    /// Starts watching free space. GUI thread.
    void start();
    /// Takes the answers to the monitor's desktop notices (their actions). GUI thread.
    void listenToNotificationActions();

private:
    LowSpaceMonitor() = default;
};

} // namespace wf
