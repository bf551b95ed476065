#pragma once

#include "account/AuthError.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

template<typename T>
class QPromise;

namespace wf {

/// The person's session with the maker's account service: the access token every request to
/// the maker's services carries, the refresh token that renews it, and the signed-in account.
/// It is held in memory and in one item of the desktop's keyring (service
/// "app.wrenfold.session", account "session", the session's JSON as secret), so that the person
/// stays signed in across launches. A passive store: the sign-in puts sessions in and takes them
/// out; every other feature only reads it.
///
/// Making the store reads nothing: the keyring is first asked when someone awaits whenLoaded(),
/// so a locked keyring's unlock prompt shows when the person first uses the account, never at a
/// start. Until the read answers the store reads as signed out. No token is ever logged,
/// written to the settings or put on a command line. GUI thread.
class AuthClient : public QObject
{
    Q_OBJECT
public:
    /// The signed-in account. All three keys are required in JSON.
    struct User {
        QString id;
        QString email;
        QString name;

        friend bool operator==(const User &, const User &) = default;
        QJsonObject toJson() const;
        /// None when a key is missing or holds no string.
        static std::optional<User> fromJson(const QJsonObject &object);
    };

    /// A session as the keyring keeps it: {"accessToken", "refreshToken", "user"}.
    struct Session {
        QString accessToken;
        QString refreshToken;
        User user;

        friend bool operator==(const Session &, const Session &) = default;
        QJsonObject toJson() const;
        static std::optional<Session> fromJson(const QJsonObject &object);
    };

    static constexpr auto kService = "app.wrenfold.session";
    static constexpr auto kAccount = "session";

    /// The app's store, made on first use (which reads nothing).
    static AuthClient &shared();
    /// A store of its own (tests play a launch with a second one); reads nothing either.
    explicit AuthClient(QObject *parent = nullptr);
    ~AuthClient() override;

    /// Ends once the stored session has been read (the first call starts the one read). Every
    /// caller that must know the session awaits it before deciding anything. A read that
    /// fails, or finds nothing, leaves the person signed out and the item, if any, in place; an
    /// item that does not decode is removed.
    QCoro::Task<> whenLoaded();
    bool isLoaded() const { return m_loaded; }

    /// True exactly while a session is held; no expiry test.
    bool isSignedIn() const { return m_session.has_value(); }
    const std::optional<Session> &currentSession() const { return m_session; }
    /// None while signed out; otherwise exactly "Authorization" → "Bearer " + the access token.
    std::optional<QHash<QString, QString>> authorizationHeaders() const;
    /// False while the held session lives for this run only (no keyring answered its save).
    bool isPersisted() const { return m_persisted; }

    /// Stores a session after a code exchange, a refresh or an account update. The keyring's
    /// item is replaced in place: a refused write (a dismissed unlock prompt, an error) answers
    /// keychainFailed and leaves both the earlier item and the earlier session. Without a
    /// Secret Service the session is held for this run only, nothing is written anywhere, and
    /// the answer is success; the first such save of a run calls the memory-only notice.
    QCoro::Task<std::expected<void, AuthError>> save(Session session);
    /// Signs out here: forgets the session at once, then removes the items of the accounts
    /// "session", "accessToken", "refreshToken" and "user", each tried whatever the others
    /// did; the task ends when the keyring has answered them all.
    QCoro::Task<> clear();

    /// Installs what tells the person that a session is kept only until Wrenfold quits (the
    /// account's upper layer posts memoryOnlyNoticeTitle() and …Subtitle()); nothing by default.
    void setMemoryOnlyNotice(std::function<void()> post) { m_memoryOnlyNotice = std::move(post); }
    static QString memoryOnlyNoticeTitle();
    static QString memoryOnlyNoticeSubtitle();
    /// The keyring item's label, as a keyring manager lists it.
    static QString label();

Q_SIGNALS:
    /// The loaded session arrived, or a save or clear changed the session.
    void sessionChanged();

private:
    QCoro::Task<> load();
    void finishLoading();

    std::optional<Session> m_session;
    std::shared_ptr<QPromise<void>> m_loading;
    std::function<void()> m_memoryOnlyNotice;
    bool m_loaded = false;
    bool m_persisted = true;
    bool m_toldMemoryOnly = false;
};

} // namespace wf
