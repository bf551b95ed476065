#pragma once

#include "model/locations/RemoteScheme.h"
#include "remote/ServerConnectRequest.h"
#include "ui/widgets/WindowSheet.h"

#include <QtCore/QPointer>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace wf {

class BrowserState;

/// The sheet that connects to a server, adds one or edits one. In edit mode it holds the saved
/// server's fields, and Save puts the edited server in place of the saved one
/// (ServerStore::update()) without connecting.
// TODO(stand-in): the sheet of the other modes (scheme tiles, options, connecting, trust,
// failures); they show only their title and the Close button.
class ServerSheet : public WindowSheet
{
    Q_OBJECT

public:
    /// The sheet for `request`, opened over the window whose active pane is `activeBrowser`.
    ServerSheet(const ServerConnectRequest &request, BrowserState *activeBrowser, QWidget *parent = nullptr);

    const ServerConnectRequest &request() const { return m_request; }
    BrowserState *activeBrowser() const;

    /// Edit mode: the server as the fields describe it; none, with the reason shown under the
    /// fields, when the server field is blank or the port is no number from 1 to 65535.
    std::optional<RemoteConnection> editedConnection();
    /// Edit mode: saves the edited server in place of the saved one and closes the sheet; a
    /// form that describes no server stays open with its reason.
    void save();

private:
    void buildEditForm();

    ServerConnectRequest m_request;
    QPointer<BrowserState> m_activeBrowser;
    QLineEdit *m_host = nullptr;
    QLineEdit *m_port = nullptr;
    QLineEdit *m_path = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_problem = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace wf
