#include "account/MakerServices.h"

#include "platform/DefaultsStore.h"
#include "platform/Log.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>

WF_DEFINE_LOG(lcServices, "services")

namespace wf {
namespace {

// The value of each key last told as ignored, so that a refused setting is logged once
// however often it is read, and again when it changes to another refused value.
QMutex g_toldMutex;
QHash<QString, QVariant> g_told;

void tellIgnored(const QString &key, const QVariant &value)
{
    {
        QMutexLocker lock(&g_toldMutex);
        const auto told = g_told.constFind(key);
        if (told != g_told.cend() && *told == value)
            return;
        g_told.insert(key, value);
    }
    // The key only: a stored address could carry a user name or a password.
    qCWarning(lcServices) << "ignored the setting" << key << "(an address must be https, or http to 127.0.0.1)";
}

} // namespace

QString MakerServices::settingsKey(Role role)
{
    switch (role) {
    case Role::api:
        return kAPIURLKey;
    case Role::account:
        return kAccountURLKey;
    case Role::share:
        return kShareURLKey;
    case Role::website:
        return kWebsiteURLKey;
    }
    Q_UNREACHABLE();
}

QUrl MakerServices::defaultURL(Role role)
{
    switch (role) {
    case Role::api:
        return QUrl(QStringLiteral("https://api.fenwickery.com"));
    case Role::account:
        return QUrl(QStringLiteral("https://account.fenwickery.com"));
    case Role::share:
        return QUrl(QStringLiteral("https://share.fenwickery.com"));
    case Role::website:
        return QUrl(QStringLiteral("https://fenwickery.com"));
    }
    Q_UNREACHABLE();
}

bool MakerServices::isAllowedAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // Plain http only to this machine, where the tests run their servers.
    return url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1");
}

QUrl MakerServices::baseURL(Role role)
{
    const QString key = settingsKey(role);
    platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    const QVariant stored = defaults.value(key);
    if (!stored.isValid())
        return defaultURL(role);
    const std::optional<QString> text = defaults.stringValue(key);
    const QUrl url = text ? QUrl(*text, QUrl::StrictMode) : QUrl();
    if (!isAllowedAddress(url)) {
        tellIgnored(key, stored);
        return {};
    }
    return url;
}

QUrl MakerServices::url(Role role, const QString &path)
{
    const QUrl base = baseURL(role);
    if (base.isEmpty())
        return {};
    QString text = base.toString();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return QUrl(text + path);
}

QString MakerServices::shareHost()
{
    return baseURL(Role::share).host();
}

} // namespace wf
