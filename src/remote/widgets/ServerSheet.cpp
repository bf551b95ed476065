#include "remote/widgets/ServerSheet.h"

#include "app/ServerSheetModel.h"

#include "browser/BrowserState.h"
#include "model/locations/ServerStore.h"
#include "platform/DefaultsStore.h"
#include "platform/GuardedContinuation.h"
#include "remote/ServerPasswordStore.h"

#include "remote/widgets/ServerFailureCard.h"
#include "remote/widgets/ServerSheetHeader.h"
#include "remote/widgets/ServerSheetLabels.h"
#include "remote/widgets/ServerStatusCard.h"
#include "ui/ControlColors.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace wf {

namespace {
QLineEdit *entry(const QString &text, const QString &accessibleName, const QString &objectName, QWidget *parent)
{
    auto *field = new QLineEdit(text, parent);
    field->setAccessibleName(accessibleName);
    field->setObjectName(objectName);
    return field;
}

} // namespace

ServerSheet::ServerSheet(const ServerConnectRequest &request, BrowserState *activeBrowser, QWidget *parent)
    : WindowSheet(QString(), OwnChrome{}, parent)
    , m_request(request)
    , m_activeBrowser(activeBrowser)
    , m_model(new ServerSheetModel(request, activeBrowser, nullptr, this))
{
    setObjectName(QStringLiteral("serverSheet"));
    setFixedWidth(kWidth);
    fillWithWindowStyle();
    content()->addWidget(new ServerSheetHeader(*m_model, this));

    auto *phase = new QVBoxLayout;
    phase->setContentsMargins(20, 0, 20, 18);
    phase->setSpacing(14);
    content()->addLayout(phase);

    // Idle: the hint, the rows, then the failure or the passed test; a reconnect shows its
    // failure above the rows.
    m_idle = new QWidget(this);
    m_idle->setObjectName(QStringLiteral("server.idle"));
    auto *idle = new QVBoxLayout(m_idle);
    idle->setContentsMargins(0, 0, 0, 0);
    idle->setSpacing(14);
    auto *failure = new ServerFailureCard(*m_model, m_idle);
    if (m_request.mode == ServerSheetMode::reconnect) {
        idle->addWidget(failure);
    } else {
        m_hint = serverSheetLabel(11, QFont::Normal, true, m_idle);
        m_hint->setObjectName(QStringLiteral("server.hint"));
        followTheme(m_hint, [this] { setLabelColor(m_hint, ControlColors::secondary()); });
        setLabelColor(m_hint, ControlColors::secondary());
        idle->addWidget(m_hint);
    }
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(10);
    idle->addLayout(m_rows);
    if (m_request.mode != ServerSheetMode::reconnect)
        idle->addWidget(failure);
    m_passed = new ServerStatusCard(ServerStatusCard::Kind::success, [] { return ControlColors::systemGreen(); }, m_idle);
    m_passed->setObjectName(QStringLiteral("server.passed"));
    m_passed->setTitle(tr("The connection works."));
    idle->addWidget(m_passed);
    phase->addWidget(m_idle);

    m_connecting = new ServerStatusCard(ServerStatusCard::Kind::progress, [] { return ControlColors::accent(); }, this);
    m_connecting->setObjectName(QStringLiteral("server.connecting"));
    phase->addWidget(m_connecting);

    auto *divider = new Divider(Qt::Horizontal, this);
    divider->setOpacity(0.5);
    content()->addWidget(divider);
    m_footer = new QHBoxLayout;
    m_footer->setContentsMargins(20, 14, 20, 14);
    m_footer->setSpacing(10);
    m_footer->addStretch();
    // TODO(stand-in): the footer's Test, Save without connecting, Forget and the primary button.
    //: The server sheet's button that closes it
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("server.cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_footer->addWidget(cancel);
    content()->addLayout(m_footer);

    if (m_request.mode == ServerSheetMode::edit) {
        buildEditForm();
    } else {
        // TODO(stand-in): the scheme tiles, the fields of the chosen scheme and its options.
        auto *rows = new QWidget(m_idle);
        rows->setObjectName(QStringLiteral("server.rows"));
        rows->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_rows->addWidget(rows);
    }
    for (auto signal : {&ServerSheetModel::phaseChanged, &ServerSheetModel::failureChanged, &ServerSheetModel::testPassedChanged,
                        &ServerSheetModel::schemeChanged, &ServerSheetModel::nameChanged, &ServerSheetModel::hostChanged,
                        &ServerSheetModel::portTextChanged, &ServerSheetModel::userChanged, &ServerSheetModel::pathChanged})
        connect(m_model, signal, this, &ServerSheet::refresh);
    refresh();
}

void ServerSheet::refresh()
{
    setWindowTitle(m_model->title());
    const ServerSheetModel::Phase::Kind phase = m_model->phase().kind;
    // TODO(stand-in): the trust prompt; the trust phase shows only the header.
    m_idle->setVisible(phase == ServerSheetModel::Phase::Kind::idle);
    m_connecting->setVisible(phase == ServerSheetModel::Phase::Kind::connecting);
    m_connecting->setTitle(m_model->connectingTitle());
    m_connecting->setMessage(m_model->connectingDetail());
    if (m_hint)
        m_hint->setText(ServerSheetModel::schemeHint(m_model->scheme()));
    m_passed->setVisible(!m_model->failure() && m_model->testPassed());
    m_passed->setMessage(m_model->testPassed().value_or(QString()));
}

ServerSheetModel &ServerSheet::model() const
{
    return *m_model;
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
    m_rows->addLayout(form);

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
    m_rows->addWidget(m_problem);

    //: The server sheet's button that keeps the edits of a saved server
    m_save = new QPushButton(tr("Save"), this);
    m_save->setObjectName(QStringLiteral("server.save"));
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &ServerSheet::save);
    m_footer->addWidget(m_save);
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
