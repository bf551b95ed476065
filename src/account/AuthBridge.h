#pragma once

#include "account/AuthClient.h"
#include "account/AuthError.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
template<typename T>
class QPromise;

namespace wf {

/// The one bridge to the maker's account service: the sign-in in the web browser, the token
/// refresh shared by every caller, sign-out, the account record and client information kept
/// current, and the signed-in handoff of web pages. Made at launch so that callbacks and the
/// activation upkeep are handled from the start; making it asks no keyring (the session is
/// read when first needed). No token, code or nonce is ever logged. GUI thread.
class AuthBridge : public QObject
{
    Q_OBJECT
public:
    /// The sign-in state every account view shows.
    struct SignInState {
        enum class Kind { signedOut, signingIn, exchanging, signedIn, failed };
        Kind kind = Kind::signedOut;
        std::optional<QString> displayName; ///< of exchanging: the cleaned name the page passed back
        AuthClient::User user;              ///< of signedIn
        AuthError error;                    ///< of failed

        static SignInState signedOut() { return {}; }
        static SignInState signingIn() { return {Kind::signingIn, {}, {}, {}}; }
        static SignInState exchanging(std::optional<QString> name) { return {Kind::exchanging, std::move(name), {}, {}}; }
        static SignInState signedIn(AuthClient::User user) { return {Kind::signedIn, {}, std::move(user), {}}; }
        static SignInState failed(AuthError error) { return {Kind::failed, {}, {}, std::move(error)}; }
        friend bool operator==(const SignInState &, const SignInState &) = default;
    };

    /// What the share area does around a session. The share area reads the session and asks
    /// for refreshes here, so this floor cannot call it by name: the app installs these at
    /// start. Each may be empty (nothing is done).
    struct Hooks {
        std::function<QCoro::Task<>()> syncShareTerms;    ///< confirm the accepted share terms for the account
        std::function<QCoro::Task<>()> refreshLinks;      ///< reload the links sent
        std::function<void()> clearLinksForSignOut;       ///< forget the account's links and usage
        std::function<void()> closeAllButLastFocusedWindow; ///< a session ended
    };

    static constexpr auto kAppURLScheme = "wrenfold";
    static inline const QString kLastReportedClientInfoKey = QStringLiteral("wrenfold.lastReportedClientInfo");
    static constexpr int kRequestTimeoutMs = 10'000;

    static AuthBridge &shared();
    /// A bridge over `client` (not owned); tests make their own.
    explicit AuthBridge(AuthClient &client, QObject *parent = nullptr);
    ~AuthBridge() override;

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    /// Closes every browser window but the one focused last when a session ends.
    void setWindowsCloser(std::function<void()> close) { m_hooks.closeAllButLastFocusedWindow = std::move(close); }

    const SignInState &state() const { return m_state; }
    /// The session store the bridge follows: a page that shows state() loads it first.
    AuthClient &client() const { return m_client; }
    /// The state value of the browser sign-in in progress.
    const std::optional<QString> &pendingNonce() const { return m_pendingNonce; }
    /// Whether a token refresh is in flight.
    bool isRefreshing() const { return m_refresh != nullptr; }

    /// Opens the sign-in (or sign-up) page in the browser with a new nonce; `signingIn`.
    void beginBrowserSignIn(bool signUp);
    /// Forgets the nonce; a sign-in in progress or a failure goes back to `signedOut`.
    void cancelBrowserSignIn();
    /// Takes a URL the app received; true when it was a sign-in callback of this app, whatever
    /// came of it. Ends after the whole sign-in and its follow-ups.
    QCoro::Task<bool> handleCallback(QUrl url);

    /// Renews the session's tokens, once for every caller while it runs. A refused refresh
    /// token (401, 403) ends the session and answers refreshFailed; other failures keep it.
    QCoro::Task<std::expected<void, AuthError>> refreshSession();
    /// Tells the service (without waiting) and ends the session here at once.
    void signOut();
    /// Reads the account record and keeps a changed one. Silent.
    QCoro::Task<> refreshAccount();
    /// Sends the app's client information when it changed since the last accepted report (or
    /// always, with `force`). Silent.
    QCoro::Task<> reportClientInfo(bool force);
    /// Opens a page of the account web site with the browser signed in when possible, else the
    /// plain page.
    QCoro::Task<> openSignedIn(QString path);

    /// The web page of the sign-in: the account host's "/auth/login" (or "/auth/signup") with
    /// the query item "callback" = "wrenfold://auth/callback?state=<state>". Empty when the
    /// account address setting is refused.
    static QUrl signInURL(const QString &state, bool signUp);
    /// The text without control and format characters (Cc, Cf, so every bidirectional
    /// control too). Pure.
    static QString sanitizedDisplayName(const QString &text);
    /// A name the web page passed back as shown: sanitized, cut to 60 grapheme clusters and
    /// trimmed of spaces and tabs. Pure.
    static QString displayNameFrom(const QString &value);
    /// The computer's name as a header value: every UTF-8 byte but an ASCII letter or digit
    /// as "%XX" in upper case. Pure.
    static QByteArray encodedDeviceName(const QString &name);
    /// Replaces the computer's name the code exchange sends (none: ask the system again).
    void setComputerNameForTesting(std::optional<QString> name) { m_computerNameForTesting = std::move(name); }
    void setRequestTimeoutForTesting(int milliseconds) { m_timeoutMs = milliseconds; }
    /// Sees every URL handed to handleCallback() (tests of the app's URL handling).
    void setCallbackWitnessForTesting(std::function<void(const QUrl &)> witness) { m_callbackWitness = std::move(witness); }

Q_SIGNALS:
    /// Every assignment of the state, also of an equal one.
    void stateChanged();

private:
    void setState(SignInState state);
    QCoro::Task<std::expected<AuthClient::Session, AuthError>> exchange(QString code);
    QCoro::Task<std::expected<void, AuthError>> performRefresh();
    QCoro::Task<> endSession();
    QCoro::Task<> sendSignOut(QString accessToken, QString refreshToken);
    QCoro::Task<QString> computerName();
    void noteActivation();
    QCoro::Task<> runActivationUpkeep();
    QList<QPair<QByteArray, QByteArray>> bearer() const;

    AuthClient &m_client;
    QNetworkAccessManager *m_network;
    SignInState m_state;
    std::optional<QString> m_pendingNonce;
    std::shared_ptr<QPromise<std::expected<void, AuthError>>> m_refresh;
    Hooks m_hooks;
    std::optional<QString> m_computerNameForTesting;
    std::function<void(const QUrl &)> m_callbackWitness;
    int m_timeoutMs = kRequestTimeoutMs;
    bool m_activationQueued = false;
};

} // namespace wf
