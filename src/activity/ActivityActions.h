#pragma once

#include "activity/ActivityAvailability.h"
#include "activity/ActivityEntry.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>

namespace wf::ActivityActions {

using Availability = ActivityAvailability;

/// Whether `entry` can be undone now. Reads the disk: call it off the GUI thread. Any thread.
// TODO(stand-in): the undo engine's look at the entry's items; it answers nothingDone.
Availability availability(const ActivityEntry &entry);
/// Replaces availability() (a counting fake); an empty function goes back to the real one.
void setAvailabilityForTesting(std::function<Availability(const ActivityEntry &)> availability);

/// Shows the entry's items that still exist in a browser window; beeps when none is left.
/// GUI thread.
// TODO(stand-in): finding the items and revealing them; it beeps.
void reveal(const ActivityEntry &entry);

/// Undoes a recorded entry, leaving the items whose paths are in `skipping` alone; answers
/// how many items were undone. GUI thread.
// TODO(stand-in): the undo engine; nothing is undone.
int undo(const ActivityEntry &entry, const QSet<QString> &skipping);

} // namespace wf::ActivityActions
