#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtCore/QUrl>

namespace wf {

/// The setting that holds the recent folders: a dictionary from a folder's canonical path to
/// the date of the last visit.
inline constexpr char kRecentFoldersKey[] = "Wrenfold.recentFolders.v1";
/// How many folders the record keeps: the newest visits.
inline constexpr int kRecentFoldersLimit = 60;

/// Records a visit to a local folder at `date` in the recent folders, keeping the
/// kRecentFoldersLimit newest. Locations that are not folders a person returns to are skipped:
/// URLs that are not file URLs, the app's virtual locations, phones, servers and network
/// mounts, removable and extra volumes, the root, recentFoldersExcludedPaths() and temporary
/// folders. GUI thread; writes the settings store (memory only: the store saves later).
// TODO(stand-in): the readers of the record (the Recents list).
void recordRecentFolderVisit(const QUrl &url, const QDateTime &date);

/// Removes the entry of a local URL's canonical path from the recent folders and writes the
/// record back; any other URL, or a path not in the record, leaves the record alone. Used with
/// a renamed folder's old URL, which no longer exists on disk. GUI thread.
void forgetRecentFolderVisit(const QUrl &url);

/// The folders never recorded, canonical: the home folder, its standard folders (the XDG user
/// folders, the usual names Desktop, Documents, Downloads, Pictures, Music, Videos and Public
/// where the configuration names none, ~/.config, ~/.local, ~/.cache and the user's
/// applications folder), "/home" and the system's applications folder. Computed once per run;
/// any thread.
const QSet<QString> &recentFoldersExcludedPaths();

/// Whether a canonical path is a temporary folder or lies in one: "/tmp", "/var/tmp" and the
/// process's temporary folder. Pure apart from reading the temporary folder's location.
bool isTemporaryFolderPath(const QString &path);

} // namespace wf
