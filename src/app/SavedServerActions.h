#pragma once

#include <QtCore/QPointer>

#include <QCoro/QCoroTask>

namespace wf {

class AppState;
class BrowserState;
struct RemoteConnection;

/// Connects to a saved server for a window: the registry's connect with the password the keyring
/// holds for it (empty when none is stored), the session then showing the server in `pane`.
/// Success notes the connection in the server store; a failure sets the window's server request
/// in reconnect mode (a fresh id, the connection, that password, the failure, the name field not
/// focused), which opens its server sheet. The window is checked again after each wait. GUI
/// thread.
QCoro::Task<> connectSavedServer(RemoteConnection connection, QPointer<AppState> app, QPointer<BrowserState> pane);

/// Disconnects a saved server in one window: first every pane of `app` on it (its tabs and the
/// panes of its layout that are no tab, allBrowsers()) goes to the start page with history
/// (tabsLeavingServer(): by session key for sftp, ftp and ftps; inside the share's mount,
/// found in the mount table by its source, for smb, webdav and davs); then the session is
/// closed (also when none is open) or the share's mount ejected (a failure only beeps; without
/// a mount nothing is ejected); then the sidebar's sections are rebuilt. Panes of other
/// windows stay. GUI thread.
void disconnectSavedServer(const RemoteConnection &connection, AppState &app);

} // namespace wf
