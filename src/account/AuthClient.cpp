#include "account/AuthClient.h"

#include "platform/Log.h"
#include "platform/SecretStore.h"
#include "platform/SettledFuture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtCore/QPromise>


WF_DEFINE_LOG(lcAccount, "account")

namespace wf {
namespace {

QString service()
{
    return QString::fromLatin1(AuthClient::kService);
}

std::optional<QString> stringMember(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

} // namespace

QJsonObject AuthClient::User::toJson() const
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("email"), email}, {QStringLiteral("name"), name}};
}

std::optional<AuthClient::User> AuthClient::User::fromJson(const QJsonObject &object)
{
    std::optional<QString> id = stringMember(object, "id"), email = stringMember(object, "email"), name = stringMember(object, "name");
    if (!id || !email || !name)
        return std::nullopt;
    return User{*id, *email, *name};
}

QJsonObject AuthClient::Session::toJson() const
{
    return {{QStringLiteral("accessToken"), accessToken}, {QStringLiteral("refreshToken"), refreshToken}, {QStringLiteral("user"), user.toJson()}};
}

std::optional<AuthClient::Session> AuthClient::Session::fromJson(const QJsonObject &object)
{
    std::optional<QString> access = stringMember(object, "accessToken"), refresh = stringMember(object, "refreshToken");
    const QJsonValue user = object.value(QLatin1String("user"));
    std::optional<User> account = user.isObject() ? User::fromJson(user.toObject()) : std::nullopt;
    if (!access || !refresh || !account)
        return std::nullopt;
    return Session{*access, *refresh, *account};
}

AuthClient &AuthClient::shared()
{
    static AuthClient *client = new AuthClient;
    return *client;
}

AuthClient::AuthClient(QObject *parent)
    : QObject(parent)
{
}

AuthClient::~AuthClient()
{
    // Whoever still awaits the read hears that it ended.
    if (m_loading)
        finishLoading();
}

QString AuthClient::label()
{
    return QStringLiteral("Wrenfold account sign-in");
}

QString AuthClient::memoryOnlyNoticeTitle()
{
    return QCoreApplication::translate("AuthClient", "You’ll need to sign in again next time",
                                       "Island notice: no desktop keyring runs, so the sign-in lasts until Wrenfold quits");
}

QString AuthClient::memoryOnlyNoticeSubtitle()
{
    return QCoreApplication::translate(
        "AuthClient", "No keyring is running, so Wrenfold keeps you signed in only until it quits. Start GNOME Keyring or KWallet to stay signed in.",
        "Island notice: no desktop keyring runs, so the sign-in lasts until Wrenfold quits");
}

std::optional<QHash<QString, QString>> AuthClient::authorizationHeaders() const
{
    if (!m_session)
        return std::nullopt;
    return QHash<QString, QString>{{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + m_session->accessToken}};
}

QCoro::Task<> AuthClient::whenLoaded()
{
    if (m_loaded)
        co_return;
    // Held here: the store may go while this caller waits, and the read may end at once.
    std::shared_ptr<QPromise<void>> loading = m_loading;
    if (!loading) {
        loading = m_loading = std::make_shared<QPromise<void>>();
        loading->start();
        load(); // runs on by itself; its end finishes the promise
    }
    if (!m_loaded)
        co_await loading->future();
}

QCoro::Task<> AuthClient::load()
{
    const QPointer<AuthClient> self(this);
    const std::optional<std::optional<QByteArray>> read = co_await platform::settled(platform::SecretStore::shared().read(service(), QString::fromLatin1(kAccount)));
    if (!self)
        co_return;
    const QByteArray stored = read ? read->value_or(QByteArray()) : QByteArray();
    if (read && read->has_value()) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(stored, &error);
        m_session = document.isObject() ? Session::fromJson(document.object()) : std::nullopt;
        if (!m_session) {
            // Nothing of ours can read it again: gone, so the next launch does not try either.
            qCInfo(lcAccount) << "removed a stored sign-in that did not decode";
            platform::SecretStore::shared().remove(service(), QString::fromLatin1(kAccount));
        }
    }
    m_loaded = true;
    finishLoading();
    Q_EMIT sessionChanged();
}

void AuthClient::finishLoading()
{
    const std::shared_ptr<QPromise<void>> loading = std::exchange(m_loading, nullptr);
    loading->finish();
}

QCoro::Task<std::expected<void, AuthError>> AuthClient::save(Session session)
{
    const QPointer<AuthClient> self(this);
    // A read still on its way must not put back what this save replaces.
    co_await whenLoaded();
    if (!self)
        co_return std::unexpected(AuthError::keychainFailed());

    const QByteArray json = QJsonDocument(session.toJson()).toJson(QJsonDocument::Compact);
    platform::SecretStore &secrets = platform::SecretStore::shared();
    const bool stored = co_await platform::settled(secrets.write(service(), QString::fromLatin1(kAccount), label(), json)) == std::optional(true);
    if (!self)
        co_return std::unexpected(AuthError::keychainFailed());
    if (!stored) {
        // Asked only now: the store's calls run in order, so this answers for the write's moment.
        const bool keyringRuns = co_await platform::settled(secrets.available()) == std::optional(true);
        if (!self)
            co_return std::unexpected(AuthError::keychainFailed());
        if (keyringRuns)
            co_return std::unexpected(AuthError::keychainFailed());
        m_persisted = false;
        if (!std::exchange(m_toldMemoryOnly, true) && m_memoryOnlyNotice)
            m_memoryOnlyNotice();
    } else {
        m_persisted = true;
    }
    m_session = std::move(session);
    Q_EMIT sessionChanged();
    co_return {};
}

QCoro::Task<> AuthClient::clear()
{
    const QPointer<AuthClient> self(this);
    co_await whenLoaded();
    if (!self)
        co_return;
    // Forgotten first: no request made from now on carries the old token.
    m_session.reset();
    m_persisted = true;
    Q_EMIT sessionChanged();
    platform::SecretStore &secrets = platform::SecretStore::shared();
    // Items an earlier version kept under one account each go too. A removal never fails
    // another: each is its own call, all queued before the first is awaited.
    QList<QFuture<void>> removals;
    for (const char *account : {kAccount, "accessToken", "refreshToken", "user"})
        removals.append(secrets.remove(service(), QString::fromLatin1(account)));
    for (QFuture<void> removal : removals)
        co_await removal;
}

} // namespace wf
