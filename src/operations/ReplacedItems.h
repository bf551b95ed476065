#pragma once

#include "model/ActivityItem.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace wf::ReplacedItems {

// What a Replace sent to the Trash, until the entry of what took its place is written: that
// entry's item keeps, as its `before`, where the replaced item is in the Trash, so that the
// history's Undo of the copy or move brings it back under its name.

/// The Replace sent the item at `target` (a canonical folder and the name) to the Trash, where
/// it is at `inTrash`. Any thread.
void note(const QString &target, const QString &inTrash);
/// Where the item replaced at `target` is in the Trash, once; none when nothing was replaced
/// there since. Any thread.
std::optional<QString> take(const QString &target);
/// Each item of a copy's or move's entry takes what it replaced; only an item that went through
/// keeps it (an item that failed or was cancelled replaced nothing the undo would bring back).
void attach(QList<ActivityItem> &items);

} // namespace wf::ReplacedItems
