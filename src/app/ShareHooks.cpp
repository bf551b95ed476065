#include "app/ShareHooks.h"

#include "account/AuthBridge.h"
#include "operations/FileTransferService.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarSectionsCache.h"
#include "views/ThumbnailCache.h"

namespace wf {

ShareLinkService::Hooks shareHooks()
{
    ShareLinkService::Hooks hooks;
    hooks.islandHosts = [] { return FileTransferService::shared().islandHosts(); };
    hooks.rebuildSidebar = [] { SidebarSectionsCache::shared().setSections(buildSidebarSections()); };
    hooks.beginSignIn = [] { AuthBridge::shared().beginBrowserSignIn(false); };
    // At scale 1: a link's preview is 1024 pixels whatever the screen.
    hooks.thumbnail = [](QUrl url, double size) { return ThumbnailCache::shared().thumbnail(std::move(url), size, 1.0); };
    return hooks;
}

void installShareHooks()
{
    ShareLinkService::shared().setHooks(shareHooks());
}

} // namespace wf
