#pragma once

#include <functional>

class QMenu;

namespace wf {

class AppState;
struct RemoteConnection;
struct SidebarItem;

/// The menu of a saved server's sidebar row, and what its rows do.
// TODO(stand-in): the rows "Rename" and "Hide from This Workspace".
namespace ServerRowMenu {

/// Disconnects the server in the window of `app` (disconnectSavedServer()).
void disconnect(const RemoteConnection &connection, AppState &app);

/// For a saved server's row ("server:"): "Connect", which opens the row, or while connected
/// "Disconnect"; then "Edit…", which opens the window's server sheet to edit it, and "Delete
/// Server…", which asks first. Nothing for any other row.
void addActions(QMenu &menu, const SidebarItem &item, AppState &app);

/// Asks the window for the server sheet editing the saved server (a fresh request in edit
/// mode, no password typed, no failure).
void openSheet(const RemoteConnection &connection, AppState &app, bool focusName);

/// "Delete “<name>”?", its explanation, then "Delete" and "Cancel" (Escape), modal to `app`'s
/// window; `deleted` hears true when the person chose Delete.
void confirmForgetServer(const RemoteConnection &connection, AppState *app, std::function<void(bool)> deleted);

/// What "Delete Server…" does once the person agreed: the window's tabs leave the server and
/// it is disconnected, then the saved server is removed with what belongs to it.
void deleteServer(const RemoteConnection &connection, AppState &app);

} // namespace ServerRowMenu
} // namespace wf
