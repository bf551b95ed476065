#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// A string that is the same for two URLs naming the same place, as far as their spelling
/// tells: for a file URL its canonical path (no "." or "..", no repeated or trailing "/";
/// symbolic links are not resolved); for any other URL its full encoded string without
/// trailing "/" characters, never shorter than one character. Pure; any thread.
///
/// The list and column views compare locations through it, and so does a pane that asks
/// whether a folder it found again is the folder it already had.
QString comparablePath(const QUrl &url);

} // namespace wf
