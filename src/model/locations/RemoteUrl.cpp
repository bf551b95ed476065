#include "model/locations/RemoteUrl.h"

#include "model/locations/RemoteScheme.h"

namespace wf {

namespace {

std::optional<RemoteScheme> inAppScheme(const QUrl &url)
{
    const std::optional<RemoteScheme> scheme = remoteSchemeFromTyped(url.scheme());
    if (scheme && isInAppScheme(*scheme))
        return scheme;
    return std::nullopt;
}

} // namespace

bool isDeviceLocation(const QUrl &url)
{
    return url.scheme().compare(QLatin1String(kDeviceScheme), Qt::CaseInsensitive) == 0;
}

bool isInAppRemote(const QUrl &url)
{
    return isDeviceLocation(url) || inAppScheme(url).has_value();
}

QString bracketedHost(const QUrl &url)
{
    const QString host = url.host(QUrl::FullyDecoded);
    if (host.contains(QLatin1Char(':')))
        return QLatin1Char('[') + host + QLatin1Char(']');
    return host;
}

std::optional<QString> remoteServerKey(const QUrl &url)
{
    if (isDeviceLocation(url))
        return QLatin1String(kDeviceScheme) + QStringLiteral("://") + url.host(QUrl::FullyDecoded);
    const std::optional<RemoteScheme> scheme = inAppScheme(url);
    if (!scheme)
        return std::nullopt;
    QString key = rawValue(*scheme) + QStringLiteral("://");
    const QString user = url.userName(QUrl::FullyDecoded);
    if (!user.isEmpty())
        key += user + QLatin1Char('@');
    key += bracketedHost(url) + QLatin1Char(':') + QString::number(url.port(defaultPort(*scheme)));
    return key;
}

} // namespace wf
