#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// The Tags page, which lists every tagged item; a single tag's page lies below it, at
/// "/__wrenfold__/Tags/" followed by the tag's name with "/" written ":".
inline constexpr char kTagsPagePath[] = "/__wrenfold__/Tags";

/// The tests that decide whether a location is a real folder. A pane stands on locations that
/// are not plain local folders (the app's pages under "/__wrenfold__/", servers, devices,
/// archive entries, saved searches) and these four tests keep them out of file-system work.
///
/// Paths are compared in canonical form ("." and ".." resolved, no trailing "/"), so a page
/// written "/__wrenfold__/Recents/" is the Recents page. None of the tests touches the disk;
/// all are pure and may be called from any thread.

/// True for a location that must not be treated as a folder of the local file system: the
/// Trash of the home folder (a real folder that the pane shows in its own way), the app's
/// pages and anything under "/__wrenfold__/", server and device locations, archive entries.
/// The Trash, Recents, Home, favourites, Links You Sent and Free Up Space are recognised by
/// their path whatever the scheme. A saved search ("wrenfold-smart") is not virtual.
bool isVirtualLocation(const QUrl &url);

/// Whether a list view may unfold folders in place here: not on Recents, the Tags page or a
/// tag's page, nor in a saved search; everywhere else it may.
bool allowsOutline(const QUrl &url);

/// Whether the pane lists and watches this location as a folder on disk: a file URL that is
/// not in-app remote, not under "/__wrenfold__/" (no such path exists on disk) and not the
/// root of iCloud Drive. The Trash of the home folder counts as an ordinary folder.
bool isOrdinaryFolder(const QUrl &url);

/// A file URL that is no virtual location.
bool isFileSystemLocation(const QUrl &url);

/// The canonical form of a URL's decoded path, whatever its scheme: "." and ".." resolved and
/// no trailing "/" for an absolute path; a relative path comes back as it is. Pure.
QString standardizedPath(const QUrl &url);

} // namespace wf
