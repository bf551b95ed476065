#include "model/locations/RemoteConnectionSidebar.h"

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

} // namespace wf
