#include "network/VolumesCache.h"

#include "model/MountTable.h"
#include "network/MountWatcher.h"
#include "network/VolumeRoot.h"
#include "model/locations/LocationNames.h"
#include "platform/FileSystemCalls.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QPointer>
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
    Volume root;
    root.url = platform::fileUrl(QStringLiteral("/"));
    root.name = QStringLiteral("/");
    root.isRoot = true;
    QList<Volume> volumes{root};
    QSet<QString> seen{QStringLiteral("/")};
    for (const MountEntry &entry : table.entries(true)) {
        const QString point = MountTable::normalizedPath(entry.mountPoint);
        const bool onMediaRoot = volumeRoot(point).has_value() && MountWatcher::isVolume(entry);
        const bool network = MountTable::isNetworkFileSystem(entry.fileSystemType);
        if (!onMediaRoot && !network)
            continue;
        if (seen.contains(point))
            continue;
        seen.insert(point);
        Volume volume;
        volume.url = platform::fileUrl(point);
        volume.name = platform::displayText(platform::lastPathComponent(point));
        volume.isRemovable = onMediaRoot && !network;
        volume.isEjectable = true;
        volumes.append(volume);
    }
    // What was read of a volume still mounted stays until it is read again.
    for (Volume &volume : volumes) {
        for (const Volume &known : std::as_const(m_volumes)) {
            if (known.url == volume.url) {
                volume.name = known.name;
                volume.totalBytes = known.totalBytes;
                volume.availableBytes = known.availableBytes;
            }
        }
    }
    setVolumes(volumes);
    if (m_wantsDetails)
        readDetails();
}

void VolumesCache::setVolumes(const QList<Volume> &volumes)
{
    if (volumes == m_volumes)
        return;
    m_volumes = volumes;
    Q_EMIT volumesChanged();
}

VolumesCache::Details VolumesCache::readDetails(const Volume &volume)
{
    Details details;
    details.name = volume.isRoot ? rootVolumeTitle() : localizedName(volume.url);
    const std::optional<QByteArray> native = platform::nativePath(platform::localPathOrEmpty(volume.url));
    if (!native)
        return details;
    if (const auto stats = platform::FileSystemCalls::shared().statvfs(*native); stats && stats->f_blocks > 0) {
        details.totalBytes = qint64(stats->f_blocks) * qint64(stats->f_frsize);
        details.availableBytes = qint64(stats->f_bavail) * qint64(stats->f_frsize);
    }
    return details;
}

void VolumesCache::readDetails()
{
    m_wantsDetails = true;
    const quint64 run = ++m_detailsRun;
    const QList<Volume> volumes = m_volumes;
    const QPointer<VolumesCache> self(this);
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(), [volumes] {
        QList<Details> read;
        for (const Volume &volume : volumes)
            read.append(readDetails(volume));
        return read;
    }), this, [self, run, volumes](const QList<Details> &read) {
        // A later list or reading takes over.
        if (!self || self->m_detailsRun != run || self->m_volumes.size() != volumes.size())
            return;
        QList<Volume> updated = self->m_volumes;
        for (qsizetype i = 0; i < updated.size(); ++i) {
            if (updated.at(i).url != volumes.at(i).url)
                return;
            updated[i].name = read.at(i).name;
            updated[i].totalBytes = read.at(i).totalBytes;
            updated[i].availableBytes = read.at(i).availableBytes;
        }
        self->setVolumes(updated);
    });
}

} // namespace wf
