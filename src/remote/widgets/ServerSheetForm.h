#pragma once

#include "app/ServerSheetModel.h"

#include <QtWidgets/QWidget>

#include <optional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace wf {

class PillSegments;
class ServerFieldBox;
class ServerSheetDisclosure;
class ServerSheetRowLabel;
class ServerStatusCard;

/// The rows of the server sheet's idle form, drawn from and edited into its model. A new,
/// added or edited server shows, in reading order: the encryption of an FTP or WebDAV server,
/// "Server" with its help line, the port and path (SFTP), the share (SMB) or the path, the
/// user, the password or passphrase (none for the SSH agent), and for plain FTP a warning. A
/// reconnect shows only the user and the password. Every row is made once and shown under its
/// condition, so a change of scheme keeps what was typed and where the keyboard is. Each entry
/// is named by its row's label for assistive tools, and described by the failure that blames
/// it. Return in an entry submits. GUI thread.
class ServerSheetFields : public QWidget
{
    Q_OBJECT
public:
    ServerSheetFields(ServerSheetModel &model, QWidget *parent = nullptr);

    /// The entry that shows `field` now, when one does.
    QLineEdit *entryFor(ServerSheetModel::Field field) const;
    QAbstractButton *revealButton() const { return m_reveal; }

private:
    void refresh();
    QWidget *row(const QString &objectName, ServerSheetRowLabel *label, QWidget *control);

    ServerSheetModel &m_model;
    QWidget *m_ftpEncryption;
    QWidget *m_webdavEncryption;
    PillSegments *m_ftpPill;
    PillSegments *m_webdavPill;
    QWidget *m_hostGroup;
    QWidget *m_sftpRow;
    QWidget *m_shareRow;
    QWidget *m_pathRow;
    QWidget *m_userRow;
    QWidget *m_passwordRow;
    ServerSheetRowLabel *m_passwordLabel;
    QLabel *m_keyringNote;
    ServerStatusCard *m_ftpWarning;
    QLineEdit *m_host;
    QLineEdit *m_port;
    QLineEdit *m_sftpPath;
    QLineEdit *m_share;
    QLineEdit *m_path;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QAbstractButton *m_reveal;
};

/// The check boxes under the form, 90 px in: "Remember this server", "Only in this workspace"
/// (with a workspace) and "Mount on launch" (mounted kinds) for a new server, the last two off
/// while Remember is; "Mount on launch" when editing; "Update the saved password" (or
/// passphrase) when signing in again. GUI thread.
class ServerSheetToggles : public QWidget
{
    Q_OBJECT
public:
    ServerSheetToggles(ServerSheetModel &model, QWidget *parent = nullptr);

private:
    void refresh();

    ServerSheetModel &m_model;
    QCheckBox *m_remember;
    QCheckBox *m_onlyInWorkspace;
    QCheckBox *m_mountOnLaunch;
    QCheckBox *m_updateSaved;
};

/// The "Options" disclosure, 90 px in, and while open its panel on a faint chip: the SFTP
/// sign-in method, the agent's hint or the key file, the port (all but SFTP), the path or share
/// when signing in again, and the name with its hint. GUI thread.
class ServerSheetOptions : public QWidget
{
    Q_OBJECT
public:
    ServerSheetOptions(ServerSheetModel &model, QWidget *parent = nullptr);

    QLineEdit *entryFor(ServerSheetModel::Field field) const;
    ServerSheetDisclosure *disclosure() const { return m_disclosure; }
    QWidget *panel() const { return m_panel; }

private:
    void refresh();

    ServerSheetModel &m_model;
    ServerSheetDisclosure *m_disclosure;
    QWidget *m_panel;
    QWidget *m_authRow;
    PillSegments *m_authPill;
    QLabel *m_agentHint;
    QWidget *m_keyRow;
    QWidget *m_portRow;
    QWidget *m_pathRow;
    ServerSheetRowLabel *m_pathLabel;
    QLineEdit *m_key;
    QLineEdit *m_port;
    QLineEdit *m_path;
    QLineEdit *m_name;
};

/// What is being connected, read-only while the attempt runs, at 55 %: "Server" with the host
/// and port in use, "Username", and the key path or the password as bullets.
class ServerSheetSummary : public QWidget
{
    Q_OBJECT
public:
    ServerSheetSummary(ServerSheetModel &model, QWidget *parent = nullptr);

    void refresh();

private:
    ServerSheetModel &m_model;
    QLineEdit *m_address;
    QLineEdit *m_user;
    ServerSheetRowLabel *m_secretLabel;
    QLineEdit *m_secret;
};

/// A row of the server sheet: the label, 12 px, then the control.
QWidget *serverSheetRow(ServerSheetRowLabel *label, QWidget *control, QWidget *parent);
/// A help line under a control: 11 px, tertiary, 90 px in.
QLabel *serverSheetHelpLine(const QString &text, QWidget *parent);

} // namespace wf
