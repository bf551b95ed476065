#include "app/Relaunch.h"

#include "app/AppDelegate.h"
#include "platform/Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <sys/stat.h>

namespace wf {

WF_DEFINE_LOG(lcRelaunch, "relaunch")

std::optional<qint64> startRelaunchShell(qint64 pid, const QString &executable)
{
    struct stat st {};
    if (executable.isEmpty() || ::stat(QFile::encodeName(executable).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    qint64 shell = 0;
    // Every descriptor of ours is close-on-exec, so the shell and the new instance start
    // with the standard three only.
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"),
                                 {QStringLiteral("-c"), QString::fromLatin1(kRelaunchScript), QStringLiteral("sh"),
                                  QString::number(pid), executable},
                                 QString(), &shell)) {
        return std::nullopt;
    }
    return shell;
}

void relaunchApplication()
{
    const QString executable = QCoreApplication::applicationFilePath();
    if (const std::optional<qint64> shell = startRelaunchShell(QCoreApplication::applicationPid(), executable))
        qCInfo(lcRelaunch) << "relaunching through shell" << *shell;
    else
        qCWarning(lcRelaunch) << "no relaunch: the executable cannot be started again";
    AppDelegate::shared().requestQuit();
}

} // namespace wf
