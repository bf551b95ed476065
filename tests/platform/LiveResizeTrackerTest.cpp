#include "platform/LiveResizeTracker.h"

#include "platform/TimeSource.h"

#include <QtGui/QResizeEvent>
#include <QtGui/QWindow>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

using namespace wf::platform;
using namespace std::chrono_literals;

TEST(LiveResizeTracker, QuietPeriodEndsTheResizeOnce)
{
    auto clock = std::make_shared<ManualTimeSource>();
    LiveResizeTracker tracker(clock);
    QSignalSpy ended(&tracker, &LiveResizeTracker::liveResizeEnded);
    QSignalSpy started(&tracker, &LiveResizeTracker::liveResizeStarted);
    QWindow window;
    QWindow other;
    const auto resize = [](QWindow &w, int width) {
        QResizeEvent event(QSize(width, 100), QSize(width - 1, 100));
        QApplication::sendEvent(&w, &event);
    };

    EXPECT_FALSE(tracker.isInLiveResize(&window));
    for (int step = 0; step < 6; ++step) {
        resize(window, 200 + step);
        EXPECT_TRUE(tracker.isInLiveResize(&window));
        clock->advanceBy(50ms);
    }
    EXPECT_FALSE(tracker.isInLiveResize(&other)) << "each window on its own";
    ASSERT_EQ(started.count(), 1) << "the first resize of a burst starts it, the others do not";
    EXPECT_EQ(started.at(0).at(0).value<QObject *>(), &window);
    clock->advanceBy(149ms); // 199 ms since the last resize
    EXPECT_TRUE(tracker.isInLiveResize(&window));
    EXPECT_EQ(ended.count(), 0);
    clock->advanceBy(1ms);
    EXPECT_FALSE(tracker.isInLiveResize(&window));
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(0).value<QObject *>(), &window);
    clock->advanceBy(1s);
    EXPECT_EQ(ended.count(), 1) << "announced once";

    resize(window, 300);
    EXPECT_TRUE(tracker.isInLiveResize(&window)) << "a new resize starts again";
    EXPECT_EQ(started.count(), 2);
}

TEST(LiveResizeTracker, AWindowDestroyedMidResizeIsForgotten)
{
    auto clock = std::make_shared<ManualTimeSource>();
    LiveResizeTracker tracker(clock);
    QSignalSpy ended(&tracker, &LiveResizeTracker::liveResizeEnded);
    auto *window = new QWindow;
    QResizeEvent event(QSize(10, 10), QSize(9, 10));
    QApplication::sendEvent(window, &event);
    delete window;
    clock->advanceBy(1s);
    EXPECT_EQ(ended.count(), 0);
    EXPECT_EQ(clock->activeTimerCount(), 0);
}
