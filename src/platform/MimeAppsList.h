#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace wf::platform {

/// The one writer of the person's own "mimeapps.list" ("$XDG_CONFIG_HOME/mimeapps.list").
/// Only the lines of one type and one application change; every other byte of the file stays
/// as the person or another program left it. Any thread.
namespace MimeAppsList {

/// The person's own list: the plain mimeapps.list of the user's config folder; empty when
/// there is no config folder.
QString userListPath();

enum class KeepOthers { no, yes };

/// The text of a mimeapps.list with `desktopId` the default of `type` and first among its
/// added associations; the groups and lines are made when missing. With `keep`, the defaults
/// the line named stay behind ours (the lookup takes the first installed one), so that taking
/// ours out again gives back the person's own choice. Pure.
QByteArray withDefault(const QByteArray &list, const QString &type, const QString &desktopId, KeepOthers keep = KeepOthers::no);

/// The text of a mimeapps.list without `desktopId` in the "[Default Applications]" and "[Added
/// Associations]" lines of `type`; a line left naming nobody goes, so that the desktop's own
/// choice applies again. Other applications, lines and groups stay as they were. Pure.
QByteArray withoutDefault(const QByteArray &list, const QString &type, const QString &desktopId);

/// The file's bytes; empty when it does not exist or cannot be read.
QByteArray read(const QString &path);

/// Replaces a settings file's contents atomically: a temporary file in the folder of the real file,
/// flushed, then renamed over it, so a crash leaves the old or the new text and never half a
/// file. A symbolic link is written through to its target and stays a link; an existing file
/// keeps its mode, a new one gets the usual mode of a new file. Missing folders are made.
/// Nothing on success, else the reason in the system's words.
std::optional<QString> write(const QString &path, const QByteArray &text);

} // namespace MimeAppsList

} // namespace wf::platform
