#include "activity/ActivityLog.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace wf;

namespace {

ActivityItem item(const QString &name)
{
    ActivityItem item;
    item.name = name;
    item.to = QStringLiteral("/tmp/") + name;
    return item;
}

TEST(ActivityLogRecording, KeepsEntriesInOrderAndSkipsEmptyOnes)
{
    ActivityLog::clearEntries();
    ActivityLog::log(ActivityKind::tags, {});
    ActivityLog::log(ActivityKind::tags, {item("a")});
    ActivityLog::log(ActivityKind::tags, {item("b"), item("c")}, QStringLiteral("/tmp"));

    const QList<ActivityEntry> entries = ActivityLog::entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].kind, ActivityKind::tags);
    EXPECT_EQ(entries[0].items, QList<ActivityItem>{item("a")});
    EXPECT_EQ(entries[0].place, std::nullopt);
    EXPECT_EQ(entries[1].items, (QList<ActivityItem>{item("b"), item("c")}));
    EXPECT_EQ(entries[1].place, QStringLiteral("/tmp"));
    EXPECT_EQ(entries[1].status, ActivityStatus::done);
    EXPECT_LT(entries[0].id, entries[1].id);
}

TEST(ActivityLogRecording, AnEntryLoggedOffTheGuiThreadIsRecordedOnIt)
{
    ActivityLog::clearEntries();
    std::thread worker([] { ActivityLog::log(ActivityKind::tags, {item("from a worker")}); });
    worker.join();
    EXPECT_TRUE(ActivityLog::entries().isEmpty()) << "not before the GUI thread runs its events";
    EXPECT_TRUE(test::waitUntil([] { return ActivityLog::entries().size() == 1; }));
}

} // namespace
