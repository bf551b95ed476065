// A tracer, for the tests of a program that must refuse being traced.
//   wf_ptrace_peer run PROGRAM [ARGUMENTS…]  runs PROGRAM traced from before its start (the way
//       a debugger starts it), its standard input and output ours, passing on the signals it
//       gets; it ends as PROGRAM ends, and PROGRAM ends with it.
//   wf_ptrace_peer attach PID  tries to attach to a running process, then lets go; it prints
//       "attached" or "refused: " and the reason.
//   wf_ptrace_peer hold PID  the same, but stays attached until the process ends (its parent
//       can reap it only once its tracer has seen it end) or this program is ended.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int runTraced(char **program)
{
    const pid_t child = ::fork();
    if (child < 0)
        return 3;
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(4);
        ::execv(program[0], program);
        ::_exit(5);
    }
    int status = 0;
    // The stop at its start, where the tracing program could do as it liked.
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status))
        return 6;
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void *>(PTRACE_O_EXITKILL));
    int pass = 0;
    while (true) {
        if (::ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void *>(long(pass))) != 0 && errno != ESRCH)
            return 7;
        if (::waitpid(child, &status, 0) != child) {
            if (errno == EINTR)
                continue;
            return 8;
        }
        if (WIFEXITED(status))
            return WEXITSTATUS(status);
        if (WIFSIGNALED(status))
            return 128 + WTERMSIG(status);
        pass = WIFSTOPPED(status) && WSTOPSIG(status) != SIGTRAP ? WSTOPSIG(status) : 0;
    }
}

int attach(pid_t pid, bool hold)
{
    // Seized, not stopped: ending this program lets the process go again on its own.
    if (::ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) != 0) {
        std::printf("refused: %s\n", std::strerror(errno));
        return 1;
    }
    std::printf("attached\n");
    std::fflush(stdout);
    while (hold) {
        int status = 0;
        if (::waitpid(pid, &status, __WALL) != pid) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status))
            break;
        const int signal = WIFSTOPPED(status) && WSTOPSIG(status) != SIGTRAP ? WSTOPSIG(status) : 0;
        ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void *>(long(signal)));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "run")
        return runTraced(argv + 2);
    if (mode == "attach" || mode == "hold")
        return attach(pid_t(std::atol(argv[2])), mode == "hold");
    std::fprintf(stderr, "usage: wf_ptrace_peer run PROGRAM [ARGUMENTS…] | attach PID | hold PID\n");
    return 2;
}
