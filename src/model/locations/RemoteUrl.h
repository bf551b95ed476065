#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// The scheme of locations on a phone or tablet; the host is the device identifier.
inline constexpr char kDeviceScheme[] = "wrenfold-device";

/// Whether a location is served by an in-app session rather than the file system: a device
/// location, or one whose scheme reads as sftp, ftp or ftps. Pure; any thread.
bool isInAppRemote(const QUrl &url);

/// Whether a location is on a phone or tablet (scheme "wrenfold-device"). Pure; any thread.
bool isDeviceLocation(const QUrl &url);

/// The key under which an in-app session is kept: "wrenfold-device://" and the device
/// identifier for device locations; for sftp, ftp and ftps the scheme, "://", the user and "@"
/// when there is one, the host (an IPv6 address in brackets), ":" and the port (the scheme's
/// default when the URL has none). Nothing for other URLs. Pure; any thread.
std::optional<QString> remoteServerKey(const QUrl &url);

/// The host as it is written in a URL: an IPv6 address in brackets.
QString bracketedHost(const QUrl &url);

} // namespace wf
