#include "window/FolderMenuRules.h"

#include "model/locations/VirtualLocations.h"
#include "model/locations/LocationPredicates.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "window/FileManagerReveal.h"

namespace wf {

bool FolderMenuRules::fileManagerActionsOn()
{
    return platform::DefaultsStore::shared().boolValue(QString::fromLatin1(kShowFileManagerKey)).value_or(false)
        && FileManagerReveal::reachesAnotherFileManager();
}

bool FolderMenuRules::offersFileManager(const QUrl &url)
{
    // The cheap location test first: the bus is asked only where the row could show.
    return isOrdinaryFolder(url) && fileManagerActionsOn();
}

bool FolderMenuRules::offersTerminal(const QUrl &url)
{
    // A page of the app's own or an archive's inside has no folder on disk to open a shell in.
    return !isRemoteOrNetworkMount(url) && isOrdinaryFolder(url);
}

QString FolderMenuRules::copyablePath(const QUrl &url)
{
    if (url.isLocalFile())
        return platform::localPathOrEmpty(url);
    return url.path();
}

} // namespace wf
