#include "network/VolumesService.h"

#include "network/MountWatcher.h"
#include "network/VolumeRoot.h"
#include "platform/Paths.h"

namespace wf {

namespace {

QList<QUrl> urlsWhere(bool localOnly)
{
    QList<QUrl> urls;
    for (const MountEntry &entry : MountTable::shared().entries()) {
        if ((!localOnly || entry.isLocal) && VolumesService::isBrowsable(entry))
            urls.append(platform::fileUrl(MountTable::normalizedPath(entry.mountPoint)));
    }
    return urls;
}

} // namespace

bool VolumesService::isBrowsable(const MountEntry &entry)
{
    const QString point = MountTable::normalizedPath(entry.mountPoint);
    if (point == QLatin1String("/") || !entry.gvfsType.isEmpty())
        return true;
    if (MountTable::isNetworkFileSystem(entry.fileSystemType))
        return entry.fileSystemType != QLatin1String("autofs") && !MountTable::isGvfsRoot(entry);
    const std::optional<VolumeRoot> root = volumeRoot(point);
    return root && root->path == point && MountWatcher::isVolume(entry);
}

QList<QUrl> VolumesService::localVolumeURLs()
{
    return urlsWhere(true);
}

QList<QUrl> VolumesService::browsableVolumeURLs()
{
    return urlsWhere(false);
}

} // namespace wf
