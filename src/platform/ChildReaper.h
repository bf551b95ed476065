#pragma once

#include <chrono>

namespace wf::platform {

/// Reaps children that their owner no longer waits for: a hung-up shell, a timed-out helper.
/// One thread for the whole process watches every adopted pidfd, reaps its process when it
/// ends (so none stays a zombie) and sends SIGKILL to one still alive after its grace period.
/// Nothing here ever blocks the caller.
class ChildReaper
{
public:
    static ChildReaper &shared();

    /// Takes ownership of `pidfd` (a pidfd of our own child): the child is reaped once it ends
    /// and killed when it is still alive `killAfter` from now. Any thread.
    void adopt(int pidfd, std::chrono::milliseconds killAfter = std::chrono::seconds(5));

    /// How many adopted children are not reaped yet. For tests.
    int pendingCount() const;

    ChildReaper(const ChildReaper &) = delete;
    ChildReaper &operator=(const ChildReaper &) = delete;

private:
    ChildReaper();
    ~ChildReaper();
    struct State;
    State *m_state;
};

} // namespace wf::platform
