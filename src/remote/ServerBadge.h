#pragma once

#include "model/locations/RemoteScheme.h"

#include <QtGui/QColor>
#include <QtCore/QString>

namespace wf::ServerBadge {

// How each kind of server is told apart at a glance: its short label, its colour and its
// symbol. The labels are protocol names and stay untranslated. Pure.

/// "SMB", "DAV", "DAVS", "SFTP", "FTP" or "FTPS".
QString label(RemoteScheme scheme);

/// The kind's colour (sRGB, opaque): blue for SMB, purple for both WebDAV kinds, green for
/// SFTP, amber for FTP, teal for FTPS.
QColor color(RemoteScheme scheme);

/// "externaldrive.connected.to.line.below" for the mounted kinds, "lock.shield" for SFTP,
/// "network" for FTP and FTPS.
QString symbol(RemoteScheme scheme);

} // namespace wf::ServerBadge
