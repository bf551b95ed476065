#pragma once

#include "terminal/DevApps.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <optional>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// The outside terminals Wrenfold opens a folder in, optionally running a fixed command line
/// there: the desktop's default terminal, each installed terminal, and Warp. The person's
/// choice is "Wrenfold.settings.terminalApp", which every caller that opens a terminal reads.
/// GUI thread.
class TerminalApp
{
public:
    /// The id of the desktop's default terminal, and the value used when nothing is chosen.
    static constexpr char kDefaultId[] = "terminal";
    static constexpr char kWarpId[] = "warp";
    static constexpr char kSettingKey[] = "Wrenfold.settings.terminalApp";

    /// One entry of the catalogue.
    struct Entry {
        enum class Route { defaultTerminal, desktopEntry, warp };
        QString id;   ///< "terminal", a desktop id, or "warp"
        QString name; ///< as the terminal picker shows it
        Route route = Route::defaultTerminal;
        /// The terminal's desktop entry, or the handler of Warp's URLs; none for the default.
        std::optional<DevApps::App> app;
        bool isInstalled = false;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    /// The catalogue as it is now, built afresh at each call: "Default Terminal", each of
    /// DevApps::installedTerminals(), then Warp. Reads only cached lists and PATH.
    static QList<Entry> all();
    /// The entries of all() that can open a folder now: what the terminal picker offers.
    static QList<Entry> installed();

    /// How one terminal is told where to start and what to run. "{dir}" in a folder argument
    /// stands for the folder, at most once per word.
    struct Known {
        QString desktopId;
        QStringList folderArguments;
        /// The words between the folder arguments and the program to run ("-e"); empty when
        /// the program simply follows.
        QStringList runArguments;
    };

    /// The desktop's own terminals first, then the popular ones of their own; the order in
    /// which an installed one is picked.
    static const QList<Known> &knownTerminals();
    /// The programs looked for on PATH when no known terminal is installed, in order; they
    /// take no folder argument (the working directory is the folder) and run a program after
    /// "-e".
    static QStringList fallbackPrograms();

    /// The command that opens `app` in `folder` and runs `program` there when it is not
    /// empty: the first word of its Exec= line, its folder arguments, then its run arguments
    /// and the program. A terminal Wrenfold does not know by name gets the folder as its
    /// working directory only, and "-e" before the program. The folder is put in whole, never
    /// scanned again. None when the Exec= line does not split.
    static std::optional<QStringList> command(const DevApps::App &app, const QString &folder, const QStringList &program);

    /// Starts `app` in `folder` (running `program` when not empty), else the first fallback
    /// program found on PATH; the process id, or none after one beep when nothing started.
    static std::optional<qint64> startIn(const std::optional<DevApps::App> &app, const QString &folder,
                                         const QStringList &program);

    /// Opens a new window of the person's terminal in `folder` and runs `commandLine` in it
    /// through their shell, the window staying open afterwards. Only a local folder that
    /// exists and is no cloud location opens (the check reads the disk off the GUI thread);
    /// anything else is one beep. The terminal is the installed entry the setting names, else
    /// the default terminal: `xdg-terminal-exec`, else the first installed terminal, else
    /// "x-terminal-emulator", else "xterm". `commandLine` must be fixed text of ours, never
    /// typed text or a path: only it goes through the shell; the folder is the working
    /// directory and one argument. Every failure is one beep. The process id of what started
    /// (Warp's URL handler for Warp).
    static QCoro::Task<std::optional<qint64>> openFolder(QUrl folder, std::optional<QString> commandLine);

    /// The program words that run `commandLine` in the person's shell ($SHELL, else /bin/sh)
    /// and then leave that shell running.
    static QStringList shellRunning(const QString &commandLine);

    /// Where Warp reads the launch configuration that runs a command:
    /// "$XDG_DATA_HOME/warp-terminal/launch_configurations/wrenfold-command.yaml".
    static QString warpLaunchConfigurationPath();
    /// That configuration for a folder and a command, each a double-quoted YAML scalar.
    static QByteArray warpLaunchConfiguration(const QString &folder, const QString &command);
    /// `text` as a double-quoted YAML scalar that reads back exactly: backslash, quote and
    /// every control character escaped.
    static QString yamlQuoted(const QString &text);

    /// Once at launch: a terminal chosen under the older key
    /// "Wrenfold.settings.devtools.preferredTerminal" becomes the one setting's value when that
    /// is absent. The older key stays as it is and is read no more.
    static void adoptOlderSetting(platform::DefaultsStore &defaults);
};

} // namespace wf
