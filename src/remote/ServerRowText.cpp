#include "remote/ServerRowText.h"

#include "model/locations/RemoteConnection.h"
#include "platform/RelativeDate.h"

#include <QtCore/QCoreApplication>

namespace wf {

QString serverStatusText(RemoteScheme scheme, bool live)
{
    if (!live)
        //: A saved server's state: no session open, no share mounted
        return QCoreApplication::translate("ServerRow", "Disconnected");
    if (isInAppScheme(scheme))
        //: A saved server's state: the app holds a session to it
        return QCoreApplication::translate("ServerRow", "Connected");
    //: A saved share's state: the system has it mounted
    return QCoreApplication::translate("ServerRow", "Mounted");
}

bool sendsPasswordInClear(const RemoteConnection &connection)
{
    // A webdav record is mounted over http (davs is its https kind): Basic sign-in in the open.
    return connection.scheme == RemoteScheme::ftp || connection.scheme == RemoteScheme::webdav;
}

QString serverCardAddress(const RemoteConnection &connection)
{
    QString address;
    if (connection.user && !connection.user->isEmpty())
        address = *connection.user + u'@';
    address += connection.host;
    if (connection.port)
        address += u':' + QString::number(*connection.port);
    return address;
}

std::optional<QString> lastConnectedText(const std::optional<QDateTime> &date, const QDateTime &now)
{
    if (!date || !date->isValid())
        return std::nullopt;
    //: A saved server's row: when it was last connected; the placeholder is "yesterday", "2 hours ago"…
    return QCoreApplication::translate("ServerRow", "Last connected %1")
        .arg(platform::relativeDateText(*date, now, platform::RelativeDateStyle::words));
}

} // namespace wf
