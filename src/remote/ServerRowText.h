#pragma once

#include "model/locations/RemoteScheme.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace wf {

struct RemoteConnection;

// The words a saved server's row and card show about it. Pure; GUI thread (translated texts).

/// "Disconnected" when not live; "Connected" for the in-app kinds, "Mounted" for the mounted
/// ones.
QString serverStatusText(RemoteScheme scheme, bool live);

/// Whether signing in to the server sends the password as plain text on the wire: plain FTP,
/// and WebDAV over HTTP. FTPS, SFTP, SMB and WebDAV over HTTPS do not.
bool sendsPasswordInClear(const RemoteConnection &connection);

/// "user@" when a user is saved, the host, and ":port" only when a port is saved (a default
/// port is not written out).
QString serverCardAddress(const RemoteConnection &connection);

/// "Last connected " and the date relative to `now` in whole words ("yesterday", "2 hours
/// ago"); nothing without a date.
std::optional<QString> lastConnectedText(const std::optional<QDateTime> &date, const QDateTime &now);

} // namespace wf
