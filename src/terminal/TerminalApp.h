#pragma once

#include "terminal/DevApps.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <optional>

namespace wf {

/// The external terminals Wrenfold knows how to open in a folder, and opening one there,
/// optionally running a fixed command line. GUI thread.
// TODO(stand-in): the terminal area's own catalogue (the person's choice among named
// terminals and their settings); this is the least that opens a folder in the installed one.
class TerminalApp
{
public:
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
    /// Their desktop ids, in that order.
    static QStringList desktopIds();
    /// The programs looked for on PATH when no known terminal is installed, in order; they
    /// take no folder argument (the working directory is the folder) and run a program after
    /// "-e".
    static QStringList fallbackPrograms();

    /// The command that opens `app` in `folder` and runs `program` there when it is not
    /// empty: the first word of its Exec= line, its folder arguments, then its run arguments
    /// and the program. The folder is put in whole, never scanned again. None when the Exec=
    /// line does not split.
    static std::optional<QStringList> command(const DevApps::App &app, const QString &folder, const QStringList &program);

    /// Starts `app` in `folder` (running `program` when not empty), else the first fallback
    /// program found on PATH; the process id, or none after one beep when nothing started.
    static std::optional<qint64> startIn(const std::optional<DevApps::App> &app, const QString &folder,
                                         const QStringList &program);

    /// Opens a new window of the person's terminal in `folder` and runs `commandLine` in it
    /// through their shell, the window staying open afterwards. Only a local folder that
    /// exists and is no cloud location opens (the check reads the disk off the GUI thread);
    /// anything else is one beep. The terminal is the installed one the setting
    /// "Wrenfold.settings.terminalApp" names (a desktop id), else the first installed known
    /// terminal, else a fallback program. `commandLine` must be fixed text of ours, never
    /// typed text or a path: only it goes through the shell; the folder is the working
    /// directory and one argument.
    static QCoro::Task<std::optional<qint64>> openFolder(QUrl folder, std::optional<QString> commandLine);

    /// The program words that run `commandLine` in the person's shell ($SHELL, else /bin/sh)
    /// and then leave that shell running.
    static QStringList shellRunning(const QString &commandLine);
};

} // namespace wf
