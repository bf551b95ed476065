#include "sidebar/StartPageServers.h"

#include "model/locations/RemoteConnectionSidebar.h"
#include "model/locations/RemoteScheme.h"
#include "model/locations/RemoteUrl.h"
#include "platform/Paths.h"

namespace wf {

QList<RemoteConnection> visibleServers(const QList<RemoteConnection> &saved, const QSet<QString> &hiddenIDs)
{
    QList<RemoteConnection> shown;
    for (const RemoteConnection &connection : saved) {
        if (!hiddenIDs.contains(connection.id()))
            shown.append(connection);
    }
    return shown;
}

std::optional<MountEntry> shareMount(const RemoteConnection &server, const std::vector<MountEntry> &mounts)
{
    if (isInAppScheme(server.scheme))
        return std::nullopt;
    for (const MountEntry &entry : mounts) {
        if (ownsMount(server, entry))
            return entry;
    }
    return std::nullopt;
}

QList<int> tabsLeavingServer(const RemoteConnection &server, const QList<QUrl> &locations,
                             const std::optional<MountEntry> &mount)
{
    QList<int> leaving;
    if (isInAppScheme(server.scheme)) {
        const QString key = server.sessionKey();
        for (int i = 0; i < int(locations.size()); ++i) {
            if (remoteServerKey(locations.at(i)) == key)
                leaving.append(i);
        }
        return leaving;
    }
    if (!mount)
        return leaving;
    const QString point = MountTable::normalizedPath(mount->mountPoint);
    for (int i = 0; i < int(locations.size()); ++i) {
        const std::optional<QString> path = platform::localPath(locations.at(i));
        if (path && platform::isSameOrInside(*path, point))
            leaving.append(i);
    }
    return leaving;
}

} // namespace wf
