#pragma once

#include "model/locations/RemoteConnection.h"
#include "network/NetworkDirectory.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>
#include <vector>

namespace wf {

/// The page of one computer inside the Network page: networkPageURL() and the computer's name
/// as one component, every "/" in it written ":". Pure.
QUrl networkComputerURL(const QString &name);
/// The last component of a location inside the Network page; nothing for any other location
/// (the page itself included). Pure.
std::optional<QString> computerPageName(const QUrl &url);
/// The computer a component of the Network page names: the first whose id matches the
/// component's host key, else the first whose host's key matches; both compared with "/"
/// written ":", as networkComputerURL() writes them. Pure.
std::optional<NetworkComputer> computerForPageName(const QList<NetworkComputer> &computers, const QString &pageName);

/// The server's host of a mount's source: "//ann@nas/Media" → "nas", "https://dav:8443/x" →
/// "dav:8443", "server:/export" → "server"; nothing for a local path or an empty host. A port
/// after the host stays. Pure.
std::optional<QString> hostFromMountSource(const QString &source);

/// The network shares mounted now, one per source (compared ignoring case; the first wins),
/// in table order, from MountTable::networkEntries(). A share is named by the first component
/// of a "//host/share" source, the last of a URL source's path (else its host), or else the
/// mount point's last component; never by GVfs's folder name. Sizes are the table's last
/// readings, only when the total is at least 1. Reads the table, never a path: call it off
/// the GUI thread.
std::vector<NetworkDirectory::Mounted> networkMountedShares();

/// The saved server behind a share: the first of the store whose id is the share's savedID.
/// GUI thread.
std::optional<RemoteConnection> savedConnection(const NetworkShareEntry &share);

} // namespace wf
