/*
 * Derives the connector's and the app's paths from the real location of the running executable,
 * and the socket's path from the run-time folder. An empty folder gives an empty path, never one
 * relative to the root.
 */
#include "platform/ConnectorPaths.h"

#include "platform/ConnectorInstall.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <cstdlib>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace wf::platform {

namespace {

std::mutex &lock()
{
    static std::mutex instance;
    return instance;
}

QString &testExecutable()
{
    static QString path;
    return path;
}

} // namespace

QString executableFolder()
{
    // With a null buffer realpath() allocates the result, which must go back through free().
    char *real = ::realpath("/proc/self/exe", nullptr);
    if (!real)
        return QString();
    const QString self = QFile::decodeName(real);
    std::free(real);
    // "/opt/x/bin/app" gives "/opt/x/bin", without a trailing slash.
    return self.left(self.lastIndexOf(u'/'));
}

QString connectorSocketPath()
{
    const QString folder = runtimeDir();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/cowork.sock");
}

QString connectorExecutablePath()
{
    {
        // The test path is a shared QString, so it is checked and copied under the same lock that
        // guards its setter.
        std::lock_guard guard(lock());
        if (!testExecutable().isEmpty())
            return testExecutable();
    }
    const QString folder = executableFolder();
    return folder.isEmpty() ? QString() : QDir::cleanPath(folder + u'/' + QString::fromUtf8(kConnectorRelativePath));
}

QString appExecutablePath()
{
    const QString folder = executableFolder();
    if (folder.isEmpty())
        return QString();
    const QString app = QDir::cleanPath(folder + u'/' + QString::fromUtf8(kAppRelativePath));
    struct stat info {};
    // The regular-file check is needed because X_OK also succeeds for a folder that may be
    // entered.
    if (::stat(QFile::encodeName(app).constData(), &info) != 0 || !S_ISREG(info.st_mode)
        || ::access(QFile::encodeName(app).constData(), X_OK) != 0)
        return QString();
    return app;
}

void setConnectorExecutableForTesting(const QString &path)
{
    std::lock_guard guard(lock());
    testExecutable() = path;
}

} // namespace wf::platform
