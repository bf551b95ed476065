#include "app/ServerSheetModel.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/SettledFuture.h"
#include "model/locations/ServerStore.h"
#include "network/ShareProbe.h"
#include "remote/AwaitedResult.h"
#include "remote/RemoteSession.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/ServerDefaults.h"

#include <QtCore/QLocale>
#include "remote/ServerPasswordStore.h"
#include "remote/TrustStore.h"

namespace wf {

void ServerSheetModel::setTesting(bool testing)
{
    assign(m_testing, testing, &ServerSheetModel::testingChanged);
}

quint64 ServerSheetModel::beginAttempt(bool test)
{
    setFailure(std::nullopt);
    setTestPassed(std::nullopt);
    setShowTechnical(false);
    setTesting(test);
    setPhase(Phase::connecting());
    return ++m_attempt;
}

void ServerSheetModel::connect(const RemoteConnection &connection)
{
    const quint64 attempt = beginAttempt(false);
    runConnect(connection, attempt);
}

void ServerSheetModel::testConnection()
{
    if (m_phase.kind != Phase::Kind::idle || !canConnect())
        return;
    const std::optional<RemoteConnection> connection = makeConnection();
    if (!connection)
        return;
    const quint64 attempt = beginAttempt(true);
    runTest(*connection, attempt);
}

void ServerSheetModel::cancelAttempt()
{
    // The attempt's own work may still answer; it finds itself no longer current and drops it.
    ++m_attempt;
    setTesting(false);
    setPhase(Phase::idle());
}

void ServerSheetModel::endAttemptTrust(QPointer<ServerSheetModel> model, std::optional<QString> host, quint64 attempt)
{
    if (!host)
        return;
    if (model && model->m_transientAttempt != attempt)
        return; // a later attempt was trusted again and still runs
    TrustStore::forgetForThisAttempt(*host);
    if (model)
        model->m_transientHost.reset();
}

QCoro::Task<> ServerSheetModel::runConnect(RemoteConnection connection, quint64 attempt)
{
    QPointer<ServerSheetModel> self(this);
    const std::optional<QString> trusted = m_transientHost;
    const quint64 trustedAttempt = m_transientAttempt;
    // The sheet hands the password to the attempt only.
    const QString password = m_password;
    std::expected<QUrl, RemoteError> reached = std::unexpected(RemoteError::cancelled());
    if (m_pane) {
        QPointer<BrowserState> pane = m_pane;
        // A cancelled attempt that still gets through moves no pane.
        const auto show = [self, attempt, pane](const QUrl &location) {
            if (self && self->isCurrent(attempt) && pane)
                showServerLocation(location, *pane);
        };
        QCoro::Task<RemoteSessionRegistry::ShownLocation> connecting = RemoteSessionRegistry::shared().connect(connection, password, show);
        reached = co_await std::move(connecting);
    } else {
        QCoro::Task<std::expected<QUrl, RemoteError>> opening =
            openInNewWindow(connection, password.isEmpty() ? std::nullopt : std::optional(password));
        reached = co_await std::move(opening);
    }
    endAttemptTrust(self, trusted, trustedAttempt);
    if (!self || !self->isCurrent(attempt))
        co_return;
    if (!reached) {
        self->handleAttemptError(reached.error(), connection);
        co_return;
    }
    const ServerSheetMode mode = self->m_request.mode;
    const bool saves = mode == ServerSheetMode::connect || mode == ServerSheetMode::add
        ? self->m_remember
        : self->m_updateSavedPassword || connection.id() != self->m_request.connection.id();
    if (saves)
        self->saveServer(connection);
    rememberScheme(connection.scheme);
    ServerStore::shared().noteConnected(connection);
    self->setPhase(Phase::idle());
    Q_EMIT self->closeRequested();
}

bool ServerSheetModel::namesRequestServer(const RemoteConnection &connection) const
{
    const RemoteConnection &saved = m_request.connection;
    if (saved.host.isEmpty())
        return false;
    return foldedScheme(connection.scheme) == foldedScheme(saved.scheme) && connection.host.compare(saved.host, Qt::CaseInsensitive) == 0
        && connection.port.value_or(defaultPort(connection.scheme)) == saved.port.value_or(defaultPort(saved.scheme))
        && connection.user.value_or(QString()) == saved.user.value_or(QString());
}

QCoro::Task<> ServerSheetModel::runTest(RemoteConnection connection, quint64 attempt)
{
    QPointer<ServerSheetModel> self(this);
    const std::optional<QString> trusted = m_transientHost;
    const quint64 trustedAttempt = m_transientAttempt;
    // An empty field sends the saved password, but never to another server than the saved one.
    std::optional<QString> password = m_password.isEmpty() ? std::nullopt : std::optional(m_password);
    if (!password && namesRequestServer(connection)) {
        if (!m_request.password.isEmpty()) {
            password = m_request.password;
        } else {
            QFuture<std::optional<QString>> stored = ServerPasswordStore::shared().password(m_request.connection.id());
            const std::optional<std::optional<QString>> read = co_await settled(stored);
            password = read.value_or(std::nullopt);
        }
    }
    if (!self || !self->isCurrent(attempt)) {
        endAttemptTrust(self, trusted, trustedAttempt);
        co_return;
    }

    std::expected<int, RemoteError> counted = std::unexpected(RemoteError::cancelled());
    QString folder;
    if (isInAppScheme(connection.scheme)) {
        QCoro::Task<SessionResult> opening = RemoteSessionRegistry::shared().open(connection, password);
        const SessionResult opened = co_await std::move(opening);
        if (!opened) {
            counted = std::unexpected(opened.error());
        } else {
            // Never registered: the test's session is closed whatever happens.
            const std::shared_ptr<RemoteSession> session = opened->session;
            folder = connection.path;
            if (folder.isEmpty() || folder == u"/") {
                const std::optional<std::optional<QString>> home = co_await settled(session->homePath());
                folder = home.value_or(std::nullopt).value_or(QString());
                if (folder.isEmpty())
                    folder = QStringLiteral("/");
            }
            if (self && self->isCurrent(attempt)) {
                QCoro::Task<std::expected<QList<FileItem>, RemoteError>> listing = awaitedResult(session->list(folder));
                const std::expected<QList<FileItem>, RemoteError> listed = co_await std::move(listing);
                if (listed)
                    counted = int(listed->size());
                else
                    counted = std::unexpected(listed.error());
            }
            co_await QFuture<void>(session->close());
        }
    } else {
        const std::expected<int, RemoteError> probed =
            (co_await settled(probeShare(connection, connection.user, password))).value_or(std::unexpected(RemoteError::cancelled()));
        counted = probed;
        folder = connection.shareName();
    }
    endAttemptTrust(self, trusted, trustedAttempt);
    if (!self || !self->isCurrent(attempt))
        co_return;
    if (!counted) {
        self->handleAttemptError(counted.error(), connection);
        co_return;
    }
    //: The server sheet's line after a passed test; %1 is the folder listed
    self->setTestPassed(tr("Signed in and listed %1: %n items.", nullptr, *counted).arg(folder));
    self->setTesting(false);
    self->setPhase(Phase::idle());
}

QStringList ServerSheetModel::trustConcernTexts(const RemoteError &error)
{
    QStringList concerns;
    if (const std::optional<QDateTime> &expired = error.expiredOn()) {
        //: Above a certificate's fingerprint; %1 is the day it expired ("1 January 2025")
        concerns << tr("This certificate expired on %1.").arg(QLocale().toString(expired->toLocalTime().date(), QStringLiteral("d MMMM yyyy")));
    }
    if (const std::optional<QString> &issuedFor = error.issuedFor()) {
        //: Above a certificate's fingerprint; %1 is the name the certificate is for, %2 the server's address
        concerns << tr("This certificate is for \u201C%1\u201D, not \u201C%2\u201D.").arg(*issuedFor, error.host());
    }
    return concerns;
}

void ServerSheetModel::handleAttemptError(const RemoteError &error, const RemoteConnection &connection)
{
    if (error.kind() == RemoteError::Kind::untrustedHostKey) {
        m_trustConcerns.clear();
        setPhase(Phase::trust({TrustKind::hostKey, error.host(), error.fingerprint(), error.changed(), error.hostKey()}));
        return;
    }
    if (error.kind() == RemoteError::Kind::untrustedCertificate) {
        m_trustConcerns = trustConcernTexts(error);
        setPhase(Phase::trust({TrustKind::certificate, error.host(), error.fingerprint(), error.changed(), std::nullopt}));
        return;
    }
    setTesting(false);
    showFailure(error, connection);
}

void ServerSheetModel::trustAndConnect(const TrustPrompt &prompt)
{
    if (m_phase.kind != Phase::Kind::trust)
        return;
    if (m_rememberFingerprint) {
        if (prompt.kind == TrustKind::hostKey && prompt.hostKey)
            prompt.changed ? TrustStore::replaceHostKeys(prompt.host, *prompt.hostKey) : TrustStore::trustHostKey(prompt.host, *prompt.hostKey);
        else if (prompt.kind == TrustKind::certificate)
            prompt.changed ? TrustStore::replaceCertificates(prompt.host, prompt.fingerprint)
                           : TrustStore::trustCertificate(prompt.host, prompt.fingerprint);
    } else {
        // This attempt only, in memory: the key trusted before stays as it is.
        if (prompt.kind == TrustKind::hostKey && prompt.hostKey)
            TrustStore::trustForThisAttempt(prompt.host, *prompt.hostKey);
        else if (prompt.kind == TrustKind::certificate)
            TrustStore::trustForThisAttempt(prompt.host, prompt.fingerprint);
        m_transientHost = prompt.host;
        m_transientAttempt = m_attempt + 1;
    }
    const std::optional<RemoteConnection> connection = makeConnection();
    if (!connection) {
        forgetTransientTrust();
        setTesting(false);
        setPhase(Phase::idle());
        return;
    }
    if (m_testing) {
        setPhase(Phase::idle());
        testConnection();
        return;
    }
    connect(*connection);
}

void ServerSheetModel::declineTrust()
{
    if (m_phase.kind != Phase::Kind::trust)
        return;
    setTesting(false);
    setPhase(Phase::idle());
}

void ServerSheetModel::forgetTransientTrust()
{
    if (const std::optional<QString> host = std::exchange(m_transientHost, std::nullopt))
        TrustStore::forgetForThisAttempt(*host);
}

void ServerSheetModel::applySuggestion()
{
    if (!m_failure || !m_failure->suggestion)
        return;
    switch (*m_failure->suggestion) {
    case RemoteFailure::Suggestion::usePassword: setAuthMethod(RemoteAuthMethod::password); break;
    case RemoteFailure::Suggestion::useTLS: setScheme(RemoteScheme::ftps); break;
    case RemoteFailure::Suggestion::useHTTPS: setScheme(RemoteScheme::davs); break;
    }
    setFailure(std::nullopt);
}

void ServerSheetModel::saveWithoutConnecting()
{
    // Like Connect: a port that reads as no port is not quietly replaced by another.
    if (!canConnect())
        return;
    const std::optional<RemoteConnection> connection = makeConnection();
    if (!connection)
        return;
    saveServer(*connection);
    Q_EMIT closeRequested();
}

void ServerSheetModel::forgetServer()
{
    ServerStore::shared().remove(m_request.connection);
    Q_EMIT closeRequested();
}

QString ServerSheetModel::primaryTitle() const
{
    const ServerSheetMode mode = m_request.mode;
    if (m_failure && mode != ServerSheetMode::reconnect)
        return tr("Retry");
    switch (mode) {
    case ServerSheetMode::connect:
    case ServerSheetMode::add: return tr("Connect");
    case ServerSheetMode::edit: return tr("Save");
    case ServerSheetMode::reconnect: return tr("Reconnect");
    }
    return QString();
}

bool ServerSheetModel::showsKeyringNote() const
{
    if (m_password.isEmpty() || ServerPasswordStore::shared().canSave() || !ServerDefaults::shared().storePasswords())
        return false;
    switch (m_request.mode) {
    case ServerSheetMode::connect:
    case ServerSheetMode::add: return m_remember;
    case ServerSheetMode::edit: return true;
    case ServerSheetMode::reconnect: return m_updateSavedPassword;
    }
    return false;
}

QString ServerSheetModel::groupedFingerprint(const QString &fingerprint)
{
    const qsizetype colon = fingerprint.indexOf(u':');
    const QString algorithm = colon > 0 ? fingerprint.left(colon) : QString();
    const bool named = !algorithm.isEmpty() && fingerprint.indexOf(u':', colon + 1) < 0
        && std::all_of(algorithm.begin(), algorithm.end(), [](QChar c) { return c.isLetterOrNumber() || c == u'-'; })
        && algorithm.front().isLetter();
    if (!named) {
        // Hex pairs: as they come, with a break allowed after each colon.
        QString shown = fingerprint;
        return shown.replace(u':', QStringLiteral(":\u200B"));
    }
    const QString digest = fingerprint.mid(colon + 1);
    QStringList groups;
    for (qsizetype at = 0; at < digest.size(); at += 4)
        groups << digest.mid(at, 4);
    return algorithm + u':' + groups.join(u' ');
}

} // namespace wf
