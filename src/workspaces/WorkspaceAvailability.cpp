#include "workspaces/WorkspaceAvailability.h"

#include "browser/LocationRelations.h"
#include "model/VolumeTraits.h"
#include "model/locations/LocationNames.h"
#include "model/locations/VolumeRoot.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"


#include <sys/stat.h>

namespace wf {

QString WorkspaceAvailability::Problem::message() const
{
    switch (kind) {
    case Kind::driveNotConnected:
        //: Workspace tab row: the drive holding this folder is not plugged in or mounted
        return tr("“%1” isn’t connected").arg(volume);
    case Kind::missing:
        //: Workspace tab row: a saved folder no longer exists
        return tr("Folder was moved or deleted");
    }
    return QString();
}

WorkspaceAvailability::Probe WorkspaceAvailability::Probe::system()
{
    Probe probe;
    probe.isOnUnmountedVolume = [](const QUrl &url) { return wf::isOnUnmountedVolume(url); };
    probe.isFolder = [](const QString &path) {
        const std::optional<QByteArray> native = platform::nativePath(path);
        if (!native)
            return false;
        const std::expected<struct statx, int> status =
            platform::FileSystemCalls::shared().statx(*native, AT_STATX_SYNC_AS_STAT, STATX_TYPE);
        return status && S_ISDIR(status->stx_mode);
    };
    return probe;
}

std::optional<WorkspaceAvailability::Problem> WorkspaceAvailability::problem(const QUrl &url,
                                                                             const std::vector<MountEntry> &mounts,
                                                                             const Probe &probe)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const std::optional<QString> local = platform::localPath(url);
    if (!local)
        return Problem{Problem::Kind::missing, {}};
    const QString path = platform::canonicalPath(*local);
    if (path.startsWith(QLatin1StringView(kVirtualPagePrefix)))
        return std::nullopt; // the app's own pages are always there
    if (const std::optional<VolumeRoot> volume = volumeRoot(path); volume && probe.isOnUnmountedVolume(url))
        return Problem{Problem::Kind::driveNotConnected, platform::displayText(volume->name)};
    // A share may hang for as long as its server does: what lies on one is taken as there.
    if (const MountEntry *entry = MountTable::entryHolding(mounts, path);
        entry && VolumeTraits::mayBeRemote(entry->fileSystemType))
        return std::nullopt;
    if (probe.isFolder(path))
        return std::nullopt;
    return Problem{Problem::Kind::missing, {}};
}

QHash<QUrl, WorkspaceAvailability::Problem> WorkspaceAvailability::problemsNow(const QList<QUrl> &urls, const Probe &probe)
{
    // Read once for every folder; the unmounted-volume test then answers from the same read.
    const std::vector<MountEntry> mounts = MountTable::shared().entries(true);
    QHash<QUrl, Problem> found;
    for (const QUrl &url : urls) {
        if (found.contains(url))
            continue;
        if (const std::optional<Problem> problem = WorkspaceAvailability::problem(url, mounts, probe))
            found.insert(url, *problem);
    }
    return found;
}

QFuture<QHash<QUrl, WorkspaceAvailability::Problem>> WorkspaceAvailability::problems(const QList<QUrl> &urls)
{
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [urls] { return problemsNow(urls); });
}

} // namespace wf
