#pragma once

#include <QtCore/QString>

#include <optional>

namespace wf {

/// The relaunch shell's script: waits while process $1 exists, looking every 0.1 s, then
/// becomes the executable $2, started without arguments. The pid and the path only ever
/// reach it as arguments, never as part of the script.
inline constexpr char kRelaunchScript[] = R"(while kill -0 "$1" 2>/dev/null; do sleep 0.1; done; exec "$2")";

/// Starts /bin/sh with kRelaunchScript, waiting for `pid` and then starting `executable`.
/// The shell's pid; none, and nothing started, when the executable path is empty or names
/// no file, or the shell could not be started. Any thread.
std::optional<qint64> startRelaunchShell(qint64 pid, const QString &executable);

/// Restarts the app: starts the shell that starts this executable again once this process
/// has ended, then asks to quit through the one quit path. A quit that is refused leaves the
/// shell waiting, and the app restarts whenever it ends; without an executable to start, the
/// app only asks to quit. GUI thread.
void relaunchApplication();

} // namespace wf
