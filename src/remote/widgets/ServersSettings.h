#pragma once

#include "remote/ServerImport.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QComboBox;
class QDialog;
class QLabel;
class QVBoxLayout;

namespace wf {

class CapsuleSegments;
class PillStyleButton;
class ServerImportSheet;
class ServerRow;
class SettingsRow;
class SettingsToggle;

/// The Servers page of the settings window: the header with Import and Add Server and the line
/// of the last import; the saved servers by protocol group, one ServerRow each (or, with none,
/// how to add one); then the defaults of remote work, each written as soon as its control
/// changes. It follows the saved servers and the server preferences wherever they change.
/// Import reads the other tools' files on the utility pool, its button disabled meanwhile;
/// the sheets (edit, add, import) are modal to the page's window. GUI thread.
class ServersSettings : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kParallelTransfersKey = "Wrenfold.settings.parallelTransfers";
    static constexpr const char *kSpeedLimitKey = "Wrenfold.settings.transferSpeedLimit";

    explicit ServersSettings(QWidget *parent = nullptr);

    PillStyleButton *importButton() const { return m_import; }
    PillStyleButton *addButton() const { return m_add; }
    /// The result of the last import; hidden while empty.
    QLabel *importResultLabel() const { return m_result; }
    /// The group titles shown, in order.
    QStringList groupTitles() const;
    QList<ServerRow *> serverRows() const;
    /// The empty state's card, when no server is saved.
    QWidget *emptyState() const { return m_empty; }
    SettingsToggle *sidebarSwitch() const { return m_sidebar; }
    SettingsToggle *reconnectSwitch() const { return m_reconnect; }
    SettingsToggle *passwordsSwitch() const { return m_passwords; }
    SettingsRow *passwordsRow() const { return m_passwordsRow; }
    QComboBox *transfersMenu() const { return m_transfers; }
    QComboBox *speedMenu() const { return m_speed; }
    CapsuleSegments *authSegments() const { return m_auth; }
    /// The sheet open now (edit, add or import), if any.
    QDialog *openSheet() const;

    /// Looks for new servers in FileZilla and the SSH config, off the GUI thread.
    void runImport();
    /// Saves the chosen candidates in order, then reports how many.
    void importChosen(const QList<ServerImport::Candidate> &candidates);

private:
    void rebuildServers();
    void updateTabOrder();
    void readDefaults();
    void readKeyring();
    void fillMenu(QComboBox *menu, const QList<qint64> &choices, qint64 stored, const std::function<QString(qint64)> &label);
    void showSheet(QDialog *sheet);
    void showResult(const QString &text);

    PillStyleButton *m_import;
    PillStyleButton *m_add;
    QLabel *m_result;
    QVBoxLayout *m_servers;
    QWidget *m_empty = nullptr;
    SettingsToggle *m_sidebar;
    SettingsToggle *m_reconnect;
    SettingsToggle *m_passwords;
    SettingsRow *m_passwordsRow = nullptr;
    QComboBox *m_transfers;
    QComboBox *m_speed;
    CapsuleSegments *m_auth = nullptr;
    QPointer<QDialog> m_sheet;
    bool m_keyringRuns = false;
    bool m_importing = false;
};

} // namespace wf
