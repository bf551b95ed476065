#pragma once

#include <QtCore/QString>

#include <optional>

namespace wf {

/// The kinds of server Wrenfold connects to. smb, webdav and davs are mounted through the
/// system; sftp, ftp and ftps are served inside the app. Stored by raw value.
enum class RemoteScheme { smb, webdav, davs, sftp, ftp, ftps };

/// "smb", "webdav", "davs", "sftp", "ftp" or "ftps".
QString rawValue(RemoteScheme scheme);
std::optional<RemoteScheme> remoteSchemeFromRawValue(const QString &raw);

/// The scheme a person or a URL names, lower-cased first: "smb"; "webdav", "dav", "http" give
/// webdav; "davs", "webdavs", "https" give davs; "sftp", "ftp", "ftps" give themselves;
/// anything else gives nothing.
std::optional<RemoteScheme> remoteSchemeFromTyped(const QString &typed);

/// The scheme's name in messages: "SMB", "WebDAV", "WebDAV (HTTPS)", "SFTP", "FTP", "FTPS",
/// translated.
QString label(RemoteScheme scheme);

/// 445, 80, 443, 22, 21 and 21.
int defaultPort(RemoteScheme scheme);

/// Whether the app serves this scheme itself (sftp, ftp, ftps) rather than mounting it.
bool isInAppScheme(RemoteScheme scheme);

} // namespace wf
