/*
 * Builds a volume's usage record and carries it to and from JSON. read() sends readNow() to the
 * utility pool and awaits it; readNow() finds the mount entry that holds the path, and that entry
 * decides where both sizes and name come from. A volume that may be remote is answered from the
 * mount table alone, so a hung server cannot block the read.
 */
#include "network/VolumeUsage.h"

#include "model/MountSizes.h"
#include "model/MountTable.h"
#include "model/VolumeTraits.h"
#include "model/locations/LocationNames.h"
#include "platform/FileSystemCalls.h"
#include "platform/GvfsMounts.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <algorithm>

namespace wf {

namespace {

QString gvfsShareName(const QString &point)
{
    // Needs a path without a trailing slash, since its parent is the one folder offered to
    // accept() and the resulting mount point must equal the whole path. With no GvfsMounts
    // instance or no match the name is empty, and readNow() falls back to the last path component.
    platform::GvfsMounts *gvfs = platform::GvfsMounts::shared();
    if (!gvfs)
        return QString();
    const QString parent = point.left(point.lastIndexOf(QLatin1Char('/')));
    for (const platform::GvfsMounts::Mount &mount : gvfs->mounts()) {
        if (const std::optional<platform::GvfsMounts::Row> row = platform::GvfsMounts::accept(mount, {parent});
            row && row->mountPoint == point)
            return row->name;
    }
    return QString();
}

} // namespace

QJsonObject VolumeUsage::toJson() const
{
    return JsonObjectWriter()
        .put("volume", volume)
        .put("name", name)
        .put("total", total)
        .put("available", available)
        .put("system", system)
        .put("purgeable", purgeable)
        .put("userData", userData)
        .put("localBackups", localBackups)
        .object();
}

Decoded<VolumeUsage> VolumeUsage::fromJson(const QJsonValue &json, const JsonContext &context)
{
    // The keys must stay those toJson() writes: as each is required, renaming one makes records
    // already stored fail to decode.
    JsonObjectReader in(json, context);
    VolumeUsage usage;
    in.required("volume", usage.volume);
    in.required("name", usage.name);
    in.required("total", usage.total);
    in.required("available", usage.available);
    in.required("system", usage.system);
    in.required("purgeable", usage.purgeable);
    in.required("userData", usage.userData);
    in.required("localBackups", usage.localBackups);
    return in.finish(std::move(usage));
}

QCoro::Task<VolumeUsage> VolumeUsage::read(QUrl volume)
{
    // A named future: GCC 12 destroys some temporaries of a co_await expression twice.
    QFuture<VolumeUsage> reading = platform::ThreadPools::run(platform::ThreadPools::utility(), [volume] { return readNow(volume); });
    VolumeUsage usage = co_await reading;
    co_return usage;
}

VolumeUsage VolumeUsage::readNow(const QUrl &volume)
{
    VolumeUsage usage;
    usage.volume = volume;
    // When no path results, the record goes back with its URL, an empty name and zero sizes.
    const QString path = MountTable::normalizedPath(platform::localPath(volume).value_or(QString()));
    if (path.isEmpty())
        return usage;

    MountTable &table = MountTable::shared();
    const std::vector<MountEntry> entries = table.entries();
    const MountEntry *holding = MountTable::entryHolding(entries, path);
    const bool remote = holding && (!holding->gvfsType.isEmpty() || VolumeTraits::mayBeRemote(holding->fileSystemType));
    // True only for the share's own mount point; a folder deeper inside still counts as remote but
    // is named by its last component.
    const bool isShare = holding && !holding->gvfsType.isEmpty() && MountTable::normalizedPath(holding->mountPoint) == path;

    // Both stay 0 when the path has no native form or statvfs fails, so a failed read looks like a
    // volume of no size.
    qint64 plainTotal = 0;
    qint64 plainFree = 0;
    if (remote) {
        // The table's last values: its own jobs measure the share, never this read.
        plainTotal = holding->totalBytes;
        plainFree = holding->freeBytes;
    } else if (const std::optional<QByteArray> native = platform::nativePath(path)) {
        if (const std::expected<struct statvfs, int> status = platform::FileSystemCalls::shared().statvfs(*native)) {
            const MountSizes::Reading reading = MountSizes::fromStatus(*status);
            plainTotal = reading.totalBytes;
            plainFree = reading.freeBytes;
        }
    }

    if (path == QLatin1String("/"))
        usage.name = rootVolumeTitle();
    else if (isShare)
        usage.name = gvfsShareName(path);
    // localizedName() is asked only for volumes that are not remote.
    if (usage.name.isEmpty())
        usage.name = remote ? platform::displayText(platform::lastPathComponent(path)) : localizedName(volume);
    if (usage.name.isEmpty())
        usage.name = platform::displayText(platform::lastPathComponent(path));

    usage.total = plainTotal;
    usage.available = plainFree;
    usage.system = 0;
    usage.purgeable = 0;
    // Total 100 with 30 free gives 70; a table reporting 120 free of 100 gives 0 rather than -20.
    usage.userData = std::max<qint64>(0, usage.total - usage.available);
    usage.localBackups = 0;
    return usage;
}

} // namespace wf
