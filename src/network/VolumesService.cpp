/*
 * Turns mount-table entries into the volumes a person sees. isBrowsable() picks the entries,
 * volume() gives each a name, sizes and flags or drops it, and mountedVolumes() merges repeated
 * mount points and sorts the result, which VolumesCache computes on the pool and compares with its
 * current list. The two URL listings share only the isBrowsable() step and read the process's
 * table themselves.
 */
#include "network/VolumesService.h"

#include "model/VolumeTraits.h"
#include "model/locations/LocationNames.h"
#include "network/MountWatcher.h"
#include "model/locations/VolumeRoot.h"
#include "platform/Collation.h"
#include "platform/Paths.h"

#include <QtCore/QHash>

#include <algorithm>

namespace wf {

namespace {

QList<QUrl> urlsWhere(bool localOnly)
{
    // Unlike mountedVolumes(), this keeps entries without a size and lists a folder mounted over
    // twice two times.
    QList<QUrl> urls;
    for (const MountEntry &entry : MountTable::shared().entries()) {
        if ((!localOnly || entry.isLocal) && VolumesService::isBrowsable(entry))
            urls.append(platform::fileUrl(MountTable::normalizedPath(entry.mountPoint)));
    }
    return urls;
}

// The desktop's disk service mounts what a person plugs in under /media/<user> or
// /run/media/<user>, and lets that person unmount it; /mnt is where an administrator mounts.
bool mountedForThePerson(const QString &point)
{
    const std::optional<VolumeRoot> root = volumeRoot(point);
    if (!root)
        return false;
    // A root path of "/mnt/data" has the holder "/mnt" and gives false; "/media/user/DISK" has
    // "/media/user" and gives true.
    const QString holder = platform::deletingLastPathComponent(root->path);
    return holder != QLatin1String("/mnt");
}

QString lastComponentOrRoot(const QString &point)
{
    if (point == QLatin1String("/"))
        return point;
    return platform::displayText(platform::lastPathComponent(point));
}

} // namespace

bool VolumesService::isBrowsable(const MountEntry &entry)
{
    const QString point = MountTable::normalizedPath(entry.mountPoint);
    if (point == QLatin1String("/") || !entry.gvfsType.isEmpty())
        return true;
    // Decided before the media roots are consulted, so a network mount is browsable wherever it is
    // mounted, "/srv/share" included.
    if (MountTable::isNetworkFileSystem(entry.fileSystemType))
        return entry.fileSystemType != QLatin1String("autofs") && !MountTable::isGvfsRoot(entry);
    // The equality refuses a mount nested deeper inside a volume: only the volume's own top folder
    // counts.
    const std::optional<VolumeRoot> root = volumeRoot(point);
    return root && root->path == point && MountWatcher::isVolume(entry);
}

QString VolumesService::shareName(const MountEntry &entry)
{
    return MountTable::shareName(entry);
}

std::optional<VolumesCache::Volume> VolumesService::volume(const MountEntry &entry, const VolumesCache::Sources &sources)
{
    // A share dropped here appears once it is measured, because VolumesCache refreshes on
    // MountSizes::kDidChange.
    if (entry.totalBytes < 1)
        return std::nullopt;
    const QString point = MountTable::normalizedPath(entry.mountPoint);
    VolumesCache::Volume volume;
    volume.url = platform::fileUrl(point);
    volume.totalBytes = entry.totalBytes;
    volume.availableBytes = entry.freeBytes;
    // Returns before the label and sysfs lookups, which concern block devices; isRoot and
    // isRemovable keep their false defaults.
    if (!entry.isLocal || !entry.gvfsType.isEmpty()) {
        volume.name = shareName(entry);
        volume.isEjectable = true;
        return volume;
    }
    // The label is read from /dev alone, never from the volume: a FUSE disk's daemon may hang.
    const std::optional<QString> label = VolumeTraits::label(entry.source, sources.labelFolder);
    volume.isRoot = point == QLatin1String("/");
    volume.isRemovable = VolumeTraits::isRemovableBlockDevice(entry.device, sources.sysRoot);
    // Returns before isEjectable is set, so a system running from a USB disk is removable yet not
    // ejectable.
    if (volume.isRoot) {
        volume.name = rootVolumeTitle(label);
        return volume;
    }
    volume.name = label && !label->isEmpty() ? *label : lastComponentOrRoot(point);
    volume.isEjectable = volume.isRemovable || mountedForThePerson(point);
    return volume;
}

QList<VolumesCache::Volume> VolumesService::mountedVolumes(const std::vector<MountEntry> &entries,
                                                           const VolumesCache::Sources &sources)
{
    QList<VolumesCache::Volume> volumes;
    // A folder mounted over twice shows the last mount: one card per folder, in its place.
    QHash<QUrl, qsizetype> placeOf;
    for (const MountEntry &entry : entries) {
        if (!isBrowsable(entry))
            continue;
        std::optional<VolumesCache::Volume> made = volume(entry, sources);
        if (!made)
            continue;
        // Mounts A, B, then A again leave the second A at index 0 and B at 1. If volume() drops
        // the later A, the earlier one stands. The stored indexes hold only until the sort.
        if (const auto known = placeOf.constFind(made->url); known != placeOf.constEnd()) {
            volumes[*known] = std::move(*made);
            continue;
        }
        placeOf.insert(made->url, volumes.size());
        volumes.append(std::move(*made));
    }
    // Equal names keep table order, so an unchanged table gives an equal list and
    // VolumesCache::apply() emits nothing.
    std::stable_sort(volumes.begin(), volumes.end(), [](const VolumesCache::Volume &a, const VolumesCache::Volume &b) {
        if (a.isRoot != b.isRoot)
            return a.isRoot;
        return platform::localizedStandardCompare(a.name, b.name) < 0;
    });
    return volumes;
}

QList<QUrl> VolumesService::localVolumeURLs()
{
    return urlsWhere(true);
}

// Includes a share whose size is not yet known, which mountedVolumes() would leave out.
QList<QUrl> VolumesService::browsableVolumeURLs()
{
    return urlsWhere(false);
}

} // namespace wf
