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

QString mountSourceHost(const QString &source)
{
    if (!source.startsWith(QLatin1String("//")))
        return {};
    QString rest = source.mid(2);
    if (const qsizetype at = rest.indexOf(QLatin1Char('@')); at >= 0)
        rest = rest.mid(at + 1);
    return rest.section(QLatin1Char('/'), 0, 0);
}

namespace {

QString trimmedPath(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.isEmpty() ? QStringLiteral("/") : path;
}

} // namespace

bool ownsMount(const RemoteConnection &server, const MountEntry &mount)
{
    switch (server.scheme) {
    case RemoteScheme::smb: {
        if (!mount.source.startsWith(QLatin1String("//")))
            return false;
        const QString host = mountSourceHost(mount.source);
        QString share = mount.source.mid(2).section(QLatin1Char('/'), 1);
        while (share.endsWith(QLatin1Char('/')))
            share.chop(1);
        const QString expected = sidebarShareName(server).isEmpty() ? server.host : sidebarShareName(server);
        return host.compare(server.host, Qt::CaseInsensitive) == 0 && share == expected;
    }
    case RemoteScheme::webdav:
    case RemoteScheme::davs: {
        const QUrl source(mount.source);
        return source.isValid() && source.host().compare(server.host, Qt::CaseInsensitive) == 0
            && trimmedPath(source.path()) == trimmedPath(server.path);
    }
    default: return false;
    }
}

} // namespace wf
