#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QUrl>

namespace wf {

/// The setting that holds the recent folders: a dictionary from a folder's canonical path to
/// the date of the last visit.
inline constexpr char kRecentFoldersKey[] = "Wrenfold.recentFolders.v1";

/// Records a visit to a local folder at `date` in the recent folders. Locations that are not
/// folders a person returns to are skipped: URLs that are not file URLs, the app's virtual
/// locations and temporary folders. GUI thread; writes the settings store.
// TODO(stand-in): the other rules of the recent folders (network mounts, volumes, the home and
// its standard folders, the limit of 60 entries) and their readers.
void recordRecentFolderVisit(const QUrl &url, const QDateTime &date);

/// Whether a canonical path is a temporary folder or lies in one: "/tmp", "/var/tmp" and the
/// process's temporary folder. Pure apart from reading the temporary folder's location.
bool isTemporaryFolderPath(const QString &path);

} // namespace wf
