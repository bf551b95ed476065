#pragma once

namespace wf {

/// The background tidy agent: the same executable started with "--tidy-in-background", with
/// no window and no display. GUI thread (the process's main thread).
class BackgroundTidyHelper
{
public:
    /// Runs the agent on a core event loop until SIGTERM or SIGINT, then ends the process with
    /// status 0. Never returns. No QGuiApplication is made, so no display is needed.
    // TODO(stand-in): the agent's work (folder rules on triggers, history, notifications)
    [[noreturn]] static void runForever(int &argc, char **argv);
};

} // namespace wf
