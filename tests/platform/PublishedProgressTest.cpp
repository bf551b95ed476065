#include "platform/PublishedProgress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using wf::platform::PublishedProgress;

TEST(PublishedProgress, ObserversHearFractionChangesUntilTheirObservationEnds)
{
    auto progress = std::make_shared<PublishedProgress>(PublishedProgress::Values{0.1, 10, {}, {}});
    int calls = 0;
    PublishedProgress::Observation observation = progress->observeFractionCompleted([&] { ++calls; });
    progress->setValues({0.1, 20, {}, {}});
    EXPECT_EQ(calls, 0) << "only the fraction is observed";
    progress->setValues({0.2, 20, {}, {}});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(progress->values().fractionCompleted, 0.2);
    observation.reset();
    progress->setValues({0.3, 20, {}, {}});
    EXPECT_EQ(calls, 1);

    // An observation may outlive its progress.
    PublishedProgress::Observation late = progress->observeFractionCompleted([] {});
    progress.reset();
    late.reset();
}

TEST(PublishedProgress, AnEndedObservationIsNeverCalledAgainWhileAnotherThreadPublishes)
{
    auto progress = std::make_shared<PublishedProgress>();
    std::atomic_bool stop = false;
    std::thread publisher([&] {
        for (int i = 0; !stop; ++i)
            progress->setValues({double(i % 100) / 100, 100, {}, {}});
    });
    // Each observer's function holds a share of `captured`; one that runs after its
    // observation ended counts as late.
    const auto captured = std::make_shared<int>(0);
    std::atomic_int heard = 0;
    std::atomic_int late = 0;
    for (int i = 0; i < 2000; ++i) {
        auto ended = std::make_shared<std::atomic_bool>(false);
        PublishedProgress::Observation observation = progress->observeFractionCompleted([&, ended, captured] {
            if (*ended)
                ++late;
            ++heard;
            (void)progress->values(); // reading the values from inside is allowed
        });
        if (i % 2 == 0)
            std::this_thread::yield(); // let some calls happen
        observation.reset();
        *ended = true;
    }
    stop = true;
    publisher.join();
    EXPECT_EQ(late.load(), 0) << "a call ran after its observation had ended";
    EXPECT_EQ(captured.use_count(), 1) << "every ended observation let go of its function";
    RecordProperty("changesHeard", heard.load());
}

TEST(PublishedProgress, EndingWaitsForACallUnderWayAndStopsTheRest)
{
    auto progress = std::make_shared<PublishedProgress>();
    std::mutex gate;
    std::condition_variable opened;
    bool firstRunning = false;
    bool release = false;
    // The first observer's call blocks until released, while the second waits its turn.
    PublishedProgress::Observation first = progress->observeFractionCompleted([&] {
        std::unique_lock lock(gate);
        firstRunning = true;
        opened.notify_all();
        opened.wait(lock, [&] { return release; });
    });
    std::atomic_int secondCalls = 0;
    PublishedProgress::Observation second = progress->observeFractionCompleted([&] { ++secondCalls; });

    std::thread publisher([&] { progress->setValues({0.5, 100, {}, {}}); });
    {
        std::unique_lock lock(gate);
        opened.wait(lock, [&] { return firstRunning; });
    }
    // The second observation ends while the publisher is still in the first call: its turn
    // must not come any more.
    second.reset();
    std::atomic_bool firstEnded = false;
    std::thread ender([&] {
        first.reset();
        firstEnded = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(firstEnded) << "ending returned while its call was still running";
    {
        std::lock_guard lock(gate);
        release = true;
    }
    opened.notify_all();
    publisher.join();
    ender.join();
    EXPECT_TRUE(firstEnded);
    EXPECT_EQ(secondCalls.load(), 0) << "called after its observation had ended";
}

TEST(PublishedProgress, AnObservationMayEndInsideItsOwnCall)
{
    auto progress = std::make_shared<PublishedProgress>();
    const auto captured = std::make_shared<int>(0);
    PublishedProgress::Observation observation;
    int calls = 0;
    observation = progress->observeFractionCompleted([&, captured] {
        ++calls;
        observation.reset();
        EXPECT_EQ(*captured, 0) << "the function is still whole while it runs";
    });
    progress->setValues({0.5, 100, {}, {}});
    progress->setValues({0.6, 100, {}, {}});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(captured.use_count(), 1);
}
