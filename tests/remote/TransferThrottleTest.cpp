/*
 * Checks how a transfer is held to a byte rate: first the slot arithmetic on plain times and
 * sizes, then the sliced waiting built on it, then the decision whether to wait at all. The
 * waiting tests run on a hand-moved clock, and the sleep function handed to the throttle decides
 * whether that clock moves. Where sleeping advances it, a wait of a second passes at once and its
 * length can be checked exactly. The last test installs a shared settings store and takes it out
 * again at its end.
 */
#include "remote/TransferThrottle.h"
#include "platform/DefaultsStore.h"
#include "platform/TimeSource.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace wf::test {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

constexpr qint64 MiB = 1024 * 1024;

/// A throttle on a hand-moved clock whose sleeps move the clock (one thread).
struct ClockedThrottle {
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>(100s);
    // Spans in the order they were asked for. The throttle never reads this list, so a test may
    // clear it to measure the next pace alone.
    std::vector<nanoseconds> sleeps;
    // Declared last because its initialiser uses the clock and its sleep function writes to the
    // list. That function captures this, so the struct has to stay where it was built.
    TransferThrottle throttle{clock, [this](nanoseconds span) {
                                  sleeps.push_back(span);
                                  // Moving the clock is what lets a wait end: with a still clock
                                  // the slot's end would never come.
                                  clock->advanceBy(span);
                              }};
    nanoseconds slept() const
    {
        // The braces matter: they start the sum at zero, where a plain declaration would leave it
        // indeterminate.
        nanoseconds sum{};
        for (const nanoseconds span : sleeps)
            sum += span;
        return sum;
    }
};

} // namespace

TEST(TransferThrottleTest, ReservationsFollowOneTimeline)
{
    struct Case {
        const char *name;
        nanoseconds now;
        std::optional<nanoseconds> nextFree;
        qint64 bytes;
        qint64 rate;
        // Filled as {nextFree, wake}: where the timeline now ends, and when this caller may go on.
        TransferThrottle::Reservation expected;
    };
    // The slot lasts bytes / rate, so 300 bytes at 1000 bytes/s take 0.3 s. With the last slot
    // ending at 10 s and now at 10.4 s, the new one still starts at 10 s and ends at 10.3 s; that
    // is past, so wake is now. At 10.6 s the gap is too long to make up, and the slot runs from
    // now to 10.9 s. One byte at 3 bytes/s rounds down to 333333333 ns.
    const Case cases[] = {
        {"the first pace waits its whole slot", 10s, std::nullopt, MiB, MiB, {11s, 11s}},
        {"a second transfer queues behind the first", 10s, 11s, MiB, MiB, {12s, 12s}},
        {"0.4 s after the last slot, d = 0.3 s: at once, the next slot 0.1 s back", 10400ms, 10s, 300, 1000, {10300ms, 10400ms}},
        {"0.5 s after still makes up", 10500ms, 10s, 300, 1000, {10300ms, 10500ms}},
        {"0.6 s after starts a fresh slot now", 10600ms, 10s, 300, 1000, {10900ms, 10900ms}},
        {"a slot ahead is queued behind", 10s, 12s, 300, 1000, {12300ms, 12300ms}},
        {"rates that do not divide the bytes", 0s, std::nullopt, 1, 3, {nanoseconds(333333333), nanoseconds(333333333)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TransferThrottle::Reservation got = TransferThrottle::reserve(c.now, c.nextFree, c.bytes, c.rate);
        EXPECT_EQ(got.nextFree.count(), c.expected.nextFree.count());
        EXPECT_EQ(got.wake.count(), c.expected.wake.count());
    }
}

TEST(TransferThrottleTest, PacingWaitsInSlicesUntilTheSlotEnds)
{
    ClockedThrottle t;
    const platform::CancelToken cancel;
    // Nothing is reserved before the first pace, so that one starts its slot at the current time.
    EXPECT_EQ(t.throttle.nextFree(), std::nullopt);
    EXPECT_EQ(t.throttle.pace(MiB, 4 * MiB, cancel), TransferThrottle::Paced::done);
    EXPECT_EQ(t.slept(), 250ms);
    // A quarter of 4 MiB/s takes 250 ms, slept here as five spans instead of one long one.
    EXPECT_EQ(t.sleeps.size(), 5u);
    for (const nanoseconds span : t.sleeps)
        EXPECT_LE(span, TransferThrottle::kSlice);
    EXPECT_EQ(t.throttle.nextFree(), 100s + 250ms);

    // Back to back: the next slot follows without a gap.
    t.sleeps.clear();
    // The clock stands at 100.25 s, the end of the first slot, and moves to 100.35 s. The second
    // slot still runs from 100.25 s to 100.5 s, which leaves 150 ms to sleep.
    t.clock->advanceBy(100ms);
    EXPECT_EQ(t.throttle.pace(MiB, 4 * MiB, cancel), TransferThrottle::Paced::done);
    EXPECT_EQ(t.slept(), 150ms);
    EXPECT_EQ(t.throttle.nextFree(), 100s + 500ms);
}

TEST(TransferThrottleTest, ACancelEndsTheWaitWithinASliceAndKeepsTheSlot)
{
    // The clock stands still: only the cancel can end the wait.
    auto clock = std::make_shared<platform::ManualTimeSource>(100s);
    // Atomic because the worker thread writes these while the test thread reads them.
    std::atomic_int sleeps{0};
    std::atomic<long long> longest{0};
    TransferThrottle throttle(clock, [&](nanoseconds span) {
        longest = std::max<long long>(longest, span.count());
        ++sleeps;
        std::this_thread::sleep_for(1ms);
    });
    const platform::CancelToken cancel;
    // Starts as done, so a cancelled result can come from nowhere but pace().
    std::atomic<TransferThrottle::Paced> result{TransferThrottle::Paced::done};
    std::atomic_bool returned{false};
    std::thread worker([&] {
        result = throttle.pace(10 * MiB, MiB, cancel);
        returned = true;
    });
    // Three sleeps prove the worker is inside its wait before the cancel comes.
    ASSERT_TRUE(waitUntil([&] { return sleeps > 2; }, 10000));
    EXPECT_FALSE(returned);
    const int before = sleeps;
    cancel.cancel();
    worker.join();
    EXPECT_EQ(result, TransferThrottle::Paced::cancelled);
    EXPECT_LE(sleeps - before, 1) << "at most the slice under way";
    EXPECT_LE(nanoseconds(longest.load()), TransferThrottle::kSlice);
    // 10 MiB at 1 MiB/s from 100 s reserves up to 110 s, and a cancel does not hand that time
    // back.
    EXPECT_EQ(throttle.nextFree(), 110s) << "the slot stays reserved";
}

TEST(TransferThrottleTest, OnlyThrottledWorkWithALimitIsPaced)
{
    platform::MemoryDefaultsStore store;
    // The shared store is a plain pointer to a local here, so it is reset at the end of the test,
    // before the local goes away.
    platform::DefaultsStore::setShared(&store);
    const QString key = QStringLiteral("Wrenfold.settings.transferSpeedLimit");
    const platform::CancelToken cancel;
    struct Case {
        const char *name;
        bool scoped;
        std::optional<qint64> limit;
        qint64 bytes;
        nanoseconds slept;
    };
    const Case cases[] = {
        {"outside a throttled scope", false, 1000, 500, 0s},
        {"no limit", true, std::nullopt, 500, 0s},
        {"a limit of 0", true, 0, 500, 0s},
        {"a negative limit", true, -1, 500, 0s},
        {"an empty chunk", true, 1000, 0, 0s},
        {"paced", true, 1000, 500, 500ms},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClockedThrottle t;
        // The store outlives each round, so the limit of the case before has to go first.
        store.remove(key);
        if (c.limit)
            store.setInt(key, *c.limit);
        // Lives until the end of the round, so the throttled state covers the pacing below and is
        // gone before the next case.
        std::optional<TransferThrottle::ThrottledScope> scope;
        if (c.scoped)
            scope.emplace();
        EXPECT_EQ(TransferThrottle::isThrottled(), c.scoped);
        EXPECT_EQ(t.throttle.paceIfNeeded(c.bytes, cancel), TransferThrottle::Paced::done);
        EXPECT_EQ(t.slept(), c.slept);
    }
    EXPECT_FALSE(TransferThrottle::isThrottled()) << "the scope ended";

    // Another thread's work is not throttled by this thread's scope.
    const TransferThrottle::ThrottledScope scope;
    // Starts as true so that the check fails unless the other thread really reports false.
    bool elsewhere = true;
    std::thread([&] { elsewhere = TransferThrottle::isThrottled(); }).join();
    EXPECT_FALSE(elsewhere);

    // A new limit applies at the next chunk.
    ClockedThrottle t;
    store.setInt(key, 1000);
    t.throttle.paceIfNeeded(1000, cancel);
    // The sleeps add up over both calls: 1000 bytes at 1000 bytes/s take 1 s, then 1000 bytes at
    // 4000 bytes/s add 250 ms.
    EXPECT_EQ(t.slept(), 1s);
    store.setInt(key, 4000);
    t.throttle.paceIfNeeded(1000, cancel);
    EXPECT_EQ(t.slept(), 1250ms);
    platform::DefaultsStore::setShared(nullptr);
}

} // namespace wf::test
