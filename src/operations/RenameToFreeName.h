#pragma once

#include "platform/PosixError.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <expected>
#include <functional>

namespace wf {

/// Renames `from` to `target` without ever replacing an item; whenever that name is taken (now,
/// or since the caller looked), tries the name `next` gives for the names tried so far, until
/// one is free (an empty name from `next` gives up with EEXIST). `beforeRename` runs before each
/// attempt with the source and the name tried (a pass's journal, tests), `afterRename` after it
/// with whether the item moved. Answers where the item landed; any error but EEXIST as it
/// came. Pool thread; blocks on the disk.
std::expected<QString, platform::PosixError>
renameToFreeName(const QString &from, QString target, const std::function<QString(const QSet<QString> &tried)> &next,
                 const std::function<void(const QString &from, const QString &to)> &beforeRename = {},
                 const std::function<void(const QString &from, const QString &to, bool moved)> &afterRename = {});

/// Renames `from` back to `to`, or, when that place is taken, beside it under the first free
/// " copy" name (FileOperations::uniqueDestination(), split as the item at `from` splits),
/// never over an item. The undo of moves and of trashing. Pool thread; blocks on the disk.
std::expected<QString, platform::PosixError>
renameBackBeside(const QString &from, const QString &to,
                 const std::function<void(const QString &from, const QString &to)> &beforeRename = {});

} // namespace wf
