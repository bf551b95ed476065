#include "model/VolumeTraits.h"

#include "model/MountTable.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <sys/sysmacros.h>

namespace wf {

std::optional<VolumeTraits> VolumeTraits::read(const QString &path, const QString &sysRoot)
{
    const std::optional<MountedFileSystem> system = MountTable::shared().fileSystemHolding(platform::resolvingSymlinks(path));
    if (!system)
        return std::nullopt;
    VolumeTraits traits;
    traits.isLocal = !system->fileSystemType.startsWith(QLatin1String("fuse."));
    traits.isInternal = !isRemovableBlockDevice(system->device, sysRoot);
    if (!system->fileSystemType.isEmpty())
        traits.typeName = system->fileSystemType;
    return traits;
}

bool VolumeTraits::pathMayBeRemote(const QString &canonicalPath)
{
    const std::optional<MountedFileSystem> fileSystem = MountTable::shared().fileSystemHolding(canonicalPath);
    return fileSystem && mayBeRemote(fileSystem->fileSystemType);
}

bool VolumeTraits::mayBeRemote(const QString &fileSystemType)
{
    return MountTable::isNetworkFileSystem(fileSystemType) || fileSystemType == QLatin1String("fuse")
        || fileSystemType == QLatin1String("fuseblk") || fileSystemType.startsWith(QLatin1String("fuse."));
}

bool VolumeTraits::isRemovableBlockDevice(quint64 device, const QString &sysRoot)
{
    // /sys/dev/block/8:17 links to .../usb1/1-1/.../block/sdb/sdb1; a partition has no
    // "removable" of its own, its disk one level up has.
    const QString link = QStringLiteral("%1/dev/block/%2:%3").arg(sysRoot).arg(::major(device)).arg(::minor(device));
    const QString real = QFileInfo(link).canonicalFilePath();
    if (real.isEmpty())
        return false;
    const QString devices = QFileInfo(sysRoot + QStringLiteral("/devices")).canonicalFilePath();
    for (const QStringView component : QStringView(real).mid(devices.size()).split(u'/')) {
        if (component.startsWith(u"usb"))
            return true;
    }
    for (QDir dir(real); dir.absolutePath().size() > devices.size(); ) {
        QFile flag(dir.filePath(QStringLiteral("removable")));
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1";
        if (!dir.cdUp())
            break;
    }
    return false;
}

} // namespace wf
