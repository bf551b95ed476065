#include "share/ShareTerms.h"

#include "account/AuthBridge.h"
#include "account/AuthClient.h"
#include "account/MakerServices.h"
#include "account/ServiceRequest.h"
#include "account/SystemInfo.h"
#include "platform/DefaultsStore.h"
#include "settings/Language.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QTimeZone>
#include <QtNetwork/QNetworkAccessManager>

namespace wf {

namespace {

constexpr int kTimeoutMs = 10000;

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

/// The record of confirmed accounts; any other shape counts as empty.
QVariantMap syncedAccounts()
{
    const std::optional<QVariantMap> record = platform::DefaultsStore::shared().dictionaryValue(key(ShareTerms::kSyncedAccountsKey));
    if (!record)
        return {};
    for (auto entry = record->cbegin(); entry != record->cend(); ++entry)
        if (entry.value().typeId() != QMetaType::QString)
            return {};
    return *record;
}

// Built outside the coroutine: GCC 12 mangles braced temporaries inside one.
account::ServiceRequest termsRequest(const QHash<QString, QString> &authorization, const QString &version)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    for (auto entry = authorization.cbegin(); entry != authorization.cend(); ++entry)
        headers.append(qMakePair(entry.key().toUtf8(), entry.value().toUtf8()));
    headers.append(qMakePair(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")));
    const QDateTime agreedAt =
        platform::DefaultsStore::shared().dateValue(key(ShareTerms::kAcceptedAtKey)).value_or(QDateTime::currentDateTimeUtc());
    const QJsonObject body{
        {QStringLiteral("version"), version},
        {QStringLiteral("agreedAt"), agreedAt.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"))},
        {QStringLiteral("appVersion"), SystemInfo::current().appVersion},
        {QStringLiteral("locale"), LanguageManager::serviceLanguageCode(LanguageManager::shared().currentCode())},
    };
    return account::ServiceRequest("POST", MakerServices::url(MakerServices::Role::api, QStringLiteral("/me/terms")), std::move(headers),
                                   QJsonDocument(body).toJson(QJsonDocument::Compact));
}

} // namespace

ShareTerms &ShareTerms::shared()
{
    static ShareTerms *terms = new ShareTerms(AuthClient::shared(), AuthBridge::shared());
    return *terms;
}

ShareTerms::ShareTerms(AuthClient &auth, AuthBridge &bridge, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_bridge(bridge)
    , m_network(new QNetworkAccessManager(this))
{
}

std::optional<QString> ShareTerms::acceptedVersion() const
{
    return platform::DefaultsStore::shared().stringValue(key(kAcceptedVersionKey));
}

bool ShareTerms::isAccepted() const
{
    return acceptedVersion().value_or(QString()) >= QLatin1String(kCurrentVersion);
}

void ShareTerms::accept()
{
    if (acceptedVersion().value_or(QString()) < QLatin1String(kCurrentVersion)) {
        platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
        defaults.setString(key(kAcceptedVersionKey), key(kCurrentVersion));
        defaults.setDate(key(kAcceptedAtKey), QDateTime::currentDateTimeUtc());
        Q_EMIT acceptedVersionChanged();
    }
    [](QPointer<ShareTerms> self) -> QCoro::Task<> {
        if (self)
            co_await self->syncIfNeeded();
    }(this);
}

QCoro::Task<> ShareTerms::syncIfNeeded()
{
    const QPointer<ShareTerms> self(this);
    const std::optional<QString> version = acceptedVersion();
    if (!version)
        co_return;
    co_await m_auth.whenLoaded();
    if (!self || !m_auth.currentSession())
        co_return;
    const QString account = m_auth.currentSession()->user.id;
    if (syncedAccounts().value(account) == QVariant(*version))
        co_return;
    const bool confirmed = co_await postAcceptance(*version, false);
    if (!self || !confirmed)
        co_return;
    // Read again: a sync that ran meanwhile may have confirmed another account.
    QVariantMap record = syncedAccounts();
    record.insert(account, *version);
    platform::DefaultsStore::shared().set(key(kSyncedAccountsKey), record);
}

void ShareTerms::forgetSync()
{
    if (!m_auth.currentSession())
        return;
    QVariantMap record = syncedAccounts();
    record.remove(m_auth.currentSession()->user.id);
    platform::DefaultsStore::shared().set(key(kSyncedAccountsKey), record);
}

QCoro::Task<bool> ShareTerms::postAcceptance(QString version, bool isRetry)
{
    const QPointer<ShareTerms> self(this);
    const std::optional<QHash<QString, QString>> authorization = m_auth.authorizationHeaders();
    if (!authorization)
        co_return false;
    const account::ServiceAnswer answer = co_await account::sendRequest(*m_network, termsRequest(*authorization, version), kTimeoutMs);
    if (!self || !answer.status)
        co_return false;
    if (*answer.status == 401 && !isRetry) {
        const std::expected<void, AuthError> refreshed = co_await m_bridge.refreshSession();
        if (!self || !refreshed)
            co_return false;
        const bool retried = co_await postAcceptance(std::move(version), true);
        co_return retried;
    }
    co_return answer.isSuccess();
}

QUrl ShareTerms::termsPageURL()
{
    const QString code = LanguageManager::serviceLanguageCode(LanguageManager::shared().currentCode());
    const QString path = code == QLatin1String("en") ? QStringLiteral("/terms") : QLatin1Char('/') + code + QStringLiteral("/terms");
    return MakerServices::url(MakerServices::Role::website, path);
}

QString ShareTerms::currentVersionTitle()
{
    const QDate date = QDate::fromString(QLatin1String(kCurrentVersion), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return key(kCurrentVersion);
    return QLocale().toString(date, QStringLiteral("MMMM yyyy"));
}

} // namespace wf
