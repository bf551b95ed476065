/*
 * Answers questions about a volume without reading its contents: type and device number come from
 * the shared mount table, removability from sysfs, label and UUID from udev's link folders. read()
 * joins the first two into one value. The remote checks use the mount table and the type name
 * alone, so they can be asked before a path that might block is touched.
 */
#include "model/VolumeTraits.h"

#include "model/MountTable.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <sys/sysmacros.h>

namespace wf {

namespace {

// udev names the links of /dev/disk/by-label with "\xNN" for every byte it deems unsafe.
QString decodedLinkName(const QString &linkName)
{
    QByteArray bytes = QFile::encodeName(linkName);
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bool ok = false;
        // The bound makes sure all four bytes of "\x20" are there, so "My\x20Disk" becomes "My
        // Disk". If the two digits are not hexadecimal, ok stays false and the backslash is copied
        // as it is.
        const int value = i + 3 < bytes.size() && bytes[i] == '\\' && bytes[i + 1] == 'x' ? bytes.mid(i + 2, 2).toInt(&ok, 16) : 0;
        if (ok) {
            decoded.append(char(value));
            i += 3;
        } else {
            decoded.append(bytes[i]);
        }
    }
    // Converted only once all bytes are decoded, since one character may span several escapes:
    // "\xc3\xa9" is a single "é".
    return QString::fromUtf8(decoded);
}

/// The decoded name of the link in `folder` that leads to the block device `device`.
std::optional<QString> linkLeadingTo(const QString &device, const QString &folder)
{
    if (!device.startsWith(QLatin1String("/dev/")))
        return std::nullopt;
    // Resolved where the node exists; as written where it does not (a namespace without it).
    const auto resolved = [](const QFileInfo &info, const QString &written) {
        const QString canonical = info.canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(written) : canonical;
    };
    const QString target = resolved(QFileInfo(device), device);
    const QDir links(folder);
    // QDir::System is needed because links to device nodes are not regular files and would
    // otherwise be left out.
    for (const QFileInfo &link : links.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (link.isSymLink() && resolved(link, link.symLinkTarget()) == target)
            return decodedLinkName(link.fileName());
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> VolumeTraits::label(const QString &device, const QString &labelFolder)
{
    return linkLeadingTo(device, labelFolder);
}

std::optional<QString> VolumeTraits::uuid(const QString &device, const QString &uuidFolder)
{
    return linkLeadingTo(device, uuidFolder);
}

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
    // The path must already be canonical; resolving it here would touch the file system that may
    // hang.
    const std::optional<MountedFileSystem> fileSystem = MountTable::shared().fileSystemHolding(canonicalPath);
    return fileSystem && mayBeRemote(fileSystem->fileSystemType);
}

bool VolumeTraits::mayBeRemote(const QString &fileSystemType)
{
    // The dot matters: "fuse.sshfs" matches this prefix, "fusectl" does not.
    return MountTable::isNetworkFileSystem(fileSystemType) || fileSystemType == QLatin1String("fuse")
        || fileSystemType == QLatin1String("fuseblk") || fileSystemType.startsWith(QLatin1String("fuse."));
}

bool VolumeTraits::isRemovableBlockDevice(quint64 device, const QString &sysRoot)
{
    // /sys/dev/block/8:17 links to .../usb1/1-1/.../block/sdb/sdb1; a partition has no
    // "removable" of its own, its disk one level up has.
    const QString link = QStringLiteral("%1/dev/block/%2:%3").arg(sysRoot).arg(::major(device)).arg(::minor(device));
    // Empty when sysfs has no such block device, as for the device number of a tmpfs.
    const QString real = QFileInfo(link).canonicalFilePath();
    if (real.isEmpty())
        return false;
    const QString devices = QFileInfo(sysRoot + QStringLiteral("/devices")).canonicalFilePath();
    // Only the part below the devices folder is searched, so a "usb" in sysRoot itself cannot
    // match. In the path above, "usb1" answers true whatever the removable flag says.
    for (const QStringView component : QStringView(real).mid(devices.size()).split(u'/')) {
        if (component.startsWith(u"usb"))
            return true;
    }
    // Climbs from the device towards the devices folder, and the first flag that opens decides.
    // For sdb1 that is the one in sdb, where "1\n" is trimmed to "1". The length comparison ends
    // the climb at the devices folder.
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
