#include "terminal/TerminalApp.h"

#include "model/cloud/ICloudStatusService.h"
#include "platform/Beep.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QStandardPaths>

#include <QCoro/QCoroFuture>

#include <sys/stat.h>

namespace wf {

namespace {

WF_DEFINE_LOG(lcTerminalApp, "terminal")

const QString kTerminalSetting = QStringLiteral("Wrenfold.settings.terminalApp");
const QString kFolder = QStringLiteral("{dir}");

} // namespace

const QList<TerminalApp::Known> &TerminalApp::knownTerminals()
{
    const QString e = QStringLiteral("-e");
    static const QList<Known> terminals = {
        {QStringLiteral("org.gnome.Terminal.desktop"), {QStringLiteral("--working-directory={dir}")}, {QStringLiteral("--")}},
        {QStringLiteral("org.kde.konsole.desktop"), {QStringLiteral("--workdir"), kFolder}, {e}},
        {QStringLiteral("xfce4-terminal.desktop"), {QStringLiteral("--working-directory={dir}")}, {QStringLiteral("-x")}},
        {QStringLiteral("com.mitchellh.ghostty.desktop"), {QStringLiteral("--working-directory={dir}")}, {e}},
        {QStringLiteral("org.wezfurlong.wezterm.desktop"), {QStringLiteral("start"), QStringLiteral("--cwd"), kFolder},
         {QStringLiteral("--")}},
        {QStringLiteral("kitty.desktop"), {QStringLiteral("--directory"), kFolder}, {}},
        {QStringLiteral("Alacritty.desktop"), {QStringLiteral("--working-directory"), kFolder}, {e}},
        {QStringLiteral("foot.desktop"), {QStringLiteral("--working-directory={dir}")}, {}},
        {QStringLiteral("org.codeberg.dnkl.foot.desktop"), {QStringLiteral("--working-directory={dir}")}, {}},
    };
    return terminals;
}

QStringList TerminalApp::desktopIds()
{
    QStringList ids;
    for (const Known &known : knownTerminals())
        ids.append(known.desktopId);
    return ids;
}

QStringList TerminalApp::fallbackPrograms()
{
    // The system's choice of terminal, else the one that is always there.
    return {QStringLiteral("x-terminal-emulator"), QStringLiteral("xterm")};
}

std::optional<QStringList> TerminalApp::command(const DevApps::App &app, const QString &folder, const QStringList &program)
{
    const std::optional<QStringList> exec = DevApps::expandExec(app, {});
    if (!exec)
        return std::nullopt;
    QStringList command{exec->front()};
    for (const Known &known : knownTerminals()) {
        if (known.desktopId != app.desktopId)
            continue;
        for (const QString &word : known.folderArguments) {
            const qsizetype at = word.indexOf(kFolder);
            command.append(at < 0 ? word : word.left(at) + folder + word.mid(at + kFolder.size()));
        }
        if (!program.isEmpty())
            command.append(known.runArguments);
        break;
    }
    command.append(program);
    return command;
}

std::optional<qint64> TerminalApp::startIn(const std::optional<DevApps::App> &app, const QString &folder, const QStringList &program)
{
    if (app) {
        if (const std::optional<QStringList> words = command(*app, folder, program)) {
            if (const std::optional<qint64> pid = DevApps::start(*words, folder))
                return pid;
        }
        qCWarning(lcTerminalApp) << "the terminal" << app->desktopId << "did not start; trying the fallback";
    }
    for (const QString &name : fallbackPrograms()) {
        const QString found = QStandardPaths::findExecutable(name);
        if (found.isEmpty())
            continue;
        QStringList words{found};
        if (!program.isEmpty())
            words << QStringLiteral("-e") << program;
        if (const std::optional<qint64> pid = DevApps::start(words, folder))
            return pid;
    }
    platform::beep();
    return std::nullopt;
}

QStringList TerminalApp::shellRunning(const QString &commandLine)
{
    QString shell = qEnvironmentVariable("SHELL");
    if (shell.isEmpty())
        shell = QStringLiteral("/bin/sh");
    return {shell, QStringLiteral("-c"), commandLine + QStringLiteral("; exec \"$SHELL\"")};
}

QCoro::Task<std::optional<qint64>> TerminalApp::openFolder(QUrl folder, std::optional<QString> commandLine)
{
    const std::optional<QString> path = platform::localPath(folder);
    const std::optional<QByteArray> bytes = path ? platform::nativePath(*path) : std::nullopt;
    // A process's folder and arguments travel as UTF-8: a name that is not would reach the
    // terminal as another name, so such a folder is refused rather than opened wrongly.
    if (!bytes || path->isEmpty() || path->toUtf8() != *bytes || ICloudStatusService::isCloudLocation(folder)) {
        platform::beep();
        co_return std::nullopt;
    }
    // The folder may lie on a share: its status is read off the GUI thread. A link to a
    // folder is that folder.
    QFuture<bool> probing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [bytes = *bytes] {
        struct stat status;
        return ::stat(bytes.constData(), &status) == 0 && S_ISDIR(status.st_mode);
    });
    const bool isFolder = co_await probing;
    if (!isFolder) {
        platform::beep();
        co_return std::nullopt;
    }
    const std::optional<DevApps::App> app = DevApps::preferredApp(kTerminalSetting, DevApps::installedApps(desktopIds()));
    co_return startIn(app, *path, commandLine ? shellRunning(*commandLine) : QStringList());
}

} // namespace wf
