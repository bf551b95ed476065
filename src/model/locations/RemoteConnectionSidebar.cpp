#include "model/locations/RemoteConnectionSidebar.h"

#include "model/MountTable.h"

namespace wf {

QString userAndHost(const RemoteConnection &connection)
{
    if (connection.user && !connection.user->isEmpty())
        return *connection.user + QLatin1Char('@') + connection.host;
    return connection.host;
}

QString sidebarShareName(const RemoteConnection &connection)
{
    if (isInAppScheme(connection.scheme))
        return {};
    return connection.path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
}

QString sidebarTitle(const RemoteConnection &connection)
{
    if (!connection.name.isEmpty())
        return connection.name;
    const QString share = sidebarShareName(connection);
    return share.isEmpty() ? userAndHost(connection) : share;
}

std::optional<QString> sidebarSubtitle(const RemoteConnection &connection)
{
    if (connection.name.isEmpty() && sidebarShareName(connection).isEmpty())
        return std::nullopt;
    return userAndHost(connection);
}

QUrl sidebarURL(const RemoteConnection &connection)
{
    QString encoded;
    const QString identity = connection.id();
    for (qsizetype i = 0; i < identity.size();) {
        const char32_t scalar = identity.at(i).isHighSurrogate() && i + 1 < identity.size()
            ? QChar::surrogateToUcs4(identity.at(i), identity.at(i + 1))
            : char32_t(identity.at(i).unicode());
        const qsizetype length = scalar > 0xffff ? 2 : 1;
        const QString character = identity.mid(i, length);
        if (QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar)) {
            encoded += character;
        } else {
            for (const char byte : character.toUtf8())
                encoded += QStringLiteral("%%1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
        }
        i += length;
    }
    const QUrl url(QStringLiteral("wrenfold-server:///") + encoded, QUrl::StrictMode);
    return url.isValid() ? url : QUrl::fromLocalFile(QStringLiteral("/"));
}

namespace {

/// What an SMB mount source "//[user@]host[:port]/share…" names.
struct SmbSource {
    QString host;
    std::optional<int> port;
    QString share; ///< the first path component
};

std::optional<SmbSource> parseSmbSource(const QString &source)
{
    if (!source.startsWith(QLatin1String("//")))
        return std::nullopt;
    QString authority = source.mid(2).section(QLatin1Char('/'), 0, 0);
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0)
        authority = authority.mid(at + 1);
    SmbSource parsed;
    parsed.share = source.mid(2).section(QLatin1Char('/'), 1, 1);
    // "[v6]:port", "host:port" or a host alone.
    const qsizetype close = authority.lastIndexOf(QLatin1Char(']'));
    const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
    if (colon > close && (close >= 0 || authority.count(QLatin1Char(':')) == 1)) {
        bool isNumber = false;
        const int port = authority.mid(colon + 1).toInt(&isNumber);
        if (!isNumber)
            return std::nullopt;
        parsed.port = port;
        authority = authority.left(colon);
    }
    parsed.host = authority;
    return parsed;
}

QString withoutBrackets(const QString &host)
{
    if (host.size() >= 2 && host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        return host.mid(1, host.size() - 2);
    return host;
}

bool sameHost(const QString &a, const QString &b)
{
    return !a.isEmpty() && withoutBrackets(a).compare(withoutBrackets(b), Qt::CaseInsensitive) == 0;
}

QStringList components(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

QString mountSourceHost(const QString &source)
{
    const std::optional<SmbSource> parsed = parseSmbSource(source);
    return parsed ? parsed->host : QString();
}

bool ownsMount(const RemoteConnection &server, const MountEntry &mount)
{
    const MountShareKind kind = mount.shareKind != MountShareKind::none ? mount.shareKind
                                                               : MountTable::shareKindOf(mount.fileSystemType, mount.gvfsType);
    const int serverPort = server.port.value_or(defaultPort(server.scheme));
    switch (server.scheme) {
    case RemoteScheme::smb: {
        const std::optional<SmbSource> source = parseSmbSource(mount.source);
        return kind == MountShareKind::smb && source && sameHost(source->host, server.host)
            && source->port.value_or(defaultPort(RemoteScheme::smb)) == serverPort
            && source->share.compare(server.shareName(), Qt::CaseInsensitive) == 0;
    }
    case RemoteScheme::webdav:
    case RemoteScheme::davs: {
        const QUrl source(mount.source);
        const QString scheme = server.scheme == RemoteScheme::davs ? QStringLiteral("https") : QStringLiteral("http");
        if (kind != MountShareKind::webdav || !source.isValid() || source.scheme() != scheme || !sameHost(source.host(), server.host)
            || source.port(defaultPort(server.scheme)) != serverPort)
            return false;
        // The mount serves its own path and everything below it, in whole components.
        const QStringList mounted = components(source.path());
        const QStringList wanted = components(server.path);
        return mounted.size() <= wanted.size() && wanted.mid(0, mounted.size()) == mounted;
    }
    default: return false;
    }
}

} // namespace wf
