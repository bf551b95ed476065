#include "model/locations/RemoteConnection.h"

#include "model/locations/RemoteConnectionSidebar.h"
#include "model/locations/RemoteUrl.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUrl>

#include <cctype>
#include <limits>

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

/// The scheme, "://", the user and "@" when there is one, `host`, ":" and the port.
QString serverPrefix(const RemoteConnection &connection, const QString &host)
{
    QString prefix = rawValue(connection.scheme) + QStringLiteral("://");
    if (connection.user && !connection.user->isEmpty())
        prefix += *connection.user + QLatin1Char('@');
    return prefix + host + QLatin1Char(':') + QString::number(connection.port.value_or(defaultPort(connection.scheme)));
}

QString asciiLower(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return text;
}

QString withLeadingSlash(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

} // namespace

QString label(RemoteAuthMethod method)
{
    switch (method) {
    //: How an SFTP server is signed in to: with the account's password
    case RemoteAuthMethod::password: return QCoreApplication::translate("RemoteAuthMethod", "Password");
    //: How an SFTP server is signed in to: with a private key file
    case RemoteAuthMethod::key: return QCoreApplication::translate("RemoteAuthMethod", "SSH key");
    //: How an SFTP server is signed in to: with the keys of the running SSH agent
    case RemoteAuthMethod::agent: return QCoreApplication::translate("RemoteAuthMethod", "Agent");
    }
    return {};
}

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
    return serverPrefix(*this, host) + path;
}

QString RemoteConnection::sessionKey() const
{
    return serverPrefix(*this, asciiLower(host));
}

QString RemoteConnection::addressLine() const
{
    QString line = userAndHost(*this) + QLatin1Char(':') + QString::number(port.value_or(defaultPort(scheme)));
    if (!path.isEmpty() && path != u"/")
        line += QStringLiteral(" · ") + path;
    return line;
}

QString RemoteConnection::bareHost() const
{
    if (host.size() >= 2 && host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        return host.mid(1, host.size() - 2);
    return host;
}

QString RemoteConnection::mountPath() const
{
    // The characters a URL path keeps as they are, besides letters, digits and "-._~".
    return QString::fromLatin1(QUrl::toPercentEncoding(withLeadingSlash(path), "!$&'()*+,/:;=@"));
}

std::optional<QString> RemoteConnection::mountURLString() const
{
    QUrl url;
    switch (scheme) {
    case RemoteScheme::smb: url.setScheme(QStringLiteral("smb")); break;
    case RemoteScheme::webdav: url.setScheme(QStringLiteral("http")); break;
    case RemoteScheme::davs: url.setScheme(QStringLiteral("https")); break;
    case RemoteScheme::sftp:
    case RemoteScheme::ftp:
    case RemoteScheme::ftps: return std::nullopt;
    }
    url.setHost(host, QUrl::DecodedMode);
    if (port)
        url.setPort(*port);
    url.setPath(mountPath(), QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

QString RemoteConnection::shareName() const
{
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    if (components.isEmpty())
        return host;
    if (scheme == RemoteScheme::smb)
        return QUrl::fromPercentEncoding(components.first().toUtf8());
    return components.last();
}

QString RemoteConnection::mountTaskKey() const
{
    QString key = rawValue(scheme) + QStringLiteral("://") + host.toLower();
    if (port && *port != defaultPort(scheme))
        key += u':' + QString::number(*port);
    key += u'/';
    if (scheme == RemoteScheme::smb)
        return key + shareName().toLower();
    return key + path.split(u'/', Qt::SkipEmptyParts).join(u'/').toLower();
}

QJsonObject RemoteConnection::toJson() const
{
    JsonObjectWriter out;
    out.put("scheme", rawValue(scheme));
    out.put("host", host);
    if (port)
        out.put("port", qint64(*port));
    out.put("user", user);
    out.put("path", path);
    if (!name.isEmpty())
        out.put("name", name);
    out.put("mountOnLaunch", mountOnLaunch);
    out.put("authMethod", authMethod);
    out.put("privateKeyPath", privateKeyPath);
    return out.object();
}

Decoded<RemoteConnection> RemoteConnection::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    RemoteConnection connection;
    QString scheme;
    std::optional<qint64> port;
    std::optional<QString> name;
    std::optional<bool> mountOnLaunch;
    std::optional<RemoteAuthMethod> authMethod;
    in.required("scheme", scheme);
    in.required("host", connection.host);
    in.optional("port", port);
    in.optional("user", connection.user);
    in.required("path", connection.path);
    in.optional("name", name);
    in.optional("mountOnLaunch", mountOnLaunch);
    in.optional("authMethod", authMethod);
    in.optional("privateKeyPath", connection.privateKeyPath);
    if (in.error())
        return std::unexpected(*in.error());
    const std::optional<RemoteScheme> known = remoteSchemeFromRawValue(scheme);
    if (!known)
        return std::unexpected(DecodingError::dataCorrupted(context.appending(QStringLiteral("scheme")).codingPath,
                                                            QStringLiteral("unknown server scheme \"%1\"").arg(scheme)));
    if (port && (*port < 0 || *port > std::numeric_limits<int>::max()))
        return std::unexpected(DecodingError::dataCorrupted(context.appending(QStringLiteral("port")).codingPath,
                                                            QStringLiteral("port %1 out of range").arg(*port)));
    connection.scheme = *known;
    if (port)
        connection.port = int(*port);
    connection.name = name.value_or(QString());
    connection.mountOnLaunch = mountOnLaunch.value_or(false);
    connection.authMethod = authMethod.value_or(RemoteAuthMethod::password);
    return connection;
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
    url.setPath(withLeadingSlash(path), QUrl::DecodedMode);
    if (!url.isValid())
        return QUrl(sessionKey());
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
