#include "platform/ConnectorPaths.h"

#include "platform/ConnectorInstall.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <cstdlib>
#include <mutex>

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

QString connectorSocketPath()
{
    const QString folder = runtimeDir();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/cowork.sock");
}

QString connectorExecutablePath()
{
    {
        std::lock_guard guard(lock());
        if (!testExecutable().isEmpty())
            return testExecutable();
    }
    char *real = ::realpath("/proc/self/exe", nullptr);
    if (!real)
        return QString();
    const QString self = QFile::decodeName(real);
    std::free(real);
    const QString folder = self.left(self.lastIndexOf(u'/'));
    return QDir::cleanPath(folder + u'/' + QString::fromUtf8(kConnectorRelativePath));
}

void setConnectorExecutableForTesting(const QString &path)
{
    std::lock_guard guard(lock());
    testExecutable() = path;
}

} // namespace wf::platform
