#include "operations/DropStaging.h"

#include "operations/FileOperations.h"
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

QString DropStaging::numberedName(const QString &name, int n, const QUrl &itemURL)
{
    if (n < 2)
        return name;
    const auto [stem, extension] = FileOperations::splitExtension(name, itemURL);
    QString numbered = stem + u' ' + QString::number(n);
    if (!extension.isEmpty())
        numbered += u'.' + extension;
    return numbered;
}

bool isInTemporaryDirectory(const QUrl &url)
{
    return isInTemporaryDirectory(url, DropStaging::stagingRoot());
}

bool isInTemporaryDirectory(const QUrl &url, const QString &root)
{
    const std::optional<QString> path = platform::localPath(url);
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

std::optional<QString> stagedSourceApp(const QList<QUrl> &sources)
{
    const QHash<QString, QString> apps = dropSourceApps();
    const QString marker = QLatin1Char('/') + QLatin1String(DropStaging::kDropStagingPrefix);
    for (const QUrl &source : sources) {
        const std::optional<QString> path = platform::localPath(source);
        const qsizetype at = path ? path->indexOf(marker) : -1;
        if (at < 0)
            continue;
        const qsizetype nameEnd = path->indexOf(u'/', at + 1);
        const QString folder = path->mid(at + 1, nameEnd < 0 ? -1 : nameEnd - at - 1);
        const auto app = apps.constFind(folder);
        if (app != apps.cend() && isInTemporaryDirectory(source))
            return *app;
    }
    return std::nullopt;
}

} // namespace wf
