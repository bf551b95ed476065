#pragma once

#include <QtCore/QString>

#include <optional>

namespace wf::platform {

/// What tells one volume from another that takes its place at the same path (a disk erased,
/// replaced or swapped): the name of the /dev/disk/by-uuid entry for the device of the file
/// system holding `path`, in upper case; failing that, a UUID made from the file system's
/// f_fsid when that is not zero; else none. Follows links in `path`. Reads the disk: never on
/// the GUI thread for a path that may be remote. `byUuidFolder` is for tests.
std::optional<QString> volumeIdentity(const QString &path, const QString &byUuidFolder = QStringLiteral("/dev/disk/by-uuid"));

} // namespace wf::platform
