// Opening a terminal in a folder, through the one terminal setting every caller reads.

#include "operations/FileOperations.h"

#include "model/cloud/ICloudStatusService.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "terminal/TerminalApp.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <QCoro/QCoroFuture>

#include <sys/stat.h>

namespace wf {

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
    QCoro::Task<std::optional<qint64>> opening = TerminalApp::openFolder(platform::fileUrl(folder), std::nullopt);
    const std::optional<qint64> pid = co_await opening;
    co_return pid;
}

} // namespace wf
