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

/// The private folder (0700) that holds the staging folders.
// TODO(stand-in): the drop target's own staging root; the scratch folder until drops are
// received.
QString stagingRoot();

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
