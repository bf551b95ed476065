#include "app/ShareHooks.h"

#include "account/AuthBridge.h"
#include "operations/FileTransferService.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarSectionsCache.h"

namespace wf {

ShareLinkService::Hooks shareHooks()
{
    ShareLinkService::Hooks hooks;
    hooks.islandHosts = [] { return FileTransferService::shared().islandHosts(); };
    hooks.rebuildSidebar = [] { SidebarSectionsCache::shared().setSections(buildSidebarSections()); };
    hooks.beginSignIn = [] { AuthBridge::shared().beginBrowserSignIn(false); };
    return hooks;
}

void installShareHooks()
{
    ShareLinkService::shared().setHooks(shareHooks());
}

} // namespace wf
