#include "window/WindowActions.h"

#include "model/locations/RemoteUrl.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

namespace wf {

namespace {

const QString kTabGroupsKey = QStringLiteral("Wrenfold.settings.tabGroups");
const QString kPagesPrefix = QStringLiteral("/__wrenfold__/");

} // namespace

bool WindowActions::tabGroupsEnabled()
{
    return platform::DefaultsStore::shared().boolValue(kTabGroupsKey).value_or(true);
}

bool WindowActions::isGroupableLocation(const QUrl &url)
{
    // Devices and the servers the app serves itself; smb and WebDAV addresses are not.
    if (isInAppRemote(url))
        return true;
    const std::optional<QString> path = platform::localPath(url);
    return path && !path->startsWith(kPagesPrefix);
}

} // namespace wf
