#pragma once

// A busy machine on demand: one spinning child process per core for as long as the object
// lives, so that the GUI thread and the pools share every core with a process that never
// sleeps, as they do while a build or another heavy program runs beside the app.

#include <chrono>
#include <vector>

#include <csignal>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wf::bench {

class CpuHog
{
public:
    /// Starts `processes` spinners (0: one per core). Each ends after `limit` at the latest,
    /// and with this process, whatever happens to the benchmark meanwhile.
    explicit CpuHog(std::chrono::seconds limit, long processes = 0)
    {
        if (processes <= 0)
            processes = ::sysconf(_SC_NPROCESSORS_ONLN);
        const pid_t parent = ::getpid();
        for (long i = 0; i < processes; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                // Only async-signal-safe calls here: the parent has threads.
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent)
                    ::_exit(0);
                ::alarm(unsigned(limit.count()));
                volatile unsigned long spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (child > 0)
                m_children.push_back(child);
        }
    }
    ~CpuHog()
    {
        for (const pid_t child : m_children)
            ::kill(child, SIGKILL);
        for (const pid_t child : m_children)
            ::waitpid(child, nullptr, 0);
    }
    CpuHog(const CpuHog &) = delete;
    CpuHog &operator=(const CpuHog &) = delete;

    long size() const { return long(m_children.size()); }

private:
    std::vector<pid_t> m_children;
};

} // namespace wf::bench
