#pragma once

#include "model/locations/RemoteScheme.h"
#include "remote/ServerConnectRequest.h"
#include "ui/widgets/WindowSheet.h"

#include <QtCore/QPointer>

#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace wf {

class BrowserState;
class ServerSheetModel;
class ServerStatusCard;

/// The sheet that connects to a server, adds one, edits one or signs in again: 480 px wide, the
/// header, the phase's content (idle: the scheme's hint, the rows, the failure or the passed
/// test, a reconnect's failure above the rows; connecting: its card), a divider at 50 % and the
/// footer, all drawn from its ServerSheetModel; the window title follows the model's title. In
/// edit mode the rows hold the saved server's fields, and Save puts the edited server in place of
/// the saved one (ServerStore::update()) without connecting. Every dismissal, Escape included,
/// ends in finished(). GUI thread.
class ServerSheet : public WindowSheet
{
    Q_OBJECT

public:
    /// The sheet for `request`, opened over the window whose active pane is `activeBrowser`.
    ServerSheet(const ServerConnectRequest &request, BrowserState *activeBrowser, QWidget *parent = nullptr);

    static constexpr int kWidth = 480;

    const ServerConnectRequest &request() const { return m_request; }
    /// What the sheet draws and edits.
    ServerSheetModel &model() const;
    BrowserState *activeBrowser() const;

    /// Edit mode: the server as the fields describe it; none, with the reason shown under the
    /// fields, when the server field is blank or the port is no number from 1 to 65535.
    std::optional<RemoteConnection> editedConnection();
    /// Edit mode: saves the edited server in place of the saved one and closes the sheet; a
    /// form that describes no server stays open with its reason.
    void save();

private:
    void buildEditForm();
    /// Follows the model: the window title, the phase's content and the cards.
    void refresh();

    ServerConnectRequest m_request;
    QPointer<BrowserState> m_activeBrowser;
    ServerSheetModel *m_model;
    QWidget *m_idle = nullptr;
    QLabel *m_hint = nullptr;
    QVBoxLayout *m_rows = nullptr;
    ServerStatusCard *m_passed = nullptr;
    ServerStatusCard *m_connecting = nullptr;
    QHBoxLayout *m_footer = nullptr;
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
