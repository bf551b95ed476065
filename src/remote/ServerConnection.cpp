#include "remote/ServerConnection.h"

#include "model/MountTable.h"
#include "model/locations/RemoteConnection.h"
#include "model/locations/RemoteConnectionSidebar.h"
#include "remote/RemoteSessionRegistry.h"

#include <algorithm>

namespace wf {

bool isServerConnected(const RemoteConnection &connection)
{
    if (isInAppScheme(connection.scheme))
        return RemoteSessionRegistry::shared().hasSession(connection.sessionKey());
    // A fresh read: a share unmounted a moment ago must not show as connected for 2 s more.
    const std::vector<MountEntry> mounts = MountTable::shared().entries(true);
    return std::any_of(mounts.cbegin(), mounts.cend(), [&](const MountEntry &mount) { return ownsMount(connection, mount); });
}

} // namespace wf
