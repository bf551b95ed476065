#pragma once

#include "model/locations/RemoteConnection.h"

#include <QtCore/QString>

#include <optional>

namespace wf {

/// What GVfs's name for a share's folder below its FUSE root says about the share:
/// "smb-share:server=nas,share=team%20files" or "dav:host=h,ssl=true,prefix=%2Fdav". GVfs
/// writes share names in lower case.
struct GvfsShareFolder {
    RemoteScheme scheme = RemoteScheme::smb; ///< smb, webdav, or davs when "ssl=true"
    QString host;
    QString share;              ///< smb's share, decoded
    QString prefix;             ///< dav's path on the server, decoded; begins with "/"
    std::optional<int> port;
    std::optional<QString> user;

    /// The share as a person names it: smb's share, a dav prefix's last component, else the host.
    QString displayName() const;
    /// Whether a saved server is this share: same kind, host ignoring case, port when both
    /// are set, and smb's shareName() ignoring case or dav's path equal to the prefix.
    bool matches(const RemoteConnection &server) const;

    friend bool operator==(const GvfsShareFolder &, const GvfsShareFolder &) = default;
};

/// Reads a GVfs share folder's name. The name comes from a path anyone can type or restore, so
/// anything odd gives nothing: more than 1,024 bytes, a key given twice, a pair without "=", a
/// value holding NUL, a control character or "/" once decoded (a prefix must begin with "/"
/// and hold no ".." component), a port outside 1–65535, or no host (no share for smb). Keys
/// other than server/host, share, port, ssl, prefix and user are passed over. Pure.
std::optional<GvfsShareFolder> parseGvfsShareFolder(const QString &name);

/// The GVfs share folder a normalized path lies in or is: a "fuse.gvfsd-fuse" root of the
/// mount table and the first component below it. Nothing for the root itself or a path outside
/// every root. From the table's rows only.
std::optional<QString> gvfsShareFolderOf(const QString &path);

/// A location inside a GVfs share whose folder the mount table has no row for.
struct MissingGvfsShare {
    QString folder;          ///< the share's folder: the FUSE root and the folder's name
    QString name;            ///< that folder's name
    GvfsShareFolder share;
};

/// Whether a normalized path lies in a GVfs share that is not mounted: it lies below a
/// "fuse.gvfsd-fuse" root of the mount table, its first component below the root parses as a
/// share folder, and the table has no entry at that folder. From the table's rows only; the
/// folder itself is never looked at.
std::optional<MissingGvfsShare> missingGvfsShare(const QString &path);

} // namespace wf
