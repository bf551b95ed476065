#include "platform/PublishedProgress.h"

#include <gtest/gtest.h>

#include <atomic>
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

TEST(PublishedProgress, ObservationsComeAndGoWhileAnotherThreadPublishes)
{
    auto progress = std::make_shared<PublishedProgress>();
    std::atomic_bool stop = false;
    std::thread publisher([&] {
        for (int i = 0; !stop; ++i)
            progress->setValues({double(i % 100) / 100, 100, {}, {}});
    });
    std::atomic_int heard = 0;
    for (int i = 0; i < 2000; ++i) {
        PublishedProgress::Observation observation = progress->observeFractionCompleted([&] { ++heard; });
        // Reading the values from inside is allowed.
        (void)progress->values();
    }
    stop = true;
    publisher.join();
    SUCCEED() << heard.load() << " changes heard";
}
