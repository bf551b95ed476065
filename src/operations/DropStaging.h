#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// The private folders that dropped and promised files are staged in before they are moved
/// into place, and which application each staging folder's files came from. Staged files are
/// temporary copies, not the person's files: the activity history and undo leave them out.
///
/// A staging folder lies directly inside stagingRoot() and its name begins with
/// kDropStagingPrefix. Any thread.
namespace DropStaging {

inline constexpr char kDropStagingPrefix[] = "WrenfoldDrop-";

/// The private folder (0700) that holds the staging folders: the app's scratch folder.
QString stagingRoot();

/// `name` numbered for its `n`-th holder in one staging folder: "a.txt" gives "a 2.txt" for 2,
/// "a 3.txt" for 3; below 2 the name itself. The extension splits as
/// FileOperations::splitExtension() splits it (a folder at `itemURL` keeps its whole name).
/// Any thread; looks at `itemURL` on the disk.
QString numberedName(const QString &name, int n, const QUrl &itemURL = {});

} // namespace DropStaging

/// Whether a URL lies inside a drop staging folder (below it, not the folder itself).
bool isInTemporaryDirectory(const QUrl &url);
/// The same against `stagingRoot` (DropStaging::stagingRoot(), which makes its folder on each
/// call), read once for a long list of URLs.
bool isInTemporaryDirectory(const QUrl &url, const QString &stagingRoot);

/// Notes the application a staging folder's files came from, under the folder's name.
/// Entries are kept for the life of the process.
void recordDropSourceApp(const QString &app, const QUrl &staging);
/// A copy of the staging folders' applications, by folder name, read under its lock.
QHash<QString, QString> dropSourceApps();
/// The application the first of `sources` that lies in a staging folder came from, when the
/// drop map knows that folder.
std::optional<QString> stagedSourceApp(const QList<QUrl> &sources);

} // namespace wf
