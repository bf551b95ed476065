#pragma once

#include <QtCore/QString>

#include "platform/PosixError.h"

#include <expected>

namespace wf::platform {

/// Renames `from` to `to` without ever replacing an item at `to` (Linux rename(2) would):
/// EEXIST when the name is taken. Every move or rename that must not replace goes through here.
///
/// renameat2(RENAME_NOREPLACE) where the file system takes the flag. Where it refuses it
/// (EINVAL: NFS, some FUSE and CIFS mounts) a file or link is linked to the new name and
/// unlinked from the old; where links are refused too, the name is claimed with an empty
/// O_EXCL file that the rename then replaces. A folder claims the name with mkdir and is
/// renamed over its own empty claim; a claim that someone filled in between makes the rename
/// fail (ENOTEMPTY). A claim is removed again when the rename fails. A rename that only changes
/// the letter case of one item (the same inode under both spellings) is allowed. Blocks on disk.
std::expected<void, PosixError> renameNoReplace(const QString &from, const QString &to);

} // namespace wf::platform
