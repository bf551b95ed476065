#pragma once

#include "model/MountTable.h"
#include "model/locations/RemoteConnection.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <optional>
#include <vector>

namespace wf {

// Which saved servers the start page shows and what a disconnect moves: pure rules over values.

/// The saved servers in their stored order without those whose id() is hidden; servers that
/// differ only in their path are two.
QList<RemoteConnection> visibleServers(const QList<RemoteConnection> &saved, const QSet<QString> &hiddenIDs);

/// The mount that serves a saved share (smb, webdav, davs): the first entry of the table, in
/// table order, that the owner rule matches (ownsMount()), as existingMount() answers; none
/// for the in-app schemes and for a share that is not mounted. A local folder that merely has
/// the share's name never counts.
std::optional<MountEntry> shareMount(const RemoteConnection &server, const std::vector<MountEntry> &mounts);

/// The panes, by index into `locations`, that disconnecting `server` sends to the start page:
/// for sftp, ftp and ftps those whose remoteServerKey() is the server's sessionKey(); for a
/// mounted share those whose path is the mount point or lies below it (whole components, so
/// "Media 2" is not inside "Media"); none for a share with no mount.
QList<int> tabsLeavingServer(const RemoteConnection &server, const QList<QUrl> &locations,
                             const std::optional<MountEntry> &mount);

} // namespace wf
