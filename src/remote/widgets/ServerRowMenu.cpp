#include "remote/widgets/ServerRowMenu.h"

#include "app/AppState.h"
#include "app/SavedServerActions.h"
#include "browser/WindowRegistry.h"
#include "model/locations/RemoteConnection.h"
#include "model/locations/ServerStore.h"
#include "platform/AlertService.h"
#include "remote/ServerConnectRequest.h"
#include "remote/ServerConnection.h"
#include "sidebar/SidebarSections.h"
#include "window/widgets/MiniBarButton.h"
#include "workspaces/WorkspacesService.h"

#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtGui/QWindow>
#include <QtWidgets/QMenu>

namespace wf::ServerRowMenu {

namespace {

/// The top-level window of a window state, for an alert modal to it; none when it has none.
QObject *windowOf(const AppState *app)
{
    if (!app)
        return nullptr;
    for (const WindowEntry *entry : WindowRegistry::shared().windows()) {
        if (entry->appState() == app)
            return entry->window();
    }
    return nullptr;
}

} // namespace

void disconnect(const RemoteConnection &connection, AppState &app)
{
    disconnectSavedServer(connection, app);
}

void openSheet(const RemoteConnection &connection, AppState &app, bool focusName)
{
    app.setPendingServerConnect(
        ServerConnectRequest{QUuid::createUuid(), connection, QString(), std::nullopt, ServerSheetMode::edit, focusName, std::nullopt});
}

void confirmForgetServer(const RemoteConnection &connection, AppState *app, std::function<void(bool)> deleted)
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    //: The question before a saved server is deleted; the placeholder is its name
    alert.title = QObject::tr("Delete “%1”?").arg(connection.displayName());
    alert.message = QObject::tr("It leaves every workspace, and its saved password is deleted too. Nothing on the server is touched.");
    alert.buttons = {QObject::tr("Delete"), QObject::tr("Cancel")};
    alert.cancelButton = 1;
    alert.window = windowOf(app);
    platform::AlertService::shared().show(alert, app, [deleted = std::move(deleted)](int button) { deleted(button == 0); });
}

void deleteServer(const RemoteConnection &connection, AppState &app)
{
    disconnect(connection, app);
    ServerStore::shared().remove(connection);
}

void hideFromWorkspace(const RemoteConnection &connection, AppState &app)
{
    const std::optional<QString> workspace = app.activeWorkspaceID();
    if (!workspace)
        return;
    WorkspacesService::shared().hideServer(connection.id(), *workspace);
    app.applyWorkspaceServerVisibility();
}

void addActions(QMenu &menu, const SidebarItem &item, AppState &app)
{
    if (!item.id.startsWith(QLatin1String("server:")))
        return;
    const std::optional<RemoteConnection> connection = ServerStore::shared().connection(item.id);
    if (!connection)
        return;
    const QPointer<AppState> window(&app);
    const QString id = item.id;
    // Each row looks the server up again: it may have been edited or deleted since the menu opened.
    const auto saved = [id] { return ServerStore::shared().connection(id); };
    const auto icon = [](const char *symbol) { return MiniBarGlyph::menuIcon(QLatin1String(symbol)); };
    if (isServerConnected(*connection)) {
        //: A saved server's menu: ends its session or unmounts its share
        menu.addAction(icon("eject"), QObject::tr("Disconnect"), &menu, [window, saved] {
            if (const std::optional<RemoteConnection> now = saved(); now && window)
                disconnect(*now, *window);
        });
    } else {
        //: A saved server's menu: connects it and shows it, as a click on its row does
        menu.addAction(icon("bolt.horizontal"), QObject::tr("Connect"), &menu, [window, item] {
            if (window)
                item.open(*window);
        });
    }
    menu.addSeparator();
    menu.addAction(icon("pencil"), QObject::tr("Edit…"), &menu, [window, saved] {
        if (const std::optional<RemoteConnection> now = saved(); now && window)
            openSheet(*now, *window, false);
    });
    //: A saved server's menu: opens its sheet on the name field
    menu.addAction(icon("character.cursor.ibeam"), QObject::tr("Rename"), &menu, [window, saved] {
        if (const std::optional<RemoteConnection> now = saved(); now && window)
            openSheet(*now, *window, true);
    });
    menu.addSeparator();
    if (app.activeWorkspace()) {
        //: A saved server's menu: the server leaves this workspace's sidebar and stays in the others
        menu.addAction(icon("eye.slash"), QObject::tr("Hide from This Workspace"), &menu, [window, saved] {
            if (const std::optional<RemoteConnection> now = saved(); now && window)
                hideFromWorkspace(*now, *window);
        });
    }
    // Qt menus have no destructive look: Delete stays last, after its own question.
    menu.addAction(icon("trash"), QObject::tr("Delete Server…"), &menu, [window, saved] {
        const std::optional<RemoteConnection> now = saved();
        if (!now || !window)
            return;
        confirmForgetServer(*now, window, [window, server = *now](bool deleted) {
            if (deleted && window)
                deleteServer(server, *window);
        });
    });
}

} // namespace wf::ServerRowMenu
