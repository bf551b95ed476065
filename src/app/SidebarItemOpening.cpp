// SidebarItem::open(), declared with the sidebar's rows: opening a row acts on a window and
// its panes, which lie above the sidebar's own code, so its body lives with the window state.

#include "sidebar/SidebarSections.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "model/locations/LocationPredicates.h"
#include "model/locations/ServerStore.h"
#include "operations/FileOperations.h"
#include "platform/Paths.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/ServerConnectRequest.h"
#include "remote/ServerPasswordStore.h"
#include "sidebar/SmartFoldersService.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QUuid>

namespace wf {

namespace {

/// Connects to a saved server; the session shows the server in `pane` once open. A failure
/// opens the window's server sheet to connect again, with the failure shown.
QCoro::Task<> connectSavedServer(RemoteConnection connection, QPointer<AppState> app, QPointer<BrowserState> pane)
{
    const auto storedPassword = [&connection] {
        return ServerPasswordStore::shared().password(connection.id()).value_or(QString());
    };
    const auto show = [pane](const QUrl &location) {
        if (pane)
            pane->navigate(location, true, false);
    };
    const RemoteSessionRegistry::Connected connected =
        co_await RemoteSessionRegistry::shared().connect(connection, storedPassword(), show);
    if (connected) {
        ServerStore::shared().noteConnected(connection);
        co_return;
    }
    if (!app)
        co_return;
    app->setPendingServerConnect(ServerConnectRequest{QUuid::createUuid(), connection, storedPassword(),
                                                      RemoteFailure::make(connected.error(), connection),
                                                      ServerSheetMode::reconnect, false});
}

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
    if (!isPlaceholder)
        pane->navigate(url, true, false);
}

} // namespace wf
