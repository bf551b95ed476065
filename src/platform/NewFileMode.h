#pragma once

#include <sys/types.h>

namespace wf::platform {

/// The permission bits any program's new file gets here: 0666 less the process's umask. Read
/// from /proc, since umask() can only be read by setting it, which races with other threads;
/// 0644 when /proc cannot tell. Any thread; reads a small file.
mode_t newFileMode();

} // namespace wf::platform
