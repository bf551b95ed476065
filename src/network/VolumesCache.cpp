#include "network/VolumesCache.h"

#include "model/MountTable.h"
#include "network/MountWatcher.h"
#include "network/VolumeRoot.h"
#include "platform/Paths.h"

#include <QtCore/QSet>

namespace wf {

VolumesCache::VolumesCache(MountTable *table, QObject *parent)
    : QObject(parent), m_table(table)
{
    platform::NotificationCenter &bus = platform::NotificationCenter::shared();
    for (const char *name : {MountWatcher::kDidMount, MountWatcher::kDidUnmount})
        m_observers.append(bus.addObserver(QLatin1String(name), this, [this](const platform::Notification &) { refresh(); }));
    refresh();
}

VolumesCache::~VolumesCache()
{
    for (const platform::NotificationCenter::ObserverId token : std::as_const(m_observers))
        platform::NotificationCenter::shared().removeObserver(token);
}

VolumesCache &VolumesCache::shared()
{
    MountWatcher::shared();
    static VolumesCache *cache = new VolumesCache();
    return *cache;
}

void VolumesCache::refresh()
{
    MountTable &table = m_table ? *m_table : MountTable::shared();
    QList<Volume> volumes{Volume{platform::fileUrl(QStringLiteral("/"))}};
    QSet<QString> seen{QStringLiteral("/")};
    for (const MountEntry &entry : table.entries(true)) {
        const QString point = MountTable::normalizedPath(entry.mountPoint);
        const bool onMediaRoot = volumeRoot(point).has_value() && MountWatcher::isVolume(entry);
        if (!onMediaRoot && !MountTable::isNetworkFileSystem(entry.fileSystemType))
            continue;
        if (seen.contains(point))
            continue;
        seen.insert(point);
        volumes.append(Volume{platform::fileUrl(point)});
    }
    if (volumes == m_volumes)
        return;
    m_volumes = volumes;
    Q_EMIT volumesChanged();
}

} // namespace wf
