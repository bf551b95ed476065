#pragma once

namespace wf {

class AppState;
struct RemoteConnection;

/// The menu of a saved server's sidebar row, and what its rows do.
// TODO(stand-in): the menu itself and a real disconnect (closing the session or unmounting the
// share, and moving the window's tabs off the server); until then disconnect() is only recorded.
namespace ServerRowMenu {

/// Disconnects the server in the window of `app`.
void disconnect(const RemoteConnection &connection, AppState &app);

} // namespace ServerRowMenu
} // namespace wf
