#include "model/locations/VolumeRoot.h"

#include "platform/UserFolders.h"

#include <QtCore/QReadWriteLock>

namespace wf {

namespace {

QReadWriteLock g_lock;
std::optional<QStringList> g_override;

const QStringList &systemMediaRoots()
{
    static const QStringList roots = [] {
        QStringList list;
        const QString user = platform::loginName();
        if (!user.isEmpty() && !user.contains(QLatin1Char('/'))) {
            list.append(QStringLiteral("/media/") + user);
            list.append(QStringLiteral("/run/media/") + user);
        }
        list.append(QStringLiteral("/mnt"));
        return list;
    }();
    return roots;
}

} // namespace

QStringList mediaRoots()
{
    QReadLocker locker(&g_lock);
    return g_override ? *g_override : systemMediaRoots();
}

void setMediaRoots(const std::optional<QStringList> &roots)
{
    QWriteLocker locker(&g_lock);
    g_override = roots;
}

std::optional<VolumeRoot> volumeRoot(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    for (const QString &root : mediaRoots()) {
        const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        if (!path.startsWith(prefix) || path.size() == prefix.size())
            continue;
        const qsizetype end = path.indexOf(QLatin1Char('/'), prefix.size());
        const QString name = path.mid(prefix.size(), end < 0 ? -1 : end - prefix.size());
        if (name.isEmpty())
            continue;
        return VolumeRoot{prefix + name, name};
    }
    return std::nullopt;
}

} // namespace wf
