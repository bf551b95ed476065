#pragma once

class QMenu;

namespace wf {

class AppState;
struct RemoteConnection;
struct SidebarItem;

/// The menu of a saved server's sidebar row, and what its rows do.
// TODO(stand-in): the server row's own menu (edit, rename, hide and delete).
namespace ServerRowMenu {

/// Disconnects the server in the window of `app` (disconnectSavedServer()).
void disconnect(const RemoteConnection &connection, AppState &app);

/// For a saved server's row ("server:"): "Connect", which opens the row, and while connected
/// "Disconnect". Nothing for any other row.
void addActions(QMenu &menu, const SidebarItem &item, AppState &app);

} // namespace ServerRowMenu
} // namespace wf
