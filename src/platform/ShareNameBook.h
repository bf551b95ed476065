#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace wf::platform {

/// The names shares go by as the person chose them or their server listed them, in their own
/// case ("Fotos für Anna"). GVfs writes a share in lower case in the folder it mounts it at and
/// in the mount's address, so a share is named from here whenever its written name matches.
///
/// Kept for the process's run, in memory only, and bounded: past 4,096 hosts or 256 names a
/// host, the oldest are forgotten. Any thread.

/// Remembers that `host` serves shares named `names` (empty names are passed over). A host
/// compares ignoring case; the newest of names that differ only in case wins.
void rememberShareNames(const QString &host, const QStringList &names);

/// The name `written` (GVfs's lower-cased one) as the person or the server gave it for `host`,
/// else `written` itself.
QString shareNameAsGiven(const QString &host, const QString &written);

/// The first of `given` equal to `written` ignoring case (full case folding, so "FÜR" matches
/// "für"), else `written`. Pure.
QString shareNameAsGiven(const QString &written, const QStringList &given);

/// Forgets every name. For tests.
void forgetShareNames();

} // namespace wf::platform
