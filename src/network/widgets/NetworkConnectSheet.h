#pragma once

#include "network/SmbTools.h"
#include "remote/RemoteError.h"
#include "ui/widgets/WindowSheet.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace wf {

/// The sign-in sheet of the Network page for one SMB computer: "Guest" or "Registered user"
/// with a name and password, and whether to remember the password in the keyring (off and
/// disabled, with a note, while no keyring answers). Connect lists the computer's shares with
/// what was given; on success the callback gets the user, password, remember choice and
/// shares, then the sheet closes; otherwise it says why and stays. Cancel (Escape) closes at
/// once, and the answer of an attempt still running is then dropped. Return connects while
/// Connect is enabled. Window-modal, 400 px wide. Stores nothing itself. GUI thread.
///
/// Opened for a share the person clicked, the sheet also mounts it (setMounting()) once the
/// listing worked, and stays with the reason when the mount fails.
class NetworkConnectSheet : public WindowSheet
{
    Q_OBJECT
public:
    using Listing = std::function<QCoro::Task<std::optional<QList<NetworkShare>>>(QString host, QString user, QString password)>;
    using Authenticated = std::function<void(std::optional<QString> user, std::optional<QString> password, bool remember,
                                             QList<NetworkShare> shares)>;

    /// Mounts the clicked share with the user, password and remember choice; answers why it
    /// failed, none once mounted.
    using Mounting = std::function<QCoro::Task<std::optional<RemoteError>>(std::optional<QString> user,
                                                                          std::optional<QString> password, bool remember)>;

    NetworkConnectSheet(QString host, Listing listing, Authenticated onAuthenticated, QWidget *parent = nullptr);

    /// Connect mounts with `mounting` after the listing, before the sheet closes.
    void setMounting(Mounting mounting) { m_mounting = std::move(mounting); }

    bool isRegistered() const;
    bool isBusy() const { return m_busy; }
    QString error() const;
    QPushButton *connectButton() const { return m_connect; }

    void connectNow();

private:
    QCoro::Task<> attempt(std::optional<QString> user, std::optional<QString> password);
    void update();
    void setError(const QString &text);

    QString m_host;
    Listing m_listing;
    Authenticated m_onAuthenticated;
    Mounting m_mounting;
    bool m_busy = false;
    bool m_abandoned = false;
    bool m_keyringMissing = false;
    QRadioButton *m_guest = nullptr;
    QRadioButton *m_registered = nullptr;
    QWidget *m_fields = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_remember = nullptr;
    QLabel *m_keyringNote = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_connect = nullptr;
};

} // namespace wf
