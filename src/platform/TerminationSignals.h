#pragma once

#include <functional>

namespace wf::platform {

/// Makes SIGTERM, SIGINT and SIGHUP run `handler` on the event loop of the main thread (never inside
/// the signal handler). Once per process: a later call changes nothing and answers false, as
/// does a failure to set up. Call on the main thread once its QCoreApplication exists.
bool handleTerminationSignals(std::function<void()> handler);

} // namespace wf::platform
