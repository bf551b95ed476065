#pragma once

#include <functional>

class QMenu;

namespace wf {

class AppState;
struct RemoteConnection;
struct SidebarItem;

/// The menu of a saved server's sidebar row, icon-rail button and start-page card, and what
/// its rows do. Built afresh each time it opens.
namespace ServerRowMenu {

/// Disconnects the server in the window of `app` (disconnectSavedServer()).
void disconnect(const RemoteConnection &connection, AppState &app);

/// For a saved server's row ("server:"): "Connect", which opens the row, or while connected
/// "Disconnect"; a divider; "Edit…" and "Rename", which open the window's server sheet to edit
/// it (Rename on its name); a divider; "Hide from This Workspace" while a workspace is active;
/// "Delete Server…", which asks first. Nothing for any other row, nor for a server no longer
/// saved.
void addActions(QMenu &menu, const SidebarItem &item, AppState &app);

/// Hides the server from the window's active workspace and applies the workspace's hidden
/// servers to the sidebar; nothing without an active workspace. The server stays saved.
void hideFromWorkspace(const RemoteConnection &connection, AppState &app);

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
