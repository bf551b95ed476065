#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace wf::platform {

/// A single-shot timer made by a TimeSource. Used on the thread that made it.
///
/// The timer may be stopped, restarted or destroyed from inside its own callback: the
/// callback runs from a copy, and nothing touches the timer after it returns.
class Timer
{
public:
    virtual ~Timer() = default;

    /// (Re)starts the timer: `fire` runs once, `delay` from now, unless stop(), another
    /// start() or the timer's destruction comes first. A negative delay counts as zero.
    virtual void start(std::chrono::nanoseconds delay, std::function<void()> fire) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

/// A monotonic instant that keeps counting while the machine is suspended (CLOCK_BOOTTIME),
/// so that a cache or a timeout spanning a suspend sees the real time passed. Any thread.
std::chrono::nanoseconds bootTime();

/// Instants and timers for code whose timing rules are tested: production uses system(),
/// tests a ManualTimeSource that they move forward by hand.
class TimeSource
{
public:
    virtual ~TimeSource() = default;

    /// Monotonic instant that keeps counting while the machine is suspended
    /// (CLOCK_BOOTTIME). Any thread.
    virtual std::chrono::nanoseconds now() const = 0;
    /// A new, stopped timer for the calling thread, which must run an event loop.
    virtual std::unique_ptr<Timer> makeTimer() = 0;
    /// The same for a timer that may fire a little early or late (5 % of its delay), so that
    /// the event loop can wake once for it and its neighbours: progress samplers, refreshes.
    /// A precise timer where a source has no such kind (tests' clocks).
    virtual std::unique_ptr<Timer> makeCoarseTimer() { return makeTimer(); }

    /// CLOCK_BOOTTIME instants and Qt timers: precise ones, and coarse ones where asked.
    static std::shared_ptr<TimeSource> system();
};

/// A clock that moves only when a test says so. Timers fire inside advanceTo(), in order of
/// their due instants; timers due at the same instant fire in the order they were started,
/// so input a test scheduled first comes first. After each timer, and before the first, the
/// calls queued to the current thread are delivered (deliverQueuedCalls()), so work that a
/// timer posts back to the thread lands at that instant. One thread.
class ManualTimeSource final : public TimeSource
{
public:
    explicit ManualTimeSource(std::chrono::nanoseconds start = std::chrono::nanoseconds::zero());
    ~ManualTimeSource() override;

    std::chrono::nanoseconds now() const override { return m_now; }
    std::unique_ptr<Timer> makeTimer() override;

    /// Fires every timer due at or before `instant` (each with now() at its due instant),
    /// then sets now() to `instant`. An instant in the past only delivers queued calls.
    void advanceTo(std::chrono::nanoseconds instant);
    void advanceBy(std::chrono::nanoseconds duration) { advanceTo(m_now + duration); }

    /// How many timers are running.
    int activeTimerCount() const;

    /// Delivers the calls queued to the current thread, and the calls those queue, to a
    /// depth of kDeliveryRounds.
    static void deliverQueuedCalls();
    static constexpr int kDeliveryRounds = 8;

private:
    class ManualTimer;
    friend class ManualTimer;

    std::chrono::nanoseconds m_now;
    std::uint64_t m_nextSequence = 0;
    std::vector<ManualTimer *> m_timers;
};

} // namespace wf::platform
