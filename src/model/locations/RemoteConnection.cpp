#include "model/locations/RemoteConnection.h"

#include "model/locations/RemoteConnectionSidebar.h"
#include "model/locations/RemoteUrl.h"

#include <QtCore/QUrl>

#include <cctype>

namespace wf {

namespace {

/// `text` percent-decoded, or itself when it holds a "%" that starts no valid escape.
QString decodedAgain(const QString &text)
{
    for (qsizetype i = text.indexOf(QLatin1Char('%')); i >= 0; i = text.indexOf(QLatin1Char('%'), i + 1)) {
        if (i + 2 >= text.size() || !isxdigit(text.at(i + 1).unicode()) || !isxdigit(text.at(i + 2).unicode()))
            return text;
        if (text.at(i + 1).unicode() > 0x7f || text.at(i + 2).unicode() > 0x7f)
            return text;
    }
    return QUrl::fromPercentEncoding(text.toUtf8());
}

} // namespace

std::optional<RemoteConnection::Parsed> RemoteConnection::fromURLString(const QString &text)
{
    const QUrl url(text.trimmed());
    if (!url.isValid())
        return std::nullopt;
    const std::optional<RemoteScheme> scheme = remoteSchemeFromTyped(url.scheme());
    if (!scheme || url.host().isEmpty())
        return std::nullopt;
    Parsed parsed;
    parsed.connection.scheme = *scheme;
    parsed.connection.host = bracketedHost(url);
    if (url.port() >= 0)
        parsed.connection.port = url.port();
    if (!url.userName().isNull())
        parsed.connection.user = decodedAgain(url.userName(QUrl::FullyDecoded));
    parsed.connection.path = url.path(QUrl::FullyDecoded);
    if (parsed.connection.path.isEmpty())
        parsed.connection.path = QStringLiteral("/");
    if (!url.password().isNull())
        parsed.password = decodedAgain(url.password(QUrl::FullyDecoded));
    return parsed;
}

QString RemoteConnection::id() const
{
    return sessionKey() + path;
}

QString RemoteConnection::sessionKey() const
{
    return rawValue(scheme) + QStringLiteral("://") + userAndHost(*this) + QLatin1Char(':')
        + QString::number(port.value_or(defaultPort(scheme)));
}

QUrl RemoteConnection::url() const
{
    QUrl url;
    url.setScheme(rawValue(scheme));
    if (user && !user->isEmpty())
        url.setUserName(*user, QUrl::DecodedMode);
    url.setHost(host, QUrl::DecodedMode);
    if (port)
        url.setPort(*port);
    url.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path, QUrl::DecodedMode);
    return url;
}

QString RemoteConnection::displayName() const
{
    if (!name.isEmpty())
        return name;
    const QString server = userAndHost(*this);
    const QString share = sidebarShareName(*this);
    if (share.isEmpty())
        return server;
    return share + QStringLiteral(" · ") + server;
}

} // namespace wf
