#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"

#include "support/TestSupport.h"

#include <QtCore/QTimer>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace wf;

namespace {

/// One turn of the event loop later.
QCoro::Task<> nextTurn()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

TEST(ActivityGrouping, TheBodySeesItsGroupAfterAWaitThroughTheContextItCaptured)
{
    ASSERT_FALSE(ActivityLog::isGrouping());
    QStringList seen;
    bool done = false;
    auto body = [&]() -> QCoro::Task<> {
        const ActivityContext context = ActivityContext::current();
        seen << (ActivityLog::isGrouping() ? "grouping before the wait" : "not grouping before the wait");
        QCoro::Task<> wait = nextTurn();
        co_await std::move(wait);
        seen << (ActivityLog::isGrouping() ? "grouping after the wait" : "not grouping after the wait");
        const ActivityContext::Scope scope(context);
        seen << (ActivityLog::isGrouping() ? "grouping in its scope" : "not grouping in its scope");
    };
    auto run = [&]() -> QCoro::Task<> {
        QCoro::Task<> grouping = ActivityLog::grouping(body);
        co_await std::move(grouping);
        done = true;
    };
    QCoro::Task<> running = run();
    EXPECT_FALSE(done) << "the body waits for the next turn";
    EXPECT_FALSE(ActivityLog::isGrouping()) << "outside the body, while it waits";
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(seen, (QStringList{"grouping before the wait", "not grouping after the wait", "grouping in its scope"}));
    EXPECT_FALSE(ActivityLog::isGrouping());
}

TEST(ActivityGrouping, NestedGroupingsEndWithTheOutermost)
{
    QStringList seen;
    bool done = false;
    auto inner = [&]() -> QCoro::Task<> {
        QCoro::Task<> wait = nextTurn();
        co_await std::move(wait);
        seen << "inner";
    };
    auto outer = [&]() -> QCoro::Task<> {
        const ActivityContext context = ActivityContext::current();
        QCoro::Task<> nested = ActivityLog::grouping(inner);
        co_await std::move(nested);
        {
            const ActivityContext::Scope scope(context);
            seen << (ActivityLog::isGrouping() ? "outer still grouping" : "outer not grouping");
        }
        QCoro::Task<> wait = nextTurn();
        co_await std::move(wait);
    };
    auto run = [&]() -> QCoro::Task<> {
        QCoro::Task<> grouping = ActivityLog::grouping(outer);
        co_await std::move(grouping);
        done = true;
    };
    QCoro::Task<> running = run();
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(seen, (QStringList{"inner", "outer still grouping"}));
    EXPECT_FALSE(ActivityLog::isGrouping());
}

TEST(ActivityGrouping, ABodyThatDoesNotWaitIsDoneAtOnce)
{
    bool ran = false;
    QCoro::Task<> grouping = ActivityLog::grouping([&]() -> QCoro::Task<> {
        ran = ActivityLog::isGrouping();
        co_return;
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(grouping.isReady());
    EXPECT_FALSE(ActivityLog::isGrouping());
}

} // namespace
