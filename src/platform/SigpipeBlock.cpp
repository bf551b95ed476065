#include "platform/SigpipeBlock.h"

#include <pthread.h>
#include <time.h>

namespace wf::platform {

namespace {
sigset_t sigpipeOnly()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}
} // namespace

SigpipeBlock::SigpipeBlock()
{
    const sigset_t set = sigpipeOnly();
    pthread_sigmask(SIG_BLOCK, &set, &m_previous);
    m_wasBlocked = sigismember(&m_previous, SIGPIPE) == 1;
}

SigpipeBlock::~SigpipeBlock()
{
    if (!m_wasBlocked) {
        // A broken pipe's signal goes to the thread that wrote; take it before unblocking.
        const sigset_t set = sigpipeOnly();
        sigset_t pending;
        sigemptyset(&pending);
        if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now {0, 0};
            sigtimedwait(&set, nullptr, &now);
        }
    }
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

} // namespace wf::platform
