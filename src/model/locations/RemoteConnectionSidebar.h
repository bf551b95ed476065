#pragma once

#include "model/locations/RemoteConnection.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

struct MountEntry;

// How a saved server reads as a sidebar row. Free functions beside the record, not members of
// it: the record's header is read by most of the app, and these only by the sidebar.

/// The user and "@" (when a user is saved) and the host, as saved.
QString userAndHost(const RemoteConnection &connection);

/// The last path component of the share path of a mounted scheme (smb, webdav, davs), with
/// trailing "/" ignored; empty for the in-app schemes and for a path that is empty or "/".
QString sidebarShareName(const RemoteConnection &connection);

/// The row's title: the saved name when not empty; else sidebarShareName() when there is one;
/// else the user and "@" (when there is a user) and the host.
QString sidebarTitle(const RemoteConnection &connection);

/// The user and "@" (when there is a user) and the host, when the title is something else (the
/// saved name or the share); else nothing.
std::optional<QString> sidebarSubtitle(const RemoteConnection &connection);

/// The row's identity: "wrenfold-server:///" followed by id() with every character but letters,
/// marks and digits percent-encoded as UTF-8; the file URL "/" when that is no URL. Pure.
QUrl sidebarURL(const RemoteConnection &connection);

/// The host of a "//[user@]host[:port]/share" mount source, without its port; empty for any
/// other source. Pure.
QString mountSourceHost(const QString &source);

/// Whether a mounted server (smb, webdav, davs) is what a mount serves, on every point: the
/// kind (an SMB mount for smb; a WebDAV mount for webdav, https only for davs); the whole host
/// ignoring case, never a part of a longer name; the port, a missing one being the scheme's
/// default; and the share: for smb the source's first component equal to shareName() ignoring
/// case, for WebDAV the source's path equal to the server's path or an ancestor of it. The
/// user is not compared: a share is the same whoever mounted it. Pure.
bool ownsMount(const RemoteConnection &server, const MountEntry &mount);

} // namespace wf
