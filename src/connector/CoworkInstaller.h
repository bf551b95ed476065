#pragma once

#include "terminal/DevApps.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>

#include <memory>
#include <optional>

#include <sys/types.h>

namespace wf {

namespace platform {
class TimeSource;
}

/// Registers wrenfold-mcp with the Claude desktop app, which starts the MCP servers its
/// configuration file names, and tells the person how it went: where the caller shows it (the
/// settings page whose button started it), else in island notices. Claude reads the file only
/// when it starts, so a running Claude is offered a restart.
///
/// Nothing is kept here: the registration lives in Claude's own file. GUI thread.
class CoworkInstaller
{
public:
    /// One outcome as the person is told it.
    struct Outcome {
        QString title;
        QString detail;
        /// The restart question: answered with "Restart Claude" (restartAssistant() with the
        /// same presenter) or "Later".
        bool asksToRestart = false;

        friend bool operator==(const Outcome &, const Outcome &) = default;
    };
    /// Shows an outcome and answers whether it could (the page it shows on may have gone); an
    /// outcome not shown, or given no presenter, goes to the island of the browser windows.
    using Presenter = std::function<bool(const Outcome &)>;

    /// Claude as this computer has it.
    struct Assistant {
        /// Its desktop entry, when one was found (the restart starts it from there).
        std::optional<DevApps::App> entry;
        /// The program it runs: the first word of the entry's Exec=, else the one on PATH.
        QString program;
    };

    /// The wrenfold-mcp this app ships, when it is there and executable.
    static std::optional<QString> serverExecutable();
    /// Whether Claude's configuration names exactly this app's wrenfold-mcp: an entry left by
    /// a copy of Wrenfold that has since moved does not count.
    static bool isRegistered();
    /// The whole registration with its outcomes: the server, Claude, the file, then the
    /// outcome that finishes it, each told through `present`.
    static void addToAssistant(Presenter present = {});

    /// Writes the "wrenfold" entry for `serverPath` into Claude's configuration, keeping every
    /// other entry and key. A file that cannot be read or holds no JSON object is left byte for
    /// byte as it was; an existing file is first copied aside ("….wrenfold-backup"), and keeps
    /// its mode, and its link when it is one. An entry already right is not written at all.
    /// Nothing on success, else what the person is told.
    static std::optional<QString> writeConfig(const QString &serverPath);
    /// After a write: the restart question while Claude runs, else the ready outcome.
    static void finishInstall(Presenter present = {});
    /// The same for Claude as found already.
    static void finishInstall(const Assistant &assistant, Presenter present = {});
    static void askToRestartAssistant(Presenter present = {});
    /// Asks Claude's processes to quit, waits up to 10 s on the time source, then starts it
    /// again, or tells through `present` that it is still open; returns at once.
    static void restartAssistant(Presenter present = {});

    /// "$XDG_CONFIG_HOME/Claude/claude_desktop_config.json".
    static QString configPath();
    /// Claude's desktop entry in the application folders ("claude-desktop.desktop", or one
    /// whose StartupWMClass= is "Claude" or whose program is "claude-desktop"), else a
    /// "claude-desktop" on PATH; none when neither is there. Reads the application folders.
    static std::optional<Assistant> installedAssistant();
    /// This user's processes running Claude's program (by executable or by command name).
    static QList<pid_t> runningProcesses(const Assistant &assistant);

    static void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time);
};

} // namespace wf
