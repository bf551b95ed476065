#include "remote/RemoteConnection.h"

namespace wf {

namespace {

QString userAndHost(const RemoteConnection &connection)
{
    if (connection.user && !connection.user->isEmpty())
        return *connection.user + QLatin1Char('@') + connection.host;
    return connection.host;
}

} // namespace

QString RemoteConnection::sessionKey() const
{
    return rawValue(scheme) + QStringLiteral("://") + userAndHost(*this) + QLatin1Char(':')
        + QString::number(port.value_or(defaultPort(scheme)));
}

QString RemoteConnection::displayName() const
{
    if (!name.isEmpty())
        return name;
    const QString server = userAndHost(*this);
    if (isInAppScheme(scheme))
        return server;
    const QString share = path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    if (share.isEmpty())
        return server;
    return share + QStringLiteral(" · ") + server;
}

} // namespace wf
