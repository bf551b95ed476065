#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// The bookmark stored with a pinned item or a folder rule, so that either follows its item
/// through a rename in place. Linux has no file bookmarks: this is Wrenfold's own compact JSON,
/// {"v":1,"path":…,"dev":…,"ino":…,"btime":…}, the identity read by statx without following
/// a symbolic link ("btime" only where the file system keeps birth times). The same file gives
/// the same bytes every time: rules compare their actions' bookmarks byte for byte.
namespace fileBookmark {

/// The bookmark of a canonical path; none when it cannot be read. A path on a network or FUSE
/// mount is never touched: its bookmark holds the path alone. Blocks on disk.
std::optional<QByteArray> make(const QString &path);

/// Where a bookmark's item is now: its path when that still names the same file; else the
/// entry of the path's folder (one level) that is that file, renamed in place; else none. A
/// path on a network or FUSE mount resolves to itself untouched. Bytes that are not such a bookmark
/// resolve to none. Blocks on disk.
std::optional<QString> resolve(const QByteArray &bookmark);

} // namespace fileBookmark
} // namespace wf
