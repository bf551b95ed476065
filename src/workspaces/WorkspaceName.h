#pragma once

#include <QtCore/QString>

namespace wf {

/// The most user-perceived characters (grapheme clusters) a workspace name keeps.
inline constexpr int kWorkspaceNameLimit = 80;
/// From this many user-perceived characters on, a name counts as long.
inline constexpr int kLongWorkspaceNameLength = 33;

/// A name as it is stored: trimmed of white space and line breaks at both ends, then cut to its
/// first 80 user-perceived characters, so an emoji sequence or an accented letter stays whole.
/// Pure; any thread.
QString normalizedWorkspaceName(const QString &text);

/// Whether a name has 33 user-perceived characters or more.
bool isLongWorkspaceName(const QString &text);

/// The first `limit` user-perceived characters of `text`.
QString leadingGraphemes(const QString &text, int limit);

} // namespace wf
