#pragma once

#include <optional>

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

} // namespace ProcessTable

} // namespace wf::platform
