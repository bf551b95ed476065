#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

#include <sys/types.h>

namespace wf::platform {

/// The file a path finally names, following symbolic links (people keep their settings in a
/// dotfiles repository and link them in), so that a link is written through and never
/// replaced. A link to a file not made yet names that file; a path that is no link names
/// itself. None for a loop of links or a target too long to read.
std::optional<QString> resolvedLinkTarget(const QString &path);

/// Replaces a settings file's contents atomically: a temporary file in the folder of the real
/// file, flushed with fsync, then renamed over it, so a crash leaves the old or the new text
/// and never half a file. A symbolic link is written through to its target and stays a link;
/// an existing file keeps its mode, a new one gets `newFileMode` (the usual mode of a new
/// file when none). Missing folders are made, with `newFolderMode` when one is given.
/// Nothing on success, else the reason in the system's words. Any thread.
std::optional<QString> replaceSettingsFile(const QString &path, const QByteArray &bytes,
                                           std::optional<mode_t> newFileMode = std::nullopt,
                                           std::optional<mode_t> newFolderMode = std::nullopt);

} // namespace wf::platform
