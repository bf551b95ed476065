#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace wf::platform {

/// Splits the value of a Desktop Entry "Exec=" line (or a thumbnailer's) into words: blanks
/// separate, double quotes group, and inside quotes a backslash keeps the next `"`, `` ` ``,
/// `$` or `\`. Field codes ("%u") are left for the caller. None on an unclosed quote. Pure.
std::optional<QStringList> splitExec(const QString &exec);

} // namespace wf::platform
