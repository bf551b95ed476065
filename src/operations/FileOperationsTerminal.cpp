// Opening a terminal in a folder: the person's preferred terminal among those installed, else
// the first installed of a fixed list, else the system's fallback terminal.

#include "operations/FileOperations.h"

#include "model/cloud/ICloudStatusService.h"
#include "platform/Beep.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "terminal/DevApps.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include <QCoro/QCoroFuture>

#include <sys/stat.h>

namespace wf {

namespace {

WF_DEFINE_LOG(lcTerminal, "terminal")

const QString kPreferredTerminal = QStringLiteral("Wrenfold.settings.devtools.preferredTerminal");
const QString kFolder = QStringLiteral("{dir}");

struct KnownTerminal {
    QString desktopId;
    QStringList folderArguments; ///< "{dir}" stands for the folder, once per word at most
};

/// The desktop's own terminals first, then the popular ones of their own.
const QList<KnownTerminal> &knownTerminals()
{
    static const QList<KnownTerminal> terminals = {
        {QStringLiteral("org.gnome.Terminal.desktop"), {QStringLiteral("--working-directory={dir}")}},
        {QStringLiteral("org.kde.konsole.desktop"), {QStringLiteral("--workdir"), kFolder}},
        {QStringLiteral("xfce4-terminal.desktop"), {QStringLiteral("--working-directory={dir}")}},
        {QStringLiteral("com.mitchellh.ghostty.desktop"), {QStringLiteral("--working-directory={dir}")}},
        {QStringLiteral("org.wezfurlong.wezterm.desktop"), {QStringLiteral("start"), QStringLiteral("--cwd"), kFolder}},
        {QStringLiteral("kitty.desktop"), {QStringLiteral("--directory"), kFolder}},
        {QStringLiteral("Alacritty.desktop"), {QStringLiteral("--working-directory"), kFolder}},
        {QStringLiteral("foot.desktop"), {QStringLiteral("--working-directory={dir}")}},
        {QStringLiteral("org.codeberg.dnkl.foot.desktop"), {QStringLiteral("--working-directory={dir}")}},
    };
    return terminals;
}

/// The command that opens `app` in `folder`: the first word of its Exec= line, then the folder
/// argument the terminal understands. The folder is put in whole, never scanned again.
std::optional<QStringList> terminalCommand(const DevApps::App &app, const QString &folder)
{
    const std::optional<QStringList> exec = DevApps::expandExec(app, {});
    if (!exec)
        return std::nullopt;
    QStringList command{exec->front()};
    for (const KnownTerminal &known : knownTerminals()) {
        if (known.desktopId != app.desktopId)
            continue;
        for (const QString &word : known.folderArguments) {
            const qsizetype at = word.indexOf(kFolder);
            command.append(at < 0 ? word : word.left(at) + folder + word.mid(at + kFolder.size()));
        }
    }
    return command;
}

} // namespace

QStringList FileOperations::terminalDesktopIds()
{
    QStringList ids;
    for (const KnownTerminal &known : knownTerminals())
        ids.append(known.desktopId);
    return ids;
}

namespace {
std::function<void(const QUrl &)> &terminalRecorder()
{
    static std::function<void(const QUrl &)> recorder;
    return recorder;
}
} // namespace

void FileOperations::openInTerminal(const QUrl &url)
{
    if (const auto &recorder = terminalRecorder()) {
        recorder(url);
        return;
    }
    QCoro::Task<std::optional<qint64>> opening = openTerminal(url);
    Q_UNUSED(opening);
}

void FileOperations::setOpenInTerminalForTesting(std::function<void(const QUrl &)> recorder)
{
    terminalRecorder() = std::move(recorder);
}

QCoro::Task<std::optional<qint64>> FileOperations::openTerminal(QUrl url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path || path->isEmpty()) {
        platform::beep();
        co_return std::nullopt;
    }
    // Our URLs carry no trailing "/": whether it names a folder is read from the disk, off the
    // GUI thread since it may lie on a share. A link to a folder counts as a file.
    QFuture<bool> probing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [bytes = QFile::encodeName(*path)] {
        struct stat status;
        return ::lstat(bytes.constData(), &status) == 0 && S_ISDIR(status.st_mode);
    });
    const bool isFolder = co_await probing;
    const QString folder = isFolder ? *path : QFileInfo(*path).absolutePath();
    if (ICloudStatusService::isCloudLocation(platform::fileUrl(folder))) {
        platform::beep();
        co_return std::nullopt;
    }

    if (const std::optional<DevApps::App> app = DevApps::preferredApp(kPreferredTerminal, DevApps::installedApps(terminalDesktopIds()))) {
        if (const std::optional<QStringList> command = terminalCommand(*app, folder)) {
            if (const std::optional<qint64> pid = DevApps::start(*command, folder))
                co_return pid;
        }
        qCWarning(lcTerminal) << "the terminal" << app->desktopId << "did not start; trying the fallback";
    }
    // The system's choice of terminal, else the one that is always there.
    for (const QString &name : {QStringLiteral("x-terminal-emulator"), QStringLiteral("xterm")}) {
        const QString program = QStandardPaths::findExecutable(name);
        if (program.isEmpty())
            continue;
        if (const std::optional<qint64> pid = DevApps::start({program}, folder))
            co_return pid;
    }
    platform::beep();
    co_return std::nullopt;
}

} // namespace wf
