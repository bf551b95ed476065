#pragma once

#include "model/FileIdentity.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf::listedIdentities {

/// Which file each name of a local folder led to when the item reader last read it: the
/// (device, inode) of the status read that made its record. A record says how big and how new
/// a file is, not which file it is, so two files of one size and date swapped by a rename batch
/// give records alike under each name; what shows a file's content (the preview, the tiles)
/// tells them apart by this.
///
/// Kept beside the records rather than in them, for the last kFolders folders read, the least
/// recently read out first. Any thread.
inline constexpr int kFolders = 64;

/// Replaces what is known of `folderPath`'s names (a canonical local path) with a whole
/// listing's: `visible` for the names that do not begin with ".", `hidden` for those that do,
/// where the listing read them. Names the listing read and did not find are no longer known; a
/// listing that left out the hidden names keeps what was known of them, as another pane may
/// show them.
void recordFolder(const QString &folderPath, QHash<QString, FileIdentity> visible,
                  std::optional<QHash<QString, FileIdentity>> hidden);
/// What one read of the item at `path` found; nothing forgets it (the read failed).
void recordItem(const QString &path, std::optional<FileIdentity> identity);
/// The identity of the file the last read found at `url`'s path; nothing when that was not
/// read, not in the last kFolders folders, or not a local file.
std::optional<FileIdentity> of(const QUrl &url);
/// "#<device>:<inode>" of of(url), for the keys that tell a file's versions apart; empty when
/// that is not known.
QString keyPart(const QUrl &url);
/// Forgets everything (tests).
void clear();

} // namespace wf::listedIdentities
