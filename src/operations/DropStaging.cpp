#include "operations/DropStaging.h"

#include "platform/Paths.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

namespace wf {

namespace {

struct SourceApps {
    QMutex mutex;
    QHash<QString, QString> byFolder;
};

SourceApps &sourceApps()
{
    static SourceApps apps;
    return apps;
}

} // namespace

QString DropStaging::stagingRoot()
{
    return platform::scratchDir();
}

bool isInTemporaryDirectory(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    const QString root = DropStaging::stagingRoot();
    if (!path || root.isEmpty())
        return false;
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    if (!path->startsWith(prefix))
        return false;
    // Below a staging folder: its name, then a "/" and more.
    const QString rest = path->mid(prefix.size());
    return rest.startsWith(QLatin1String(DropStaging::kDropStagingPrefix)) && rest.contains(u'/');
}

void recordDropSourceApp(const QString &app, const QUrl &staging)
{
    const std::optional<QString> path = platform::localPath(staging);
    const QString name = platform::lastPathComponent(path ? *path : staging.path());
    SourceApps &apps = sourceApps();
    QMutexLocker locker(&apps.mutex);
    apps.byFolder.insert(name, app);
}

QHash<QString, QString> dropSourceApps()
{
    SourceApps &apps = sourceApps();
    QMutexLocker locker(&apps.mutex);
    return apps.byFolder;
}

} // namespace wf
