#pragma once

// Entries recorded by the real recorder for the activity history's tests, and read back as the
// database hands them out, as after a restart.

#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"

#include <gtest/gtest.h>

namespace wf::test {

inline ActivityEntry storedEntry(qint64 id)
{
    ActivityLog::shared().store().waitForWrites();
    const std::optional<ActivityEntry> entry = ActivityLog::shared().store().entry(id);
    EXPECT_TRUE(entry) << "entry " << id << " is stored";
    return entry.value_or(ActivityEntry{});
}

/// Records `kind` for the items as an operation would (the recorder reads their facts from the
/// disk), and answers the stored entry.
inline ActivityEntry recordedEntry(ActivityKind kind, QList<ActivityItem> items, std::optional<QString> place = std::nullopt)
{
    ActivityEntry entry;
    entry.date = QDateTime::currentDateTimeUtc();
    entry.kind = kind;
    entry.items = std::move(items);
    entry.place = std::move(place);
    entry.status = entry.derivedStatus();
    return storedEntry(ActivityLog::record(entry).id);
}

} // namespace wf::test
