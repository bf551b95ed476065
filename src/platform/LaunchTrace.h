#pragma once

#include "platform/Log.h"

namespace wf::platform {

WF_DECLARE_LOG(lcLaunch)

/// Marks of the launch, for finding where its time goes: each mark is one line of the
/// "launch" category ("com.fenwickery.wrenfold.launch", debug),
/// "<ms since main> ms (cpu <ms>) <what>", the second number the calling thread's CPU time
/// since it began (for the GUI thread: since exec, the loading of libraries included, which a
/// busy machine does not stretch). Costs nothing while the category is off. The benchmarks
/// read these lines.
///
///   QT_LOGGING_RULES=com.fenwickery.wrenfold.launch.debug=true wrenfold FOLDER
///
/// GUI thread only.
class LaunchTrace
{
public:
    /// The moment every mark is measured from; the first thing main() does.
    static void start();
    /// Whether marks are written (the category's debug output is on).
    static bool enabled();
    /// Milliseconds since start().
    static double elapsedMs();
    /// The calling thread's CPU time, in milliseconds.
    static double threadCpuMs();
    /// One line: the time since start() and `what`.
    static void mark(const char *what);
    /// One line for a step that began at `startedMs` (an elapsedMs() reading): its name and length.
    static void step(const char *kind, const QString &name, double startedMs);

    /// From now (called once the first window is shown, before the event loop runs) until
    /// `forMs` after it, times the gaps between the beats of a 2 ms heartbeat: every gap over
    /// 50 ms is a line, and when the time is up one line gives the longest, in wall and in the
    /// thread's CPU time ("longest GUI-thread turn … ms at … ms, longest in CPU … ms"). A gap
    /// is at most the longest turn in it plus one beat. Only while enabled().
    static void watchTurns(double forMs);
};

} // namespace wf::platform
