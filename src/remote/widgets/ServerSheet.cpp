#include "remote/widgets/ServerSheet.h"

#include "app/ServerSheetModel.h"

#include "browser/BrowserState.h"
#include "model/locations/ServerStore.h"
#include "platform/DefaultsStore.h"
#include "platform/GuardedContinuation.h"
#include "remote/ServerPasswordStore.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace wf {

namespace {
QString titleFor(const ServerConnectRequest &request)
{
    switch (request.mode) {
    case ServerSheetMode::connect: return ServerSheet::tr("Connect to Server");
    case ServerSheetMode::add: return ServerSheet::tr("Add Server");
    case ServerSheetMode::edit: return request.connection.displayName();
    case ServerSheetMode::reconnect: return ServerSheet::tr("Reconnect to Server");
    }
    return ServerSheet::tr("Connect to Server");
}

QLineEdit *entry(const QString &text, const QString &accessibleName, const QString &objectName, QWidget *parent)
{
    auto *field = new QLineEdit(text, parent);
    field->setAccessibleName(accessibleName);
    field->setObjectName(objectName);
    return field;
}

} // namespace

ServerSheet::ServerSheet(const ServerConnectRequest &request, BrowserState *activeBrowser, QWidget *parent)
    : WindowSheet(titleFor(request), parent)
    , m_request(request)
    , m_activeBrowser(activeBrowser)
{
    setObjectName(QStringLiteral("serverSheet"));
    if (m_request.mode == ServerSheetMode::edit)
        buildEditForm();
}

BrowserState *ServerSheet::activeBrowser() const
{
    return m_activeBrowser;
}

void ServerSheet::buildEditForm()
{
    const RemoteConnection &saved = m_request.connection;
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);

    //: Label of the server sheet's host field
    const QString hostLabel = tr("Server");
    m_host = entry(saved.host, hostLabel, QStringLiteral("server.host"), this);
    form->addRow(hostLabel, m_host);
    //: Label of the server sheet's port field
    const QString portLabel = tr("Port");
    m_port = entry(saved.port ? QString::number(*saved.port) : QString(), portLabel, QStringLiteral("server.port"), this);
    m_port->setPlaceholderText(QString::number(defaultPort(saved.scheme)));
    form->addRow(portLabel, m_port);
    //: Label of the server sheet's share field (SMB) or folder path field (the other kinds)
    const QString pathLabel = saved.scheme == RemoteScheme::smb ? tr("Share") : tr("Path");
    m_path = entry(ServerSheetModel::sharePathText(saved.path, saved.scheme), pathLabel, QStringLiteral("server.path"), this);
    if (saved.scheme != RemoteScheme::smb)
        m_path->setPlaceholderText(QStringLiteral("/"));
    form->addRow(pathLabel, m_path);
    //: Label of the server sheet's user name field
    const QString userLabel = tr("Username");
    m_user = entry(saved.user.value_or(QString()), userLabel, QStringLiteral("server.user"), this);
    if (saved.scheme == RemoteScheme::ftp || saved.scheme == RemoteScheme::ftps)
        m_user->setPlaceholderText(QStringLiteral("anonymous"));
    form->addRow(userLabel, m_user);
    const bool passphrase = saved.scheme == RemoteScheme::sftp && saved.authMethod == RemoteAuthMethod::key;
    //: Label of the server sheet's password field; "Passphrase" for a key's passphrase
    const QString passwordLabel = passphrase ? tr("Passphrase") : tr("Password");
    m_password = entry(QString(), passwordLabel, QStringLiteral("server.password"), this);
    m_password->setEchoMode(QLineEdit::Password);
    if (!(saved.scheme == RemoteScheme::sftp && saved.authMethod == RemoteAuthMethod::agent))
        form->addRow(passwordLabel, m_password);
    else
        m_password->hide();
    //: Label of the server sheet's display name field
    const QString nameLabel = tr("Name");
    m_name = entry(saved.name, nameLabel, QStringLiteral("server.name"), this);
    m_name->setPlaceholderText(saved.displayName());
    form->addRow(nameLabel, m_name);
    content()->addLayout(form);

    // Whether a password is kept is asked of the keyring, which may answer late.
    QFuture<std::optional<QString>> stored = ServerPasswordStore::shared().password(saved.id());
    platform::whenFinished(stored, this, [this](const std::optional<QString> &password) {
        if (password && !password->isEmpty() && m_password->text().isEmpty())
            m_password->setPlaceholderText(tr("Saved. Type a new one to replace it."));
    });

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("server.problem"));
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);
    m_problem->hide();
    content()->addWidget(m_problem);

    //: The server sheet's button that keeps the edits of a saved server
    m_save = new QPushButton(tr("Save"), this);
    m_save->setObjectName(QStringLiteral("server.save"));
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &ServerSheet::save);
    // Beside the sheet's Close button; the button box only lays it out, the click is ours.
    if (auto *buttons = findChild<QDialogButtonBox *>())
        buttons->addButton(m_save, QDialogButtonBox::ActionRole);
    else
        content()->addWidget(m_save, 0, Qt::AlignRight);
    for (QLineEdit *field : {m_host, m_port, m_path, m_user, m_password, m_name})
        connect(field, &QLineEdit::returnPressed, this, &ServerSheet::save);

    QWidget *first = m_host->text().trimmed().isEmpty() ? m_host : m_user->text().isEmpty() ? m_user : m_password;
    (m_request.focusName ? m_name : first)->setFocus(Qt::OtherFocusReason);
}

std::optional<RemoteConnection> ServerSheet::editedConnection()
{
    if (!m_host)
        return std::nullopt;
    const auto refuse = [this](const QString &why, QLineEdit *field) -> std::optional<RemoteConnection> {
        m_problem->setText(why);
        m_problem->show();
        field->setFocus(Qt::OtherFocusReason);
        return std::nullopt;
    };
    const RemoteConnection &saved = m_request.connection;
    RemoteConnection edited = saved;
    edited.host = m_host->text().trimmed();
    if (edited.host.isEmpty())
        return refuse(tr("Enter the server’s name or address."), m_host);
    const QString port = m_port->text().trimmed();
    if (port.isEmpty()) {
        edited.port = std::nullopt;
    } else {
        bool ok = false;
        const int number = port.toInt(&ok);
        if (!ok || number < 1 || number > 65535)
            return refuse(tr("The port is a number from 1 to 65535."), m_port);
        edited.port = number;
    }
    // An untouched path keeps its stored form, so the server keeps its identity.
    const QString path = m_path->text().trimmed();
    if (path != ServerSheetModel::sharePathText(saved.path, saved.scheme))
        edited.path = saved.scheme == RemoteScheme::smb ? ServerSheetModel::sharePathText(path, saved.scheme) : (path.isEmpty() ? QStringLiteral("/") : path);
    const QString user = m_user->text().trimmed();
    edited.user = user.isEmpty() ? std::nullopt : std::optional(user);
    if (user.isEmpty() && saved.user.value_or(QString()).isEmpty())
        edited.user = saved.user;
    edited.name = m_name->text().trimmed();
    m_problem->hide();
    return edited;
}

void ServerSheet::save()
{
    const std::optional<RemoteConnection> edited = editedConnection();
    if (!edited)
        return;
    const QString typed = m_password->text();
    // An empty field keeps the saved password; it moves along when the server's id changes.
    ServerStore::shared().update(m_request.connection, *edited, typed.isEmpty() ? std::nullopt : std::optional(typed));
    accept();
}

} // namespace wf
