/*
 * Hands children over to one detached thread through a list guarded by a mutex. adopt() appends a
 * pidfd with its kill time and writes to an eventfd; the thread sleeps in poll() on that eventfd
 * and on the listed pidfds, and rebuilds both the poll set and the timeout from the list on each
 * pass. An entry leaves the list after the wait for its process, which is also when its pidfd is
 * closed.
 */
#include "platform/ChildReaper.h"

#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
// glibc 2.36 declares these without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/wait.h>
#include <unistd.h>

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace wf::platform {

namespace {
using Clock = std::chrono::steady_clock;

struct Child {
    int pidfd = -1;
    Clock::time_point killAt;
    bool killed = false;
};
} // namespace

struct ChildReaper::State {
    mutable std::mutex mutex;
    std::vector<Child> children;
    int wakeFd = -1;
    std::thread thread;

    void run()
    {
        std::vector<pollfd> fds;
        for (;;) {
            int timeoutMs = -1;
            fds.clear();
            fds.push_back({wakeFd, POLLIN, 0});
            {
                // Held while the list is read but not across poll(), so adopt() can add a child
                // while the thread sleeps.
                std::lock_guard lock(mutex);
                const auto now = Clock::now();
                for (Child &child : children) {
                    if (!child.killed && child.killAt <= now) {
                        pidfd_send_signal(child.pidfd, SIGKILL, nullptr, 0);
                        // The entry stays listed until the process is reaped; the flag stops a
                        // second signal and takes the child out of the timeout.
                        child.killed = true;
                    }
                    if (!child.killed) {
                        // Rounded up: with 0.4 ms left, truncation would give 0 and poll() would
                        // spin until the deadline; ceil gives 1.
                        const auto left = std::chrono::ceil<std::chrono::milliseconds>(child.killAt - now).count();
                        timeoutMs = timeoutMs < 0 ? int(left) : std::min(timeoutMs, int(left));
                    }
                    fds.push_back({child.pidfd, POLLIN, 0});
                }
            }
            const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
            if (ready < 0 && errno != EINTR)
                continue;
            // Reading resets the eventfd's counter; left set, it would make the next poll() return
            // at once.
            if (fds[0].revents & POLLIN) {
                eventfd_t value;
                eventfd_read(wakeFd, &value);
            }
            std::lock_guard lock(mutex);
            // Slot 0 is the eventfd. A child adopted during poll() has no slot yet and is picked
            // up on the next pass.
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                siginfo_t info{};
                // The pidfd is readable once the process has ended, so this wait never blocks.
                if (::waitid(idtype_t(P_PIDFD), id_t(fds[i].fd), &info, WEXITED | WNOHANG) == 0 && info.si_pid == 0)
                    continue;
                ::close(fds[i].fd);
                // Matched by descriptor because erasing shifts positions. The lock spans close()
                // and this erase, so a new pidfd that reuses the number cannot be listed before
                // the old entry is gone.
                std::erase_if(children, [fd = fds[i].fd](const Child &c) { return c.pidfd == fd; });
            }
        }
    }
};

ChildReaper::ChildReaper() : m_state(new State)
{
    m_state->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_state->thread = std::thread([state = m_state] { state->run(); });
    m_state->thread.detach();
}

// The shared reaper lives as long as the process: its thread may still be watching children.
ChildReaper::~ChildReaper() = default;

ChildReaper &ChildReaper::shared()
{
    static ChildReaper *reaper = new ChildReaper;
    return *reaper;
}

void ChildReaper::adopt(int pidfd, std::chrono::milliseconds killAfter)
{
    if (pidfd < 0)
        return;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->children.push_back({pidfd, Clock::now() + killAfter, false});
    }
    eventfd_write(m_state->wakeFd, 1);
}

int ChildReaper::pendingCount() const
{
    std::lock_guard lock(m_state->mutex);
    return int(m_state->children.size());
}

} // namespace wf::platform
