#pragma once

#include "activity/ActivityEntry.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>

namespace wf {

/// What an undo from the history would meet on the disk: the files of the entry that are as the
/// action left them, those edited since, and those no longer there. Each list keeps the order of
/// the entry's items; items not looked at are in none.
struct ActivityUndoCheck {
    /// A file edited after the action, with its modification time now.
    struct Changed {
        ActivityItem item;
        QDateTime modified;
        friend bool operator==(const Changed &, const Changed &) = default;
    };

    QList<ActivityItem> safe;
    QList<Changed> changed;
    QList<ActivityItem> missing;

    /// Looks at the entry's done local items (links at `to` not followed; a status that cannot be
    /// read counts as missing). Copies and what an action made are compared: edited when the
    /// modification time moved by more than 1.0 s, or, for a file with a recorded size, when its
    /// size differs (folders by time alone). Moves, trashes, put backs, renames, tags and locks
    /// are looked at but always safe; every other kind is not looked at. Reads the disk: never
    /// on the GUI thread. Any thread.
    static ActivityUndoCheck of(const ActivityEntry &entry);

    bool needsAnAnswer() const { return !changed.isEmpty() || !missing.isEmpty(); }

    friend bool operator==(const ActivityUndoCheck &, const ActivityUndoCheck &) = default;
};

} // namespace wf
