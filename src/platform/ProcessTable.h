#pragma once

#include <optional>

#include <QList>
#include <QString>

#include <sys/types.h>

namespace wf::platform {

/// What /proc tells about the processes on a terminal. Processes of other users cannot be read
/// and count as absent.
namespace ProcessTable {

/// The process in the foreground of the terminal `terminal` (a device number, as st_rdev):
/// the highest pid of the terminal's foreground process group, else the highest pid on that
/// terminal, else none. With `leader`, only that process and its descendants are read, so a
/// look costs a handful of files rather than the whole table. Device 0 answers none.
std::optional<pid_t> foregroundProcess(dev_t terminal, std::optional<pid_t> leader = std::nullopt);

/// The current folder of `pid`; none when it cannot be read or the folder has been deleted.
std::optional<QString> currentDirectory(pid_t pid);

/// What /proc/PID/stat tells of a process.
struct Process {
    pid_t pid = 0;
    pid_t parent = 0;      ///< field 4
    QString command;       ///< "comm", field 2: at most 15 bytes of the program's name
    char state = 0;        ///< field 3: 'R', 'S', 'Z' (ended, not yet reaped) …
    quint64 startTicks = 0; ///< field 22: clock ticks after boot

    friend bool operator==(const Process &, const Process &) = default;
};
/// None when the process is gone, cannot be read or its line is short.
std::optional<Process> process(pid_t pid);

/// The processes of this process's user (their /proc folder is theirs), in no set order.
QList<pid_t> ownProcesses();

/// The file a process runs (/proc/PID/exe): its path and the device and inode of the very file,
/// which stay right even when the name now leads elsewhere.
struct ExecutableFile {
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    bool deleted = false; ///< the name was removed or replaced after the process started it

    friend bool operator==(const ExecutableFile &, const ExecutableFile &) = default;
};
std::optional<ExecutableFile> executable(pid_t pid);

/// The pid of the program tracing `pid` ("TracerPid" of /proc/PID/status): 0 when none; none
/// when the process cannot be read or the line is missing.
std::optional<pid_t> tracer(pid_t pid);

/// The process's control group path ("/user.slice/…/app-konsole-1234.scope"), from the
/// unified hierarchy (or the systemd one where only the older ones are mounted).
std::optional<QString> controlGroup(pid_t pid);

/// When the system booted, in seconds since the epoch ("btime" of /proc/stat).
std::optional<qint64> bootTime();

/// The folder read as /proc: "/proc" unless a test set another (a fake tree shows what no real
/// process can). Any thread.
QString procRoot();
/// An empty path goes back to the real /proc.
void setProcRootForTesting(const QString &path);

} // namespace ProcessTable

} // namespace wf::platform
