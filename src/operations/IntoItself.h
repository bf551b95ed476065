#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace wf {

/// Refusing a copy or move of a folder into itself or into a folder inside it, which would
/// nest copies without end.
namespace IntoItself {

/// Whether `destinationFolder` is `source` or lies inside it, judged by identity rather than by
/// the paths as written: the device and inode of the destination and of each of its ancestors
/// against the source's, and the places both have on their file system (the mount table's
/// root of each mount), so that neither a link nor a bind mount of a sub-folder gets round it.
/// A source that is not a folder holds nothing. Blocks on the disk: any thread but the GUI's.
bool liesInside(const QString &source, const QString &destinationFolder);

/// "“Name” can’t be copied into itself." or, for a move, "… moved into itself."
QString refusalText(const QString &source, bool move);

/// One beep, and one notice per refused source. GUI thread.
void refuse(const QStringList &sources, bool move);

} // namespace IntoItself

} // namespace wf
