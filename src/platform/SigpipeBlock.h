#pragma once

#include <csignal>

namespace wf::platform {

/// Keeps SIGPIPE from ending the process while this thread writes through a library that
/// writes to sockets without MSG_NOSIGNAL (libimobiledevice's TLS and tunnels): for the
/// object's life the signal is blocked on this thread, so such a write fails with EPIPE, and a
/// SIGPIPE raised meanwhile is taken off the thread before the old mask comes back. Ignoring
/// the signal process-wide instead would pass "ignored" on to every program Wrenfold starts.
class SigpipeBlock
{
public:
    SigpipeBlock();
    ~SigpipeBlock();
    SigpipeBlock(const SigpipeBlock &) = delete;
    SigpipeBlock &operator=(const SigpipeBlock &) = delete;

private:
    sigset_t m_previous;
    bool m_wasBlocked = false;
};

} // namespace wf::platform
