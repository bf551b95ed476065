#pragma once

#include "activity/ActivityKind.h"
#include "model/ActivityItem.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

namespace wf {

/// The count of a list of items: "1 file", "12 files", "3 folders", "5 items" (files and
/// folders together), "0 files" for none. GUI thread (translated texts).
QString activityCountText(const QList<ActivityItem> &items);

/// The kinds nothing can bring back: deletions for good, the Trash emptied, the server's and
/// the device's own changes, a revoked link. Made once; any thread.
const QSet<ActivityKind> &activityCantUndoKinds();
/// The extensions (lower case) that make a name a photo's. Made once; any thread.
const QSet<QString> &activityPhotoExtensions();
/// Why an item of a copy or move that a crash cut short was not done: it was never reached, or
/// (a move) it is in both places, its old one not emptied. The next start writes these on the
/// items it records as cancelled, and the summary tells such an entry by them. GUI thread
/// (translated texts).
QString activityCutShortText();
QString activityInBothPlacesText();

struct ActivityEntry;
/// Whether the item was left out because the app ended while its action ran, not by a
/// Cancel: a copy's or move's item carrying a cut-short reason, or any left-out item of a Move
/// to Trash or an undo, which nobody cancels by hand. GUI thread (translated texts).
bool activityItemCutShort(const ActivityEntry &entry, const ActivityItem &item);
/// How many of the entry's items were so left out. GUI thread (translated texts).
int activityCutShortItems(const ActivityEntry &entry);

} // namespace wf
