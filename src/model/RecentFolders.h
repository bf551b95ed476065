#pragma once

#include "model/FileItem.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// The setting that holds the recent folders: a dictionary from a folder's canonical path to
/// the date of the last visit.
inline constexpr char kRecentFoldersKey[] = "Wrenfold.recentFolders.v1";
/// How many folders the record keeps: the newest visits.
inline constexpr int kRecentFoldersLimit = 60;

/// One recorded visit: the folder's file URL and when it was visited.
struct RecentFolderVisit {
    QUrl url;
    QDateTime date;

    friend bool operator==(const RecentFolderVisit &, const RecentFolderVisit &) = default;
};

/// Records a visit to a local folder at `date` in the recent folders, keeping the
/// kRecentFoldersLimit newest. Locations that are not folders a person returns to are skipped:
/// URLs that are not file URLs, the app's virtual locations, phones, servers and network
/// mounts, removable and extra volumes (also a path that only passes through one before
/// "..", as written), the root, recentFoldersExcludedPaths() and temporary folders. Values
/// that are not dates are dropped on the way. GUI thread; writes the settings store (memory
/// only: the store saves later).
void recordRecentFolderVisit(const QUrl &url, const QDateTime &date);

/// Removes the entry of a local URL's canonical path from the recent folders and writes the
/// record back, also when there was no such entry; a URL that is no local file changes
/// nothing. Used with a renamed folder's old URL and with items moved to the Trash. GUI thread.
void forgetRecentFolder(const QUrl &url);

/// The recorded visits at or after now minus `days` days that are not in temporary folders,
/// newest first. Older entries stay stored; values that are not dates are skipped. Only
/// reads the settings store: any thread.
QList<RecentFolderVisit> recentFolderVisits(int days);

/// One record per visit of `visits` whose folder still is a folder, with `lastOpenedDate` set
/// to the visit, in the visits' order. A folder gone, or now a file, gives none and stays
/// stored. Blocks on disk: call off the GUI thread.
QList<FileItem> recentFolderItems(const QList<RecentFolderVisit> &visits);
/// recentFolderItems() of recentFolderVisits(days). Blocks on disk: call off the GUI thread.
QList<FileItem> recentFolderItems(int days);

/// The folders never recorded, canonical: the home folder, its standard folders (the XDG user
/// folders, the usual names Desktop, Documents, Downloads, Pictures, Music, Videos and Public
/// where the configuration names none, ~/.config, ~/.local, ~/.local/share, ~/.cache and the
/// user's applications folder), "/home" and the system's applications folder. Computed once
/// per run; any thread.
const QSet<QString> &recentFoldersExcludedPaths();

/// Whether a canonical path is a temporary folder or lies in one: "/tmp", "/var/tmp",
/// "/dev/shm" and the process's temporary folder. Pure apart from reading the temporary
/// folder's location.
bool isTemporaryFolderPath(const QString &path);
/// Replaces the temporary folders isTemporaryFolderPath() knows (none: the system's again), so
/// that a test whose tree lies under /tmp can still visit it as a recent folder.
void setTemporaryFolderPathsForTesting(std::optional<QStringList> paths);

} // namespace wf
