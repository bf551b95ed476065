#include "remote/widgets/ServerRowMenu.h"

#include "app/AppState.h"
#include "app/SavedServerActions.h"
#include "model/locations/RemoteConnection.h"
#include "model/locations/ServerStore.h"
#include "remote/ServerConnection.h"
#include "sidebar/SidebarSections.h"

#include <QtCore/QPointer>
#include <QtWidgets/QMenu>

namespace wf::ServerRowMenu {

void disconnect(const RemoteConnection &connection, AppState &app)
{
    disconnectSavedServer(connection, app);
}

void addActions(QMenu &menu, const SidebarItem &item, AppState &app)
{
    if (!item.id.startsWith(QLatin1String("server:")))
        return;
    const std::optional<RemoteConnection> connection = ServerStore::shared().connection(item.id);
    if (!connection)
        return;
    const QPointer<AppState> window(&app);
    menu.addAction(QObject::tr("Connect"), &menu, [window, item] {
        if (window)
            item.open(*window);
    });
    if (isServerConnected(*connection)) {
        const QString id = item.id;
        menu.addAction(QObject::tr("Disconnect"), &menu, [window, id] {
            if (const std::optional<RemoteConnection> now = ServerStore::shared().connection(id); now && window)
                disconnect(*now, *window);
        });
    }
}

} // namespace wf::ServerRowMenu
