#pragma once

#include <sys/types.h>

namespace wf::platform {

/// The process's umask. Read from /proc, since umask() can only be read by setting it, which
/// races with other threads; 022 when /proc cannot tell. Any thread; reads a small file.
mode_t processUmask();

/// The permission bits any program's new file gets here: 0666 less processUmask().
mode_t newFileMode();

} // namespace wf::platform
