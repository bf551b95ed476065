#include "app/SavedServerActions.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/SettledFuture.h"
#include "model/MountTable.h"
#include "model/locations/RemoteConnection.h"
#include "model/locations/RemoteScheme.h"
#include "model/locations/ServerStore.h"
#include "operations/FileOperations.h"
#include "platform/Paths.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/ServerConnectRequest.h"
#include "remote/ServerPasswordStore.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarSectionsCache.h"
#include "sidebar/StartPage.h"
#include "sidebar/StartPageServers.h"

#include <QtCore/QUuid>

namespace wf {

QCoro::Task<> connectSavedServer(RemoteConnection connection, QPointer<AppState> app, QPointer<BrowserState> pane)
{
    // The keyring may show its unlock prompt meanwhile; the pane and window are checked after.
    QFuture<std::optional<QString>> stored = ServerPasswordStore::shared().password(connection.id());
    const std::optional<std::optional<QString>> read = co_await settled(stored);
    const QString password = read.value_or(std::nullopt).value_or(QString());
    const auto show = [pane](const QUrl &location) {
        if (pane)
            showServerLocation(location, *pane);
    };
    QCoro::Task<RemoteSessionRegistry::ShownLocation> connecting = RemoteSessionRegistry::shared().connect(connection, password, show);
    const RemoteSessionRegistry::ShownLocation connected = co_await std::move(connecting);
    if (connected) {
        ServerStore::shared().noteConnected(connection);
        co_return;
    }
    if (!app)
        co_return;
    app->setPendingServerConnect(ServerConnectRequest::afterFailure(connection, password, connected.error(), ServerSheetMode::reconnect));
}

void disconnectSavedServer(const RemoteConnection &connection, AppState &app)
{
    const std::optional<MountEntry> mount = shareMount(connection, MountTable::shared().entries(true));
    // Every pane of the window, not only its tabs: a split pane left on the server would reopen
    // the session at its next reload.
    const QList<BrowserState *> panes = app.allBrowsers();
    QList<QUrl> locations;
    for (const BrowserState *pane : panes)
        locations.append(pane->currentURL());
    for (const int index : tabsLeavingServer(connection, locations, mount))
        panes.at(index)->navigate(StartPage::pageURL(), true, false);
    if (isInAppScheme(connection.scheme))
        RemoteSessionRegistry::shared().disconnect(connection.sessionKey());
    else if (mount)
        FileOperations::ejectQuietly(platform::fileUrl(MountTable::normalizedPath(mount->mountPoint)));
    SidebarSectionsCache::shared().setSections(buildSidebarSections());
}

} // namespace wf
