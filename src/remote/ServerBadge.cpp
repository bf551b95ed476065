/*
 * Maps a server's scheme to the short label, colour and symbol name of its badge. The three
 * functions are independent and hold no state, so a new scheme needs a case in each.
 */
#include "remote/ServerBadge.h"

namespace wf::ServerBadge {

QString label(RemoteScheme scheme)
{
    switch (scheme) {
    case RemoteScheme::smb: return QStringLiteral("SMB");
    case RemoteScheme::webdav: return QStringLiteral("DAV");
    case RemoteScheme::davs: return QStringLiteral("DAVS");
    case RemoteScheme::sftp: return QStringLiteral("SFTP");
    case RemoteScheme::ftp: return QStringLiteral("FTP");
    case RemoteScheme::ftps: return QStringLiteral("FTPS");
    }
    // Reached only by a value outside the cases; the label is then a null string, and color()
    // likewise returns an invalid QColor.
    return {};
}

QColor color(RemoteScheme scheme)
{
    switch (scheme) {
    case RemoteScheme::smb: return QColor::fromRgbF(0.36f, 0.55f, 0.92f);
    // Both WebDAV schemes share one colour and are told apart by label alone, while FTP and FTPS
    // differ in colour but share a symbol.
    case RemoteScheme::webdav:
    case RemoteScheme::davs: return QColor::fromRgbF(0.60f, 0.46f, 0.86f);
    case RemoteScheme::sftp: return QColor::fromRgbF(0.30f, 0.72f, 0.45f);
    case RemoteScheme::ftp: return QColor::fromRgbF(0.92f, 0.66f, 0.24f);
    case RemoteScheme::ftps: return QColor::fromRgbF(0.27f, 0.70f, 0.74f);
    }
    return {};
}

QString symbol(RemoteScheme scheme)
{
    switch (scheme) {
    case RemoteScheme::smb:
    case RemoteScheme::webdav:
    case RemoteScheme::davs: return QStringLiteral("externaldrive.connected.to.line.below");
    case RemoteScheme::sftp: return QStringLiteral("lock.shield");
    case RemoteScheme::ftp:
    case RemoteScheme::ftps: return QStringLiteral("network");
    }
    return QStringLiteral("network");
}

} // namespace wf::ServerBadge
