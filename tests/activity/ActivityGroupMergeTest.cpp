// What one grouping leaves in the history: the reports of its work merged per kind, actor and
// undone entry, recorded when the outermost grouping ends, read back from the database.

#include "ActivityStoreSupport.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityGroup.h"
#include "activity/ActivityLog.h"

#include <QtCore/QCoreApplication>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using namespace wf;
using namespace wf::test;

namespace {

ActivityItem itemNamed(const QString &name, std::optional<QString> failed = std::nullopt)
{
    ActivityItem item;
    item.name = name;
    item.to = QStringLiteral("/nonexistent-group-test/") + name;
    item.failed = std::move(failed);
    return item;
}

/// One report of the work inside a grouping, as an operation submits it.
struct Report {
    Report(ActivityKind kind, QStringList names, std::optional<qint64> bytes = std::nullopt)
        : kind(kind), names(std::move(names)), bytes(bytes)
    {
    }
    Report by(ActivityActor who) const { Report r = *this; r.actor = std::move(who); return r; }
    Report undoing(qint64 id) const { Report r = *this; r.undoes = id; return r; }
    Report failing(int count) const { Report r = *this; r.failed = count; return r; }

    ActivityKind kind;
    QStringList names;
    std::optional<qint64> bytes;
    ActivityActor actor = ActivityActor::user();
    std::optional<qint64> undoes;
    int failed = 0; ///< how many of the names failed
};

void submitReport(const Report &report)
{
    ActivityEntry entry;
    entry.date = QDateTime::currentDateTimeUtc();
    entry.kind = report.kind;
    entry.actor = report.actor;
    entry.undoes = report.undoes;
    entry.bytes = report.bytes;
    for (qsizetype i = 0; i < report.names.size(); ++i)
        entry.items.append(itemNamed(report.names.at(i), i < report.failed ? std::optional(QStringLiteral("No space")) : std::nullopt));
    entry.status = entry.derivedStatus();
    ActivityLog::submit(entry, ActivityContext::current().group);
}

/// What a recorded entry shows of the merge.
struct Merged {
    ActivityKind kind;
    int items;
    std::optional<qint64> bytes;
    ActivityStatus status;
    friend bool operator==(const Merged &, const Merged &) = default;
};

void PrintTo(const Merged &m, std::ostream *os)
{
    *os << rawValue(m.kind).toStdString() << " of " << m.items << " items, bytes "
        << (m.bytes ? std::to_string(*m.bytes) : std::string("absent")) << ", " << rawValue(m.status).toStdString();
}

QList<Merged> storedMerges()
{
    QList<Merged> out;
    for (const ActivityEntry &entry : ActivityLog::entries())
        out.append({entry.kind, int(entry.items.size()), entry.bytes, entry.status});
    return out;
}

class ActivityGroupMergeTest : public ::testing::Test
{
protected:
    void SetUp() override { ActivityLog::clearEntries(); }
};

TEST_F(ActivityGroupMergeTest, ReportsMergePerKindActorAndUndoneEntry)
{
    const ActivityActor rule = ActivityActor::rule(QStringLiteral("r1"), QStringLiteral("Tidy"));
    struct Case {
        const char *name;
        QList<Report> reports;
        QList<Merged> expected;
    };
    const QList<Case> cases{
        {"two moves and a rename: the moves merge with their bytes summed, recorded first",
         {Report(ActivityKind::move, {"a", "b", "c"}, 300), Report(ActivityKind::rename, {"r"}), Report(ActivityKind::move, {"d", "e"}, 20)},
         {{ActivityKind::move, 5, 320, ActivityStatus::done}, {ActivityKind::rename, 1, std::nullopt, ActivityStatus::done}}},
        {"moves undoing different entries stay apart",
         {Report(ActivityKind::move, {"a"}).undoing(11), Report(ActivityKind::move, {"b"}).undoing(12)},
         {{ActivityKind::move, 1, std::nullopt, ActivityStatus::done}, {ActivityKind::move, 1, std::nullopt, ActivityStatus::done}}},
        {"a rule's move and the person's stay apart",
         {Report(ActivityKind::move, {"a"}).by(rule), Report(ActivityKind::move, {"b"})},
         {{ActivityKind::move, 1, std::nullopt, ActivityStatus::done}, {ActivityKind::move, 1, std::nullopt, ActivityStatus::done}}},
        {"two drafts without bytes merge to bytes 0",
         {Report(ActivityKind::copy, {"a"}), Report(ActivityKind::copy, {"b"})},
         {{ActivityKind::copy, 2, 0, ActivityStatus::done}}},
        {"done and failed drafts merge to partial",
         {Report(ActivityKind::copy, {"a", "b", "c"}), Report(ActivityKind::copy, {"d", "e"}).failing(2)},
         {{ActivityKind::copy, 5, 0, ActivityStatus::partial}}},
        {"failed drafts only merge to failed",
         {Report(ActivityKind::copy, {"a"}).failing(1), Report(ActivityKind::copy, {"b"}).failing(1)},
         {{ActivityKind::copy, 2, 0, ActivityStatus::failed}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ActivityLog::clearEntries();
        QCoro::Task<> grouping = ActivityLog::grouping([&c]() -> QCoro::Task<> {
            for (const Report &report : c.reports)
                submitReport(report);
            co_return;
        });
        ASSERT_TRUE(grouping.isReady());
        EXPECT_EQ(storedMerges(), c.expected);
    }
}

TEST_F(ActivityGroupMergeTest, ANestedGroupingRecordsOnlyWhenTheOuterOneEnds)
{
    QList<qsizetype> storedAfterInner;
    QCoro::Task<> grouping = ActivityLog::grouping([&]() -> QCoro::Task<> {
        submitReport(Report(ActivityKind::move, {"a"}));
        QCoro::Task<> inner = ActivityLog::grouping([]() -> QCoro::Task<> {
            submitReport(Report(ActivityKind::move, {"b"}));
            co_return;
        });
        co_await std::move(inner);
        storedAfterInner.append(ActivityLog::entries().size());
    });
    ASSERT_TRUE(grouping.isReady());
    EXPECT_EQ(storedAfterInner, QList<qsizetype>{0}) << "the inner grouping recorded nothing";
    EXPECT_EQ(storedMerges(), (QList<Merged>{{ActivityKind::move, 2, 0, ActivityStatus::done}}));
}

TEST_F(ActivityGroupMergeTest, ABodyThatFailsStillRecordsWhatItDidAndPassesTheFailureOn)
{
    std::optional<QString> caught;
    auto run = [&]() -> QCoro::Task<> {
        try {
            QCoro::Task<> grouping = ActivityLog::grouping([]() -> QCoro::Task<> {
                submitReport(Report(ActivityKind::trash, {"a", "b"}));
                throw std::runtime_error("the disk went away");
                co_return;
            });
            co_await std::move(grouping);
        } catch (const std::runtime_error &failure) {
            caught = QString::fromUtf8(failure.what());
        }
    };
    QCoro::Task<> running = run();
    ASSERT_TRUE(waitUntil([&] { return running.isReady(); }));
    EXPECT_EQ(caught, QStringLiteral("the disk went away"));
    EXPECT_EQ(storedMerges(), (QList<Merged>{{ActivityKind::trash, 2, std::nullopt, ActivityStatus::done}}));
}

TEST_F(ActivityGroupMergeTest, AReportFromAWorkerThatArrivesAfterTheCommitIsAnEntryOfItsOwn)
{
    QCoro::Task<> grouping = ActivityLog::grouping([]() -> QCoro::Task<> {
        submitReport(Report(ActivityKind::tags, {"a"}));
        // The worker's report is built on the GUI thread, which only gets to it once the
        // grouping has committed.
        std::thread worker([] { ActivityLog::log(ActivityKind::tags, {itemNamed("late")}); });
        worker.join();
        submitReport(Report(ActivityKind::tags, {"b"}));
        co_return;
    });
    ASSERT_TRUE(grouping.isReady());
    EXPECT_EQ(ActivityLog::entries().size(), 1);
    ASSERT_TRUE(waitUntil([] { return ActivityLog::entries().size() == 2; }));
    const QList<ActivityEntry> stored = ActivityLog::entries();
    EXPECT_EQ(stored.at(0).items.size(), 2);
    ASSERT_EQ(stored.at(1).items.size(), 1);
    EXPECT_EQ(stored.at(1).items.first().name, QStringLiteral("late"));
}

} // namespace
