#include "app/ServerSheetModel.h"

#include "app/AppState.h"
#include "model/locations/HostInput.h"
#include "model/locations/ServerStore.h"
#include "platform/FileChooser.h"
#include "platform/GuardedContinuation.h"
#include "platform/UserFolders.h"
#include "remote/ServerDefaults.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace wf {

namespace {

/// The family a scheme belongs to, as its unencrypted member.
RemoteScheme family(RemoteScheme scheme)
{
    return ServerSheetModel::foldedScheme(scheme);
}

bool encrypted(RemoteScheme scheme)
{
    return scheme == RemoteScheme::ftps || scheme == RemoteScheme::davs;
}

} // namespace

RemoteScheme ServerSheetModel::schemeFor(const QString &address, RemoteScheme picked)
{
    const QString text = address.trimmed();
    const qsizetype marker = text.indexOf(QStringLiteral("://"));
    if (marker < 0)
        return picked;
    const std::optional<RemoteScheme> typed = remoteSchemeFromTyped(text.left(marker));
    if (!typed)
        return picked;
    // Within one family the encrypted variant wins, whichever way it was asked for: a typed
    // "https://" never goes out in the clear because the plain tile was picked.
    if (family(*typed) != family(picked) || encrypted(*typed))
        return *typed;
    return picked;
}

RemoteScheme ServerSheetModel::foldedScheme(RemoteScheme scheme)
{
    switch (scheme) {
    case RemoteScheme::ftps: return RemoteScheme::ftp;
    case RemoteScheme::davs: return RemoteScheme::webdav;
    default: return scheme;
    }
}

void ServerSheetModel::selectScheme(RemoteScheme tile)
{
    if (tile == foldedScheme(m_scheme))
        return;
    setScheme(tile);
    setPortText(QString());
    if (tile == RemoteScheme::sftp && m_authMethod == RemoteAuthMethod::password) {
        const RemoteAuthMethod preferred = ServerDefaults::shared().defaultSFTPAuth();
        if (preferred != RemoteAuthMethod::password)
            setAuthMethod(preferred);
    }
}

bool ServerSheetModel::isEncrypted() const
{
    return encrypted(m_scheme);
}

void ServerSheetModel::setEncrypted(bool on)
{
    switch (family(m_scheme)) {
    case RemoteScheme::ftp: setScheme(on ? RemoteScheme::ftps : RemoteScheme::ftp); break;
    case RemoteScheme::webdav: setScheme(on ? RemoteScheme::davs : RemoteScheme::webdav); break;
    default: break;
    }
}

bool ServerSheetModel::hasActiveWorkspace() const
{
    return m_app && m_app->activeWorkspace().has_value();
}

bool ServerSheetModel::canRevealPassword() const
{
    return m_request.password.isEmpty() || m_password != m_request.password;
}

QString ServerSheetModel::summaryAddress() const
{
    return shownHost() + QLatin1Char(':') + QString::number(effectivePort());
}

QString ServerSheetModel::summaryPasswordDots() const
{
    return QString(std::min<qsizetype>(m_password.size(), 12), QChar(0x2022));
}

std::optional<RemoteConnection> ServerSheetModel::makeConnection() const
{
    const QString text = m_host.trimmed();
    const std::optional<RemoteConnection::HostInput> parsed = RemoteConnection::HostInput::parse(text);
    if (!parsed)
        return std::nullopt;
    RemoteConnection connection = m_request.connection;
    connection.scheme = schemeFor(text, m_scheme);
    // An IPv6 address shown with its port is bracketed; the request's own spelling is kept.
    const bool requested = parsed->host == u'[' + m_request.connection.host + u']';
    connection.host = requested ? m_request.connection.host : parsed->host;
    const QString portText = m_portText.trimmed();
    if (!portText.isEmpty() && isValidPort(portText))
        connection.port = portText.toInt();
    else if (parsed->port && *parsed->port >= 1 && *parsed->port <= 65535)
        connection.port = int(*parsed->port);
    else
        connection.port = std::nullopt;
    const QString user = !m_user.isEmpty() ? m_user : parsed->user.value_or(QString());
    connection.user = user.isEmpty() ? std::nullopt : std::optional(user);
    QString path = !m_path.isEmpty() ? m_path : parsed->path.value_or(QStringLiteral("/"));
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    connection.path = path;
    connection.name = m_name.trimmed();
    const bool keepsMount = m_remember || m_request.mode == ServerSheetMode::edit || m_request.mode == ServerSheetMode::reconnect;
    connection.mountOnLaunch = m_mountOnLaunch && keepsMount;
    const bool sftp = connection.scheme == RemoteScheme::sftp;
    connection.authMethod = sftp ? m_authMethod : RemoteAuthMethod::password;
    const QString key = m_keyPath.trimmed();
    connection.privateKeyPath = sftp && m_authMethod == RemoteAuthMethod::key && !key.isEmpty() ? std::optional(key) : std::nullopt;
    return connection;
}

void ServerSheetModel::submit()
{
    if (!canConnect() || m_phase.kind != Phase::Kind::idle)
        return;
    const std::optional<RemoteConnection> connection = makeConnection();
    if (!connection) {
        setFailure(RemoteFailure::make(RemoteError::invalidURL(), m_request.connection));
        Q_EMIT focusRequested(Field::host);
        return;
    }
    if (m_request.mode == ServerSheetMode::edit) {
        saveServer(*connection);
        Q_EMIT closeRequested();
        return;
    }
    connect(*connection);
}

void ServerSheetModel::saveServer(const RemoteConnection &connection)
{
    const std::optional<QString> password = m_password.isEmpty() ? std::nullopt : std::optional(m_password);
    if (m_request.mode == ServerSheetMode::connect || m_request.mode == ServerSheetMode::add) {
        std::optional<QString> workspace;
        if (m_onlyInWorkspace && m_app) {
            if (const std::optional<WorkspacesService::Workspace> active = m_app->activeWorkspace())
                workspace = active->id;
        }
        ServerStore::shared().save(connection, password, workspace);
        return;
    }
    // None keeps the saved password; it moves along when the server's id changes.
    ServerStore::shared().update(m_request.connection, connection, password);
}

QString ServerSheetModel::abbreviatedHomePath(const QString &path, const QString &home)
{
    if (home.isEmpty() || home == u"/")
        return path;
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home) && path.at(home.size()) == u'/')
        return u'~' + path.mid(home.size());
    return path;
}

void ServerSheetModel::chooseKeyFile(QObject *window)
{
    const QString home = platform::homeFolderPath();
    const QString ssh = QDir(home).filePath(QStringLiteral(".ssh"));
    platform::FileChooserOptions options;
    options.mode = platform::FileChooserOptions::Mode::file;
    //: Title of the chooser of an SSH key file in the server sheet
    options.title = tr("Choose the key file");
    options.directory = QUrl::fromLocalFile(QFileInfo(ssh).isDir() ? ssh : home);
    options.showsHiddenFiles = true;
    options.window = window;
    // The file is not opened here: the SSH client reads it when it signs in.
    platform::whenFinished(platform::FileChooser::shared().chooseFile(options), this, [this, home](const std::optional<QUrl> &chosen) {
        if (!chosen || !chosen->isLocalFile())
            return;
        setKeyPath(abbreviatedHomePath(chosen->toLocalFile(), home));
    });
}

} // namespace wf
