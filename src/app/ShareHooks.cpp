#include "app/ShareHooks.h"

#include "account/AuthBridge.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "operations/FileTransferService.h"
#include "operations/ShareTransferRows.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarSectionsCache.h"
#include "views/ThumbnailCache.h"

#include <memory>

namespace wf {

ShareLinkService::Hooks shareHooks()
{
    ShareLinkService::Hooks hooks;
    hooks.islandHosts = [] { return FileTransferService::shared().islandHosts(); };
    hooks.rebuildSidebar = [] { SidebarSectionsCache::shared().setSections(buildSidebarSections()); };
    hooks.beginSignIn = [] { AuthBridge::shared().beginBrowserSignIn(false); };
    // At scale 1: a link's preview is 1024 pixels whatever the screen.
    hooks.thumbnail = [](QUrl url, double size) { return ThumbnailCache::shared().thumbnail(std::move(url), size, 1.0); };
    hooks.showPage = [](QPointer<BrowserState> pane, QUrl url) {
        if (pane)
            pane->navigate(url, true, false);
    };
    hooks.openSettings = [] {
        if (const WindowOpenerBridge::OpenSettingsAction &open = WindowOpenerBridge::shared().openSettings())
            open();
    };
    return hooks;
}

void installShareHooks()
{
    ShareLinkService::shared().setHooks(shareHooks());
    // Over the transfer service in force now: a test that installs its own installs again.
    static std::unique_ptr<ShareTransferRows> rows;
    rows = std::make_unique<ShareTransferRows>(FileTransferService::shared());
    ShareLinkService::shared().setTransfers(rows.get());
}

} // namespace wf
