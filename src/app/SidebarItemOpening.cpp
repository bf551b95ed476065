// SidebarItem::open(), declared with the sidebar's rows: opening a row acts on a window and
// its panes, which lie above the sidebar's own code, so its body lives with the window state.

#include "sidebar/SidebarSections.h"

#include "app/AppState.h"
#include "app/SavedServerActions.h"
#include "browser/BrowserState.h"
#include "model/locations/LocationPredicates.h"
#include "model/locations/ServerStore.h"
#include "operations/FileOperations.h"
#include "platform/Paths.h"
#include "sidebar/SmartFoldersService.h"

#include <QtCore/QPointer>

namespace wf {

namespace {

/// Opens a pinned item: a folder (a link followed to it) in the pane, anything else with its
/// application, under the URL that was pinned.
void openPin(const QUrl &pinned, BrowserState &pane)
{
    QString target = platform::localPathOrEmpty(pinned);
    // A link on a network mount stays as it is: resolving it would touch the share.
    if (!target.isEmpty() && !isRemoteOrNetworkMount(pinned))
        target = platform::resolvingSymlinks(target);
    if (!target.isEmpty() && pathKindWithoutBlocking(target) == PathKindWithoutBlocking::Folder) {
        pane.navigate(platform::fileUrl(target), true, false);
        return;
    }
    FileOperations::open(pinned);
}

} // namespace

void SidebarItem::open(AppState &app) const
{
    app.setSelectedSidebarItemID(id);
    BrowserState *active = app.activeBrowser();
    BrowserState *pane = active && active->serverOwner() ? active->serverOwner() : active;

    if (id.startsWith(QLatin1String("device:"))) {
        if (!pane)
            return;
        pane->setSortKey(SortKey::dateAdded);
        pane->setSortAscending(false);
        pane->navigate(url, true, false);
        return;
    }
    if (const std::optional<RemoteConnection> server = ServerStore::shared().connection(id)) {
        // The connection is the active pane's own, not its owner's: a companion asks for it.
        connectSavedServer(*server, &app, active);
        return;
    }
    if (!pane)
        return;
    if (const std::optional<SmartFolder> search = SmartFoldersService::shared().folder(url)) {
        pane->openSmartFolder(*search);
        return;
    }
    if (id.startsWith(QLatin1String("pin:"))) {
        openPin(url, *pane);
        return;
    }
    pane->navigate(url, true, false);
}

} // namespace wf
