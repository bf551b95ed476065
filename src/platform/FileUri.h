#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace wf::platform {

/// The "file://" URI of an absolute path, escaped byte for byte as GLib escapes it
/// (g_filename_to_uri): `A–Z a–z 0–9 - _ . ! ~ * ' ( ) / : @ & = + $ ,` stay, every other byte
/// of the name's own bytes (nativePath(), so names that are not UTF-8 keep theirs) becomes
/// "%XX" in upper-case hex. The desktop's shared thumbnails are named after this text, so
/// QUrl's encoding, which keeps ";" and "[", would name other files. Empty for a path the
/// kernel cannot take. Pure.
QByteArray glibFileUri(const QString &path);

} // namespace wf::platform
