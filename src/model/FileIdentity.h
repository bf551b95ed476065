#pragma once

#include "model/JsonCodec.h"

#include <QtCore/QUrl>

#include <compare>
#include <optional>

namespace wf {

/// Which file a path leads to: the (device, inode) pair of `stat`. It stays with a file that
/// is moved or renamed on its file system, and is the same for every path of one file.
///
/// ext4 soon hands the inode number of a deleted file to a new one, so a caller that must
/// tell a moved folder from a new folder at a reused number also compares birth times
/// (statx's STATX_BTIME).
struct FileIdentity {
    quint64 device = 0; ///< st_dev
    quint64 inode = 0;  ///< st_ino

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
    friend auto operator<=>(const FileIdentity &, const FileIdentity &) = default;

    /// Both numbers as JSON integers (their bits as signed 64-bit values, so none is lost).
    QJsonObject toJson() const;
    static Decoded<FileIdentity> fromJson(const QJsonValue &json, const JsonContext &context = {});
};

size_t qHash(const FileIdentity &identity, size_t seed = 0);

/// The identity of the file a URL leads to, symbolic links followed; nothing when `stat`
/// fails or the URL is not a local file. Blocks on disk.
std::optional<FileIdentity> fileIdentity(const QUrl &url);

/// What one status read of a path tells about the file it leads to (symbolic links followed).
struct FileStatus {
    FileIdentity identity;
    bool isDirectory = false;
    /// Nanoseconds since the epoch; only where the file system keeps birth times.
    std::optional<qint64> birthTime;

    friend bool operator==(const FileStatus &, const FileStatus &) = default;
};

/// One statx of a local file URL's path, through platform::FileSystemCalls (so tests can count
/// or fail it), without triggering an automount; nothing when it fails or the URL is not a
/// local file. Blocks on disk: call off the GUI thread for a path that may be remote.
std::optional<FileStatus> fileStatus(const QUrl &url);

/// How far resolveVolPath() looks before it gives up.
inline constexpr int kIdentitySearchDepth = 3;
inline constexpr int kIdentitySearchBudget = 20000;

/// Where the file with this identity is now, found from `hint`, its last known path.
///
/// Linux has no unprivileged lookup of a path by inode, so this searches near the hint: the
/// hint itself when it still leads to the identity; else, breadth first, the hint's parent
/// to a depth of kIdentitySearchDepth, then each further ancestor to the same depth (leaving
/// out the folder searched before). It never follows a symbolic link, never enters another
/// file system and stops climbing at an ancestor that lies on one, and looks at no more
/// than kIdentitySearchBudget entries in all. The first match, or nothing.
///
/// Blocks on disk, possibly for long: call off the GUI thread.
std::optional<QUrl> resolveVolPath(quint64 device, quint64 inode, const QUrl &hint);

} // namespace wf
