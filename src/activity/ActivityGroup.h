#pragma once

#include "activity/ActivityEntry.h"

#include <QtCore/QList>

namespace wf {

/// The batch shared by the work of one ActivityLog::grouping(): entries built while it is open
/// wait in `drafts` and are merged and recorded when it commits. GUI thread.
class ActivityGroup
{
public:
    /// Entries built but not yet recorded, in the order they were added; kept after commit().
    QList<ActivityEntry> drafts;
    /// From the start of commit() on, entries go straight to the log.
    bool committed = false;

    /// Marks the group committed, then merges the drafts per kind, actor and `undoes` (the
    /// first draft keeps its date, place, reason, receipt and source app; items appended,
    /// bytes summed with absent as 0, status derived again) and records the merged entries in
    /// order of first appearance.
    void commit();
};

} // namespace wf
