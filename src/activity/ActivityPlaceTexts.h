#pragma once

#include "activity/ActivityEntry.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <utility>

namespace wf {

// How the activity texts name places, servers, paths and assistant sessions. Translated texts
// are for the GUI thread unless a function says otherwise.

/// A name, place or reason made fit for a one-line text: platform::displaySafeText(), the one
/// rule for outside text (control characters, line separators and bidirectional controls show
/// as U+FFFD), so that a name can neither break a row nor turn the rest of a sentence around.
/// Pure; any thread.
QString activityDisplaySafe(const QString &text);
/// A name set into a sentence: activityDisplaySafe() between U+2068 and U+2069, so that a
/// right-to-left name keeps to its own place. Pure; any thread.
QString activityIsolated(const QString &name);
/// `text` for assistive tools: without the isolation marks activityIsolated() sets around
/// names, which a screen reader would speak or show as characters of the name.
QString activityAccessibleText(QString text);

/// The home folder the texts call "Home": the canonical QDir::homePath(). Any thread.
QString activityHomePath();
/// Whether a path is a Trash folder or lies in one: the home Trash and its "files" folder,
/// any ".Trash" folder and ".Trash-<uid>", and what is inside them. Pure; any thread.
bool activityIsInTrash(const QString &path);

/// The phrase that names where an action happened: "a folder" for none; "Home"; "Trash" for a
/// path in a Trash; "Parent › Name", the parent left out when it is the home folder, "/" or a
/// media root ("Backup" for a volume, "Backup › Photos" for a folder on it); a server URL's
/// host; any other text as it is (made safe).
QString activityPlaceText(const std::optional<QString> &place);
/// The server of a URL text: its host when it has one, else the text; empty for none. Pure.
QString activityServerName(const std::optional<QString> &text);
/// The name a path is shown by: a volume's label at its mount point, else the last
/// component ("/" for the root), as displayText() shows it. Cached for the whole process
/// (2,001 names, then the cache starts over). Any thread.
QString activityDisplayName(const QString &path);
/// Empties the display-name cache (tests).
void clearActivityDisplayNamesForTesting();
/// How many names the cache holds (tests).
int activityDisplayNameCountForTesting();

/// The one folder of the home (or of another volume) that an assistant session worked in:
/// the common parent of its items' local paths outside the Trash; none when the paths spread
/// over the home folder itself or wider. Pure apart from the home folder; any thread.
std::optional<QString> activitySessionFolder(const QList<ActivityEntry> &steps);
/// A session's title ("Claude organized your Desktop", "Claude organized Documents ›
/// Invoices", "Claude made changes") and its change count ("12 changes").
std::pair<QString, QString> activitySessionTitle(const QList<ActivityEntry> &steps);

/// A folder path as a trail: "Home › Documents › Invoices" inside the home folder, "Card ›
/// DCIM" on a volume (the media root dropped), "Applications" elsewhere, "" for "/".
QString activityBreadcrumb(const QString &path);

} // namespace wf
