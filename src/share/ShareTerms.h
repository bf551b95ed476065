#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <optional>

class QNetworkAccessManager;

namespace wf {

class AuthBridge;
class AuthClient;

/// Which share terms this computer accepted, and the confirmation of that acceptance to the
/// maker's API once for every account signed in here. Failures of the confirmation are silent;
/// the next sync tries again. GUI thread.
class ShareTerms : public QObject
{
    Q_OBJECT

public:
    /// The terms version this build asks for, compared as plain text.
    static constexpr char kCurrentVersion[] = "2026-09-29";
    static constexpr char kAcceptedVersionKey[] = "share.terms.acceptedVersion";
    static constexpr char kAcceptedAtKey[] = "share.terms.acceptedAt";
    static constexpr char kSyncedAccountsKey[] = "share.terms.syncedAccounts";

    /// Over the app's session, made on first use.
    static ShareTerms &shared();
    ShareTerms(AuthClient &auth, AuthBridge &bridge, QObject *parent = nullptr);

    /// The accepted version, read from the settings; none before the first acceptance.
    std::optional<QString> acceptedVersion() const;
    /// The accepted version is the current one or later.
    bool isAccepted() const;
    /// Records the current version (only over an older one), then confirms in the background.
    void accept();
    /// Confirms the accepted version for the signed-in account unless already confirmed.
    QCoro::Task<> syncIfNeeded();
    /// Forgets the signed-in account's confirmation, so the next sync sends it again.
    void forgetSync();
    /// Sends the confirmation; true when the service took it. One refresh and retry on 401.
    QCoro::Task<bool> postAcceptance(QString version, bool isRetry);

    /// The website's terms page in the person's service language.
    static QUrl termsPageURL();
    /// The current version as month and year ("September 2026").
    static QString currentVersionTitle();

Q_SIGNALS:
    void acceptedVersionChanged();

private:
    AuthClient &m_auth;
    AuthBridge &m_bridge;
    QNetworkAccessManager *m_network;
};

} // namespace wf
