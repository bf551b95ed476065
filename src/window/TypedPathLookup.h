#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// What the address field makes of a typed path: where it points, what is there, and which
/// folder names complete it. The pure parts decide; lookUp() and folderNames() read the disk
/// and are called off the GUI thread.
///
/// Names typed as the field shows them may hold U+FFFD where a name on disk has a byte that is
/// not UTF-8 (platform::displayText()); the reads match such a name to the one entry of its
/// folder that shows that way, so a path copied from the field or completed in it opens.
namespace TypedPathLookup {

/// The folder typed paths are relative to: the local path of a pane's location when it is a
/// folder on disk (no page of the app, no server, no archive entry); empty otherwise. Pure.
QString baseFolder(const QUrl &location);

/// The absolute path a typed text names, in canonical form: display names and "~" or "~name"
/// resolved (resolveDisplayPath()), a path that is not absolute taken inside `base` (see
/// baseFolder()), "." and ".." resolved. None for a relative text without a base and for
/// blank text. GUI thread (it reads the cloud providers' names).
std::optional<QString> absolutePath(const QString &typed, const QString &base);

/// What is at a path.
struct Found {
    enum class Kind { folder, file, archive, missing };
    Kind kind = Kind::missing;
    /// The path as it is on disk (a U+FFFD name matched to its entry); the asked path when
    /// missing.
    QString path;
    /// For an archive: where it opens (ArchiveBrowser::location()).
    QUrl archive;
    /// For a missing path: the nearest folder above it that exists; empty when none does.
    QString nearestFolder;
    friend bool operator==(const Found &, const Found &) = default;
};

/// What is at the absolute path `path`: an archive or a place inside one, a folder, another
/// file, or nothing. On a network mount (the mount table's cached list, never a forced
/// refresh) nothing is read: the name alone decides an archive, anything else counts as a
/// folder. Links are followed. Blocks on disk: call off the GUI thread.
Found lookUp(const QString &path);

/// Where completion of a typed text looks: the folder its last "/" closes and the beginning of
/// the name after it.
struct Query {
    QString folder; ///< absolute, canonical
    QString prefix; ///< as typed, never empty
    friend bool operator==(const Query &, const Query &) = default;
};

/// The query for a typed text (absolutePath() of what comes before the last "/", or `base`
/// for a text without one); none for blank text, for a text ending with "/" or naming "." or
/// "..", and when the folder part names nothing. GUI thread.
std::optional<Query> completionQuery(const QString &typed, const QString &base);

/// The names, as shown (platform::displayText()), of the folders (links to folders included)
/// inside `folder` that begin with `prefix`, case for case; names starting with "." only when
/// the prefix does. Sorted. Never reads a folder on a network mount (none then). Blocks on
/// disk: call off the GUI thread.
QStringList folderNames(const QString &folder, const QString &prefix);

/// The text completion adds to `prefix` for the matching `names`: what all of them share
/// beyond it, followed by "/" when one name alone matches. Empty when they share nothing
/// more, or when there are none. Pure.
QString completionSuffix(const QString &prefix, const QStringList &names);

} // namespace TypedPathLookup
} // namespace wf
