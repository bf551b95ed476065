#pragma once

#include <QtWidgets/QWidget>

class QVBoxLayout;

namespace wf {

class AuthBridge;
class AuthClient;
class SettingsGroup;
class SettingsPageHeader;
class SettingsRow;

/// The Account page of the settings: one row that follows the sign-in state (signed out,
/// waiting for the browser, signing in, failed, signed in) with the action that state offers,
/// and a note while the session lives only until Wrenfold quits. Showing the page is a first
/// use of the account: it starts the session's read from the keyring. GUI thread.
class AccountSettings : public QWidget
{
    Q_OBJECT
public:
    /// Over `bridge` and `client` (not owned); the app's own by default.
    explicit AccountSettings(QWidget *parent = nullptr);
    AccountSettings(AuthBridge &bridge, AuthClient &client, QWidget *parent = nullptr);
    ~AccountSettings() override;

    SettingsPageHeader *header() const { return m_header; }
    /// The row of the sign-in state.
    SettingsRow *stateRow() const { return m_stateRow; }
    /// The note of a session kept until quitting; none otherwise.
    SettingsRow *keyringRow() const { return m_keyringRow; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    QWidget *trailingForState();

    AuthBridge &m_bridge;
    AuthClient &m_client;
    SettingsPageHeader *m_header;
    QVBoxLayout *m_groupHolder;
    SettingsGroup *m_group = nullptr;
    SettingsRow *m_stateRow = nullptr;
    SettingsRow *m_keyringRow = nullptr;
    bool m_rebuildScheduled = false;
};

} // namespace wf
