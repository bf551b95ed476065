// The one way the app runs git: posix_spawn with a fixed argument list, a deadline, and
// guards against what an untrusted repository's configuration could make git run.

#include "terminal/GitStatusService.h"
#include "terminal/GitWorkingTree.h"

#include "platform/ChildReaper.h"
#include "platform/SpawnAttributes.h"
#include "platform/Paths.h"
#include "platform/ProcessEnvironment.h"

#include <atomic>
#include <map>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
// glibc 2.36 declares these without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#ifndef P_PIDFD
#define P_PIDFD 3
#endif


namespace wf::GitWorkingTree {

namespace {

constexpr std::chrono::milliseconds kDefaultDeadline = std::chrono::seconds(60);
// 0 means the default.
std::atomic<qint64> g_deadlineForTesting{0};

qint64 nowMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::vector<QByteArray> childEnvironment(const QList<QByteArray> &extra)
{
    std::map<QByteArray, QByteArray> entries = platform::processEnvironment();
    // Git never asks for a password here, and never takes the index's lock to refresh it: a
    // badge refresh must not make the person's own `git commit` fail.
    entries["GIT_TERMINAL_PROMPT"] = "0";
    entries["GIT_OPTIONAL_LOCKS"] = "0";
    // Configuration given through the environment is ours alone: a count left by whoever
    // started the app would shift our numbered keys.
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->first == "GIT_CONFIG_COUNT" || it->first.startsWith("GIT_CONFIG_KEY_")
            || it->first.startsWith("GIT_CONFIG_VALUE_"))
            it = entries.erase(it);
        else
            ++it;
    }
    for (const QByteArray &entry : extra) {
        const qsizetype equals = entry.indexOf('=');
        if (equals > 0)
            entries[entry.left(equals)] = entry.mid(equals + 1);
    }
    std::vector<QByteArray> result;
    result.reserve(entries.size());
    for (const auto &[name, value] : entries)
        result.push_back(name + '=' + value);
    return result;
}

// Waits for the child's end until `deadline` (ms, monotonic); whether it ended.
bool waitForExit(int pidfd, qint64 deadline, int *status)
{
    for (;;) {
        siginfo_t info{};
        if (::waitid(idtype_t(P_PIDFD), id_t(pidfd), &info, WEXITED | WNOHANG) == 0 && info.si_pid != 0) {
            *status = info.si_code == CLD_EXITED ? info.si_status : -1;
            return true;
        }
        const qint64 left = deadline - nowMs();
        if (left <= 0)
            return false;
        pollfd entry{pidfd, POLLIN, 0};
        ::poll(&entry, 1, int(std::min<qint64>(left, 1000)));
    }
}

} // namespace

std::chrono::milliseconds gitDeadline()
{
    const qint64 shortened = g_deadlineForTesting.load();
    return shortened > 0 ? std::chrono::milliseconds(shortened) : kDefaultDeadline;
}

void setGitDeadlineForTesting(std::optional<std::chrono::milliseconds> deadline)
{
    g_deadlineForTesting.store(deadline ? std::max<qint64>(1, deadline->count()) : 0);
}

QStringList guardedArguments(const QStringList &arguments)
{
    // Every setting through which a repository's own configuration names a program, switched
    // off for this one command (the command line outranks every configuration file): hooks
    // (post-index-change and the like), fsmonitor, a pager, and ssh, with no transport allowed
    // at all. Filters are switched off by name (repositoryFilterGuards()), and textconv and
    // external diffs by the diff's own flags.
    QStringList all{QStringLiteral("--no-pager"),
                    QStringLiteral("-c"), QStringLiteral("core.quotepath=false"),
                    QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false"),
                    QStringLiteral("-c"), QStringLiteral("core.hooksPath=/dev/null"),
                    QStringLiteral("-c"), QStringLiteral("core.pager=cat"),
                    QStringLiteral("-c"), QStringLiteral("core.sshCommand=false"),
                    QStringLiteral("-c"), QStringLiteral("protocol.allow=never")};
    all.append(arguments);
    return all;
}

namespace {

// A git started and not yet read.
struct Started {
    int out = -1;
    int pidfd = -1;
    qint64 deadline = 0;
};

std::optional<Started> startGit(const QStringList &arguments, const QString &folder, const QList<QByteArray> &environment,
                                bool withErrors = false)
{
    const std::optional<QString> git = GitStatusService::gitExecutable();
    if (!git)
        return std::nullopt;
    const std::optional<QByteArray> program = platform::nativePath(*git);
    const std::optional<QByteArray> directory = platform::nativePath(folder);
    if (!program || !directory || folder.isEmpty())
        return std::nullopt;

    std::vector<QByteArray> argumentBytes;
    argumentBytes.reserve(size_t(arguments.size()) + 1);
    argumentBytes.push_back(*program);
    for (const QString &argument : guardedArguments(arguments)) {
        // An argument names a path or a revision: one that cannot be passed exactly is not
        // passed at all.
        const std::optional<QByteArray> bytes = platform::nativePath(argument);
        if (!bytes)
            return std::nullopt;
        argumentBytes.push_back(*bytes);
    }
    std::vector<char *> argv;
    for (QByteArray &argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> environmentBytes = childEnvironment(environment);
    std::vector<char *> envp;
    for (QByteArray &entry : environmentBytes)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;

    const platform::SpawnAttributes attributes;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, directory->constData());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    if (withErrors)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, program->constData(), &actions, attributes.get(), argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (failed != 0) {
        ::close(pipeFds[0]);
        return std::nullopt;
    }
    const int pidfd = ::pidfd_open(pid, 0);
    if (pidfd < 0) {
        // Without a pidfd the child cannot be handed on: it is killed and waited for here.
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(pipeFds[0]);
        return std::nullopt;
    }

    const int out = pipeFds[0];
    ::fcntl(out, F_SETFL, ::fcntl(out, F_GETFL) | O_NONBLOCK);
    return Started{out, pidfd, nowMs() + gitDeadline().count()};
}

// Reads the started git's output to its end and waits for its exit, within its deadline: its
// exit status and output, or none when it outlived the deadline.
std::optional<std::pair<int, QByteArray>> collectGitEnd(const Started &started)
{
    const int out = started.out;
    const int pidfd = started.pidfd;
    const qint64 deadline = started.deadline;
    QByteArray output;
    bool timedOut = false;
    for (;;) {
        char buffer[65536];
        const ssize_t got = ::read(out, buffer, sizeof buffer);
        if (got > 0) {
            output.append(buffer, got);
            continue;
        }
        if (got == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN) {
            // A failed read counts as the end of the output.
            break;
        }
        const qint64 left = deadline - nowMs();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd entry{out, POLLIN, 0};
        ::poll(&entry, 1, int(std::min<qint64>(left, 1000)));
    }
    ::close(out);

    int status = -1;
    if (timedOut || !waitForExit(pidfd, deadline, &status)) {
        // A git stuck on a hung mount: killed, and reaped by the reaper's thread rather than
        // waited for on this pool thread.
        ::pidfd_send_signal(pidfd, SIGKILL, nullptr, 0);
        platform::ChildReaper::shared().adopt(pidfd, std::chrono::milliseconds(0));
        return std::nullopt;
    }
    ::close(pidfd);
    return std::pair{status, output};
}

std::optional<QByteArray> collectGit(const Started &started)
{
    const std::optional<std::pair<int, QByteArray>> end = collectGitEnd(started);
    if (!end || end->first != 0)
        return std::nullopt;
    return end->second;
}

} // namespace

bool refusesAsAnotherUsers(const QString &folder, const QList<QByteArray> &environment)
{
    // Git's own words, in English whatever the person's language.
    QList<QByteArray> plain = environment;
    plain << "LC_ALL=C" << "LANGUAGE=";
    const std::optional<Started> started =
        startGit({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}, folder, plain, true);
    if (!started)
        return false;
    const std::optional<std::pair<int, QByteArray>> end = collectGitEnd(*started);
    return end && end->first != 0 && end->second.contains("detected dubious ownership");
}

std::optional<QByteArray> runGit(const QStringList &arguments, const QString &folder, const QList<QByteArray> &environment)
{
    const std::optional<Started> started = startGit(arguments, folder, environment);
    return started ? collectGit(*started) : std::nullopt;
}

QList<std::optional<QByteArray>> runGitTogether(const QList<QStringList> &commands, const QString &folder,
                                                const QList<QByteArray> &environment)
{
    // All start before any is read: each waits only for the slowest, not for the sum.
    QList<std::optional<Started>> started;
    for (const QStringList &arguments : commands)
        started.append(startGit(arguments, folder, environment));
    QList<std::optional<QByteArray>> outputs;
    for (const std::optional<Started> &one : started)
        outputs.append(one ? collectGit(*one) : std::nullopt);
    return outputs;
}

QStringList repositoryFilterNames(const QByteArray &output)
{
    QStringList names;
    const QList<QByteArray> pieces = output.split('\0');
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        const QByteArray &scope = pieces[i];
        const QByteArray &key = pieces[i + 1];
        if (scope != "local" && scope != "worktree")
            continue;
        // The name is everything between "filter." and the key's last ".": it may hold dots.
        if (!key.startsWith("filter."))
            continue;
        const qsizetype lastDot = key.lastIndexOf('.');
        if (lastDot <= 7)
            continue;
        const QString name = platform::pathFromNative(key.mid(7, lastDot - 7));
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

QStringList filterListArguments()
{
    return {QStringLiteral("config"), QStringLiteral("--show-scope"), QStringLiteral("-z"),
            QStringLiteral("--name-only"), QStringLiteral("--get-regexp"), QStringLiteral("^filter\\.")};
}

QList<QByteArray> repositoryFilterGuards(const QString &folder)
{
    return filterGuardsFrom(runGit(filterListArguments(), folder));
}

QList<QByteArray> filterGuardsFrom(const std::optional<QByteArray> &output)
{
    // Exit status 1 (no filter at all) reads as no output.
    if (!output)
        return {};
    const QStringList names = repositoryFilterNames(*output);
    if (names.isEmpty())
        return {};
    // Passed as numbered key and value pairs, so that a name holding "=" or a space reaches git
    // as one key, never as a differently split assignment.
    QList<QByteArray> environment;
    int index = 0;
    const auto add = [&](const QByteArray &key, const QByteArray &value) {
        environment.append("GIT_CONFIG_KEY_" + QByteArray::number(index) + '=' + key);
        environment.append("GIT_CONFIG_VALUE_" + QByteArray::number(index) + '=' + value);
        ++index;
    };
    for (const QString &name : names) {
        const QByteArray bytes = "filter." + platform::nativePath(name).value_or(QByteArray());
        add(bytes + ".clean", "");
        add(bytes + ".smudge", "");
        add(bytes + ".process", "");
        add(bytes + ".required", "false");
    }
    environment.append("GIT_CONFIG_COUNT=" + QByteArray::number(index));
    return environment;
}

} // namespace wf::GitWorkingTree
