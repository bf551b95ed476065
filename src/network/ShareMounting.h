#pragma once

#include "model/locations/RemoteConnection.h"
#include "remote/RemoteError.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <expected>
#include <optional>

namespace wf::platform {
struct MountFailure;
}

namespace wf {

/// The error a person reads for a GVfs failure: mountFailed with its number, or
/// mountServiceMissing for the part of GVfs that is not there. Pure.
RemoteError remoteErrorOf(const platform::MountFailure &failure);

/// Waits, off the GUI thread and for 10 s at most, until a folder GVfs has just mounted can be
/// seen: GVfs answers before its FUSE part has heard of the mount, whose folder then reads as
/// missing for a moment, and the pane that opens it would say so.
QCoro::Task<> untilFolderIsReachable(QString folder);

/// The share test of an SMB or WebDAV server: how many entries the share's top folder holds,
/// listed through GIO (never through a FUSE folder). A share mounted already is listed as it
/// is and nothing is mounted; otherwise the share is mounted with the user and password,
/// listed, and unmounted again without force. sftp, ftp, ftps and an address that makes no URL
/// fail with invalidURL at once. Runs in the in-flight table under "probe|" and the mount key,
/// never joining a mount. GUI thread.
QCoro::Task<std::expected<int, RemoteError>> probeShare(RemoteConnection connection, std::optional<QString> user,
                                                         std::optional<QString> password);

/// Mounts the share at `url` (a mount URL) with a mount operation that gives nothing of the
/// person's: a guest sign-in where the server offers one, every other question aborted, so
/// that beyond that only what GVfs keeps for the server itself is used. Through InFlightMounts
/// under the share's mount key, so a share mounted already or being mounted is not mounted
/// again. The mount point on success, else nothing: never an error, never a dialog. GUI thread.
QCoro::Task<std::optional<QString>> mountWithoutCredentials(QUrl url);

/// Unmounts the network share mounted at `mountPoint`: a GVfs share through GVfs, without
/// force; another network file system (cifs, smb3, nfs, davfs, sshfs) with `umount`, which
/// succeeds for the mounts the person may unmount (fstab's "user"), waited for off the GUI
/// thread for 30 s at most, its first line being the failure's text. Nothing when no network
/// share is mounted there: the caller ejects it as a disk. GUI thread.
QCoro::Task<std::optional<std::expected<void, QString>>> unmountNetworkShare(QString mountPoint);

} // namespace wf
