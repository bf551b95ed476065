#include "platform/TimeSource.h"

#include "support/TestSupport.h"

#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>
#include <QtTest/QTest>

using namespace wf::platform;
using namespace std::chrono_literals;
using wf::test::waitUntil;

TEST(TimeSource, SystemTimersRestartStopAndSurviveTheirOwnDestruction)
{
    const std::shared_ptr<TimeSource> time = TimeSource::system();
    int fired = 0;
    std::unique_ptr<Timer> timer = time->makeTimer();
    QElapsedTimer elapsed;
    elapsed.start();
    timer->start(20ms, [&] { fired += 100; });
    timer->start(60ms, [&] { ++fired; }); // replaces the first
    EXPECT_TRUE(timer->isActive());
    ASSERT_TRUE(waitUntil([&] { return fired > 0; }, 2000));
    EXPECT_EQ(fired, 1);
    EXPECT_GE(elapsed.elapsed(), 60);
    EXPECT_FALSE(timer->isActive());

    timer->start(10ms, [&] { fired += 10; });
    timer->stop();
    QTest::qWait(60);
    EXPECT_EQ(fired, 1) << "a stopped timer does not fire";

    // The callback may destroy its own timer.
    bool ran = false;
    timer->start(0ms, [&] {
        timer.reset();
        ran = true;
    });
    EXPECT_TRUE(waitUntil([&] { return ran; }, 1000));
    EXPECT_EQ(timer, nullptr);

    const auto a = time->now();
    QTest::qWait(20);
    EXPECT_GE(time->now() - a, 15ms);
}

TEST(TimeSource, ManualTimersFireInOrderOfDueThenStart)
{
    ManualTimeSource time(5s);
    std::vector<std::string> log;
    auto later = time.makeTimer(), first = time.makeTimer(), second = time.makeTimer();
    later->start(3s, [&] { log.push_back("later@" + std::to_string(time.now() / 1ms)); });
    first->start(1s, [&] {
        log.push_back("first@" + std::to_string(time.now() / 1ms));
        first->start(1s, [&] { log.push_back("again@" + std::to_string(time.now() / 1ms)); });
    });
    second->start(1s, [&] {
        log.push_back("second@" + std::to_string(time.now() / 1ms));
        second.reset(); // gone from inside its own callback
    });
    EXPECT_EQ(time.activeTimerCount(), 3);
    time.advanceTo(6s);
    EXPECT_EQ(log, (std::vector<std::string>{"first@6000", "second@6000"})) << "due now fires; ties in start order";
    time.advanceBy(10s);
    EXPECT_EQ(log, (std::vector<std::string>{"first@6000", "second@6000", "again@7000", "later@8000"}));
    EXPECT_EQ(time.now(), 16s);
    EXPECT_EQ(time.activeTimerCount(), 0);
}
