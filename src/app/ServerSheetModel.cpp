#include "app/ServerSheetModel.h"

#include "app/AppState.h"
#include "settings/CommandID.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "model/locations/HostInput.h"
#include "platform/DefaultsStore.h"
#include "platform/GuardedContinuation.h"
#include "platform/TextSplit.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/ServerPasswordStore.h"
#include "settings/KeyboardShortcutBinding.h"
#include "settings/ShortcutSettings.h"

#include <QtCore/QFileInfo>

#include <limits>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace wf {

namespace {

const QString kLastSchemeKey = QStringLiteral("Wrenfold.settings.servers.lastScheme");

/// A whole base-10 number with an optional sign, nothing else; none on overflow of an int.
std::optional<int> signedNumber(QStringView text)
{
    qsizetype at = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        at = 1;
    }
    if (at == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text.at(at).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}

} // namespace

ServerSheetModel::ServerSheetModel(ServerConnectRequest request, BrowserState *pane, AppState *app, QObject *parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_pane(pane)
    , m_app(app)
    , m_scheme(m_request.connection.scheme)
    // A new connection's port shows where it was typed, beside its host; a saved server's
    // stays in the port field it was saved from.
    , m_host(m_request.mode == ServerSheetMode::connect && m_request.connection.port
                 ? hostWithPort(m_request.connection.host, *m_request.connection.port)
                 : m_request.connection.host)
    , m_portText(m_request.connection.port && m_request.mode != ServerSheetMode::connect ? QString::number(*m_request.connection.port)
                                                                                          : QString())
    , m_path(sharePathText(m_request.connection.path, m_request.connection.scheme))
    , m_user(m_request.connection.user.value_or(QString()))
    , m_password(m_request.password)
    , m_name(m_request.connection.name)
    , m_mountOnLaunch(m_request.connection.mountOnLaunch)
    , m_authMethod(m_request.connection.authMethod)
    , m_keyPath(m_request.connection.privateKeyPath.value_or(QString()))
    , m_showOptions(m_request.focusName)
    , m_failure(m_request.failure)
{
    if (m_request.mode == ServerSheetMode::edit)
        askForSavedPassword();
    if (!m_password.isEmpty())
        learnWhetherPasswordsKeep();
    // An attempt made before the sheet met a key or certificate to trust: its question first.
    if (m_request.untrusted)
        handleAttemptError(*m_request.untrusted, m_request.connection);
}

void ServerSheetModel::learnWhetherPasswordsKeep()
{
    // Whether a typed password could be kept is learned off the GUI thread, once a sheet has one.
    if (std::exchange(m_askedKeyring, true))
        return;
    platform::whenFinished(ServerPasswordStore::shared().learnWhetherItCanSave(), this, [this](bool) { Q_EMIT keyringChanged(); });
}

BrowserState *ServerSheetModel::pane() const
{
    return m_pane.data();
}

AppState *ServerSheetModel::app() const
{
    return m_app.data();
}

void ServerSheetModel::askForSavedPassword()
{
    // A keyring may be showing its unlock prompt: the sheet goes on without the answer.
    const QFuture<std::optional<QString>> stored = ServerPasswordStore::shared().password(m_request.connection.id());
    platform::whenFinished(stored, this, [this](const std::optional<QString> &password) {
        if (std::exchange(m_hasSavedPassword, password.has_value()) != password.has_value())
            Q_EMIT hasSavedPasswordChanged();
    });
}

void ServerSheetModel::connectionEdited()
{
    setTestPassed(std::nullopt);
}

void ServerSheetModel::setScheme(RemoteScheme scheme)
{
    if (assign(m_scheme, scheme, &ServerSheetModel::schemeChanged))
        setFailure(std::nullopt);
}

void ServerSheetModel::setHost(const QString &host)
{
    const QString before = m_host;
    if (!assign(m_host, host, &ServerSheetModel::hostChanged))
        return;
    connectionEdited();
    hostDidChange(before, host);
}

void ServerSheetModel::setPortText(const QString &text)
{
    if (assign(m_portText, text, &ServerSheetModel::portTextChanged))
        connectionEdited();
}

void ServerSheetModel::setPath(const QString &path)
{
    if (assign(m_path, path, &ServerSheetModel::pathChanged))
        connectionEdited();
}

void ServerSheetModel::setUser(const QString &user)
{
    if (assign(m_user, user, &ServerSheetModel::userChanged))
        connectionEdited();
}

void ServerSheetModel::setPassword(const QString &password)
{
    if (!assign(m_password, password, &ServerSheetModel::passwordChanged))
        return;
    connectionEdited();
    if (!m_password.isEmpty())
        learnWhetherPasswordsKeep();
}

void ServerSheetModel::setName(const QString &name)
{
    assign(m_name, name, &ServerSheetModel::nameChanged);
}

void ServerSheetModel::setKeyPath(const QString &path)
{
    if (assign(m_keyPath, path, &ServerSheetModel::keyPathChanged))
        connectionEdited();
}

void ServerSheetModel::setAuthMethod(RemoteAuthMethod method)
{
    assign(m_authMethod, method, &ServerSheetModel::authMethodChanged);
}

void ServerSheetModel::setRemember(bool on)
{
    assign(m_remember, on, &ServerSheetModel::rememberChanged);
}

void ServerSheetModel::setOnlyInWorkspace(bool on)
{
    assign(m_onlyInWorkspace, on, &ServerSheetModel::onlyInWorkspaceChanged);
}

void ServerSheetModel::setMountOnLaunch(bool on)
{
    assign(m_mountOnLaunch, on, &ServerSheetModel::mountOnLaunchChanged);
}

void ServerSheetModel::setUpdateSavedPassword(bool on)
{
    assign(m_updateSavedPassword, on, &ServerSheetModel::updateSavedPasswordChanged);
}

void ServerSheetModel::setRememberFingerprint(bool on)
{
    assign(m_rememberFingerprint, on, &ServerSheetModel::rememberFingerprintChanged);
}

void ServerSheetModel::setShowOptions(bool shown)
{
    assign(m_showOptions, shown, &ServerSheetModel::showOptionsChanged);
}

void ServerSheetModel::setShowPassword(bool shown)
{
    assign(m_showPassword, shown, &ServerSheetModel::showPasswordChanged);
}

void ServerSheetModel::setShowTechnical(bool shown)
{
    assign(m_showTechnical, shown, &ServerSheetModel::showTechnicalChanged);
}

void ServerSheetModel::setPhase(const Phase &phase)
{
    assign(m_phase, phase, &ServerSheetModel::phaseChanged);
}

void ServerSheetModel::setFailure(const std::optional<RemoteFailure> &failure)
{
    assign(m_failure, failure, &ServerSheetModel::failureChanged);
}

void ServerSheetModel::setTestPassed(const std::optional<QString> &detail)
{
    assign(m_testPassed, detail, &ServerSheetModel::testPassedChanged);
}

void ServerSheetModel::setFocused(std::optional<Field> field)
{
    assign(m_focused, field, &ServerSheetModel::focusedChanged);
}

ServerSheetModel::Field ServerSheetModel::initialFocus() const
{
    if (m_request.focusName)
        return Field::name;
    if (m_request.mode == ServerSheetMode::reconnect)
        return Field::password;
    if (m_host.isEmpty())
        return Field::host;
    if (m_user.isEmpty())
        return Field::user;
    return Field::password;
}

int ServerSheetModel::effectivePort() const
{
    if (const std::optional<int> typed = signedNumber(QStringView(m_portText).trimmed()))
        return *typed;
    if (const std::optional<RemoteConnection::HostInput> parsed = RemoteConnection::HostInput::parse(m_host);
        parsed && parsed->port && *parsed->port >= std::numeric_limits<int>::min() && *parsed->port <= std::numeric_limits<int>::max())
        return int(*parsed->port);
    return defaultPort(m_scheme);
}

bool ServerSheetModel::canConnect() const
{
    if (platform::trimmedOfBlanks(m_host).isEmpty() || !isValidPort(m_portText))
        return false;
    // A port written after the host holds to the port field's rule: never quietly the default.
    const std::optional<RemoteConnection::HostInput> parsed = RemoteConnection::HostInput::parse(m_host.trimmed());
    return !parsed || !parsed->port || (*parsed->port >= 1 && *parsed->port <= 65535);
}

QString ServerSheetModel::shownHost() const
{
    if (const std::optional<RemoteConnection::HostInput> parsed = RemoteConnection::HostInput::parse(m_host))
        return parsed->host;
    return withoutPassword(m_host);
}

void ServerSheetModel::hostDidChange(const QString &before, const QString &after)
{
    // Typing goes through untouched: only a paste or a drop of several characters is read.
    // What it names as its protocol is followed all the same, once "://" is there.
    if (after.size() < before.size() + 2) {
        setScheme(schemeFor(after, m_scheme));
        return;
    }
    const QString text = after.trimmed();
    if (const qsizetype marker = text.indexOf(QStringLiteral("://")); marker >= 0) {
        if (const std::optional<RemoteScheme> named = remoteSchemeFromTyped(text.left(marker)))
            setScheme(*named);
    } else if (text.startsWith(QStringLiteral("\\\\"))) {
        setScheme(RemoteScheme::smb);
    }
    const std::optional<RemoteConnection::HostInput> parsed = RemoteConnection::HostInput::parse(text);
    if (!parsed)
        return;
    // The port stays in sight in the host field, and only there: a port field holding another
    // one would win over it unseen.
    if (parsed->port) {
        setPortText(QString());
        setHost(hostWithPort(parsed->host, *parsed->port));
    } else {
        setHost(parsed->host);
    }
    if (parsed->path && (m_path.isEmpty() || m_path == u"/"))
        setPath(sharePathText(*parsed->path, m_scheme));
    if (parsed->user && m_user.isEmpty())
        setUser(*parsed->user);
    if (parsed->password && m_password.isEmpty())
        setPassword(*parsed->password);
}

QString ServerSheetModel::hostWithPort(const QString &host, qint64 port)
{
    // A port is a name, not an amount: no digit grouping.
    const QString shown = host.contains(u':') && !host.startsWith(u'[') ? u'[' + host + u']' : host;
    return shown + u':' + QString::number(port);
}

QString ServerSheetModel::headerSymbol() const
{
    if (m_phase.kind == Phase::Kind::trust)
        return QStringLiteral("checkmark.shield");
    if (m_failure)
        return QStringLiteral("exclamationmark.triangle");
    return schemeSymbol(m_scheme);
}

QString ServerSheetModel::title() const
{
    if (m_phase.kind == Phase::Kind::trust)
        return m_phase.prompt && m_phase.prompt->changed ? tr("Server identity changed") : tr("Unknown host");
    if (m_failure)
        return tr("Couldn't connect");
    if (m_request.mode == ServerSheetMode::edit || m_request.mode == ServerSheetMode::reconnect)
        return m_name.isEmpty() ? m_request.connection.displayName() : m_name;
    return tr("Connect to Server");
}

QString ServerSheetModel::subtitle() const
{
    const bool newServer = m_request.mode == ServerSheetMode::connect || m_request.mode == ServerSheetMode::add;
    if (m_phase.kind == Phase::Kind::idle && !m_failure && newServer)
        return schemeSubtitle(m_scheme, effectivePort());
    QString line = label(m_scheme);
    if (!m_host.isEmpty()) {
        line += QStringLiteral(" \u00B7 ") + shownHost();
        if (effectivePort() != defaultPort(m_scheme))
            line += QLatin1Char(':') + QString::number(effectivePort());
    }
    return line;
}

QString ServerSheetModel::shortcutHint() const
{
    if (m_request.mode != ServerSheetMode::connect || m_phase.kind != Phase::Kind::idle || m_failure)
        return QString();
    const std::optional<KeyboardShortcutBinding> binding = ShortcutSettings::shared().binding(CommandID::connectToServer);
    return binding ? binding->displayParts().join(QLatin1Char('+')) : QString();
}

QString ServerSheetModel::connectingTitle() const
{
    if (isInAppScheme(m_scheme))
        return tr("Opening a session with %1:%2").arg(shownHost()).arg(effectivePort());
    return tr("Mounting %1 from %2").arg(m_path.isEmpty() ? shownHost() : m_path, shownHost());
}

QString ServerSheetModel::connectingDetail() const
{
    const QString user = m_user.isEmpty() ? QStringLiteral("anonymous") : m_user;
    switch (m_scheme) {
    case RemoteScheme::sftp:
        if (m_authMethod == RemoteAuthMethod::key)
            return tr("Authenticating with key %1").arg(QFileInfo(m_keyPath).fileName());
        return tr("Authenticating as %1").arg(user);
    case RemoteScheme::ftps:
        return tr("TLS handshake, then login as %1").arg(user);
    case RemoteScheme::ftp:
        return tr("Logging in as %1").arg(user);
    case RemoteScheme::smb:
    case RemoteScheme::webdav:
    case RemoteScheme::davs:
        break;
    }
    return tr("It will be mounted on this computer and work like a local folder.");
}

void ServerSheetModel::showFailure(const RemoteError &error, const RemoteConnection &connection)
{
    const RemoteFailure failure = RemoteFailure::make(error, connection);
    setFailure(failure);
    setPhase(Phase::idle());
    if (!failure.culprit)
        return;
    switch (*failure.culprit) {
    case RemoteFailure::Culprit::host:
        Q_EMIT focusRequested(Field::host);
        break;
    case RemoteFailure::Culprit::user:
        Q_EMIT focusRequested(Field::user);
        break;
    case RemoteFailure::Culprit::password:
        Q_EMIT focusRequested(Field::password);
        break;
    case RemoteFailure::Culprit::path:
        Q_EMIT focusRequested(Field::path);
        break;
    case RemoteFailure::Culprit::port:
        // Only sftp shows its port among the fields; the others keep it under Options.
        if (m_scheme != RemoteScheme::sftp)
            setShowOptions(true);
        Q_EMIT focusRequested(Field::port);
        break;
    case RemoteFailure::Culprit::key:
        setShowOptions(true);
        Q_EMIT focusRequested(Field::key);
        break;
    }
}

void ServerSheetModel::copyFailureDetail(const RemoteFailure &failure)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(failure.title + QLatin1Char('\n') + failure.technical + QLatin1Char('\n') + failure.code);
}

QCoro::Task<std::expected<QUrl, RemoteError>> ServerSheetModel::openInNewWindow(RemoteConnection connection,
                                                                                 std::optional<QString> password)
{
    // The registry mounts or opens, adopts the session and finds its home; the location it
    // reached goes to a new window when one can be opened.
    const auto show = [](const QUrl &location) {
        if (const WindowOpenerBridge::OpenWindowAction &open = WindowOpenerBridge::shared().openWindow())
            open(location);
    };
    QCoro::Task<RemoteSessionRegistry::ShownLocation> connecting =
        RemoteSessionRegistry::shared().connect(std::move(connection), password.value_or(QString()), show);
    co_return co_await std::move(connecting);
}

RemoteScheme ServerSheetModel::lastUsedScheme()
{
    const std::optional<QString> stored = platform::DefaultsStore::shared().stringValue(kLastSchemeKey);
    if (!stored)
        return RemoteScheme::smb;
    return remoteSchemeFromRawValue(*stored).value_or(RemoteScheme::smb);
}

void ServerSheetModel::rememberScheme(RemoteScheme scheme)
{
    platform::DefaultsStore::shared().setString(kLastSchemeKey, rawValue(scheme));
}

bool ServerSheetModel::isValidPort(const QString &text)
{
    const QStringView port = platform::trimmedOfBlanks(text);
    if (port.isEmpty())
        return true;
    const std::optional<int> number = signedNumber(port);
    return number && *number >= 1 && *number <= 65535;
}

QString ServerSheetModel::sharePathText(const QString &path, RemoteScheme scheme)
{
    if (scheme != RemoteScheme::smb)
        return path;
    QStringView share = path;
    while (share.startsWith(u'/'))
        share = share.mid(1);
    while (share.endsWith(u'/'))
        share.chop(1);
    return share.toString();
}

QString ServerSheetModel::schemeSubtitle(RemoteScheme scheme, std::optional<int> port)
{
    // A port is a name, not an amount: no digit grouping.
    const QString number = QString::number(port.value_or(defaultPort(scheme)));
    switch (scheme) {
    case RemoteScheme::smb: return tr("Windows and NAS shares · port %1").arg(number);
    case RemoteScheme::webdav: return tr("WebDAV over HTTP · port %1").arg(number);
    case RemoteScheme::davs: return tr("WebDAV over HTTPS · port %1").arg(number);
    case RemoteScheme::sftp: return tr("SFTP over SSH · port %1").arg(number);
    case RemoteScheme::ftp: return tr("FTP without encryption · port %1").arg(number);
    case RemoteScheme::ftps: return tr("FTP over TLS · port %1").arg(number);
    }
    return QString();
}

QString ServerSheetModel::schemeHint(RemoteScheme scheme)
{
    if (isInAppScheme(scheme))
        return tr("Opens a session in the tab. Nothing gets mounted.");
    return tr("Mounts on this computer; you can use it like any local folder.");
}

QString ServerSheetModel::schemeSymbol(RemoteScheme scheme)
{
    switch (scheme) {
    case RemoteScheme::smb: return QStringLiteral("desktopcomputer");
    case RemoteScheme::webdav:
    case RemoteScheme::davs: return QStringLiteral("globe");
    case RemoteScheme::sftp: return QStringLiteral("lock");
    case RemoteScheme::ftp:
    case RemoteScheme::ftps: return QStringLiteral("arrow.up.arrow.down");
    }
    return QString();
}

QString ServerSheetModel::withoutPassword(const QString &typed)
{
    // The user information stands before the last "@", after any "scheme://".
    const qsizetype at = typed.lastIndexOf(u'@');
    if (at < 0)
        return typed;
    const qsizetype marker = typed.indexOf(QStringLiteral("://"));
    const qsizetype start = marker >= 0 && marker < at ? marker + 3 : 0;
    const qsizetype colon = typed.indexOf(u':', start);
    if (colon < 0 || colon > at)
        return typed;
    return typed.left(colon) + typed.mid(at);
}

} // namespace wf
