/*
 * Keeps the setting for when copies are verified and tests whether a path lies on a network file
 * system or a removable device. One half converts a choice to and from its stored text and to a
 * translated title. The other goes from a path to its mounted file system, then to a device
 * number, which is looked up below `sysRoot`. Neither half calls the other, and a path that cannot
 * be placed counts as neither external nor network.
 */
#include "CopyVerification.h"

#include "model/VolumeTraits.h"
#include "model/MountTable.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <sys/sysmacros.h>

namespace wf {

QString CopyVerification::rawValue(Choice choice)
{
    switch (choice) {
    case Choice::never:
        return QStringLiteral("never");
    case Choice::externalAndNetwork:
        return QStringLiteral("externalAndNetwork");
    case Choice::always:
        return QStringLiteral("always");
    }
    return {};
}

// Searches through rawValue(), so the two directions cannot disagree. The match is exact and
// case-sensitive; a choice absent from allChoices() would not be read back.
std::optional<CopyVerification::Choice> CopyVerification::fromRawValue(const QString &raw)
{
    for (const Choice choice : allChoices()) {
        if (rawValue(choice) == raw)
            return choice;
    }
    return std::nullopt;
}

QString CopyVerification::title(Choice choice)
{
    switch (choice) {
    case Choice::never:
        return QCoreApplication::translate("CopyVerification", "Never");
    case Choice::externalAndNetwork:
        return QCoreApplication::translate("CopyVerification", "External drives and network");
    case Choice::always:
        return QCoreApplication::translate("CopyVerification", "Always");
    }
    return {};
}

CopyVerification::Choice CopyVerification::current()
{
    const std::optional<QString> stored = platform::DefaultsStore::shared().stringValue(QLatin1String(kDefaultsKey));
    // A missing value and an unknown text both give externalAndNetwork; the stored text is left as
    // it is.
    return stored ? fromRawValue(*stored).value_or(Choice::externalAndNetwork) : Choice::externalAndNetwork;
}

namespace {

/// The device number of a block device named "/dev/<name>", as sysfs gives it.
std::optional<quint64> blockDeviceNumber(const QString &source, const QString &sysRoot)
{
    if (!source.startsWith(QLatin1String("/dev/")))
        return std::nullopt;
    const QString name = source.mid(5);
    // The name becomes a single component of the sysfs path, so "/dev/sdb1" passes while
    // "/dev/mapper/x" gives no number.
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String("..") || name == QLatin1String("."))
        return std::nullopt;
    QFile file(sysRoot + QStringLiteral("/class/block/") + name + QStringLiteral("/dev"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> parts = file.readAll().trimmed().split(':');
    bool majorOk = false, minorOk = false;
    // "8:17\n" yields 8 and 17. value() returns an empty array for a missing part, which fails to
    // parse, so the size can be checked afterwards.
    const unsigned major = parts.value(0).toUInt(&majorOk);
    const unsigned minor = parts.value(1).toUInt(&minorOk);
    if (parts.size() != 2 || !majorOk || !minorOk)
        return std::nullopt;
    return quint64(makedev(major, minor));
}

} // namespace

bool CopyVerification::isExternalOrNetwork(const QString &path, const QString &sysRoot)
{
    QString existing = platform::canonicalPath(path);
    // The path may not exist yet, so its nearest existing ancestor stands for it; "/" ends the
    // climb.
    while (existing != QLatin1String("/") && !platform::existsWithoutFollowingLinks(existing))
        existing = platform::deletingLastPathComponent(existing);
    // A link is judged by the file system of its target, not the one holding the link.
    const QString resolved = platform::resolvingSymlinks(existing);
    const std::optional<MountedFileSystem> system = MountTable::shared().fileSystemHolding(resolved);
    if (!system)
        return false;
    if (MountTable::isNetworkFileSystem(system->fileSystemType))
        return true;
    quint64 device = system->device;
    if (system->fileSystemType == QLatin1String("fuseblk")) {
        // A FUSE driver of a disk (ntfs-3g on a USB stick): the disk it reads decides, not the
        // anonymous number FUSE gives its files.
        const auto entries = MountTable::shared().entries();
        const MountEntry *entry = MountTable::entryHolding(entries, resolved);
        const std::optional<quint64> backing = entry ? blockDeviceNumber(entry->source, sysRoot) : std::nullopt;
        if (!backing)
            return false;
        device = *backing;
    }
    return VolumeTraits::isRemovableBlockDevice(device, sysRoot);
}

} // namespace wf
