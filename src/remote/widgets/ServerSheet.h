#pragma once

#include "model/locations/RemoteScheme.h"
#include "remote/ServerConnectRequest.h"
#include "ui/widgets/WindowSheet.h"

#include <QtCore/QPointer>

namespace wf {

class BrowserState;

/// The sheet that connects to a server, adds one or edits one.
// TODO(stand-in): the sheet itself (form, options, connecting); only its title, Close button
// and the remembered scheme are here.
class ServerSheet : public WindowSheet
{
    Q_OBJECT

public:
    /// The sheet for `request`, opened over the window whose active pane is `activeBrowser`.
    ServerSheet(const ServerConnectRequest &request, BrowserState *activeBrowser, QWidget *parent = nullptr);

    const ServerConnectRequest &request() const { return m_request; }
    BrowserState *activeBrowser() const;

    /// The scheme a new server starts with: the scheme whose raw value is stored under
    /// "Wrenfold.settings.servers.lastScheme", smb when the key is missing or holds anything
    /// else. GUI thread.
    static RemoteScheme lastUsedScheme();
    /// Stores `scheme`'s raw value as the one a new server starts with. GUI thread.
    static void rememberScheme(RemoteScheme scheme);

private:
    ServerConnectRequest m_request;
    QPointer<BrowserState> m_activeBrowser;
};

} // namespace wf
