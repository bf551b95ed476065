#pragma once

#include "platform/CancelToken.h"

#include <QtCore/QtGlobal>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace wf {

namespace platform {
class TimeSource;
}

/// Keeps transfers to and from servers at the person's speed limit
/// ("Wrenfold.settings.transferSpeedLimit", bytes per second; 0, negative or absent: none).
///
/// One timeline for the process: each paced chunk reserves the next free slot on it, so all
/// paced transfers together stay at the limit. At most 0.5 s of idle time is made up for.
/// Runs on the transfers' worker threads, never on the GUI thread: the reservation is made
/// under a mutex, the wait outside it, in slices of at most kSlice that check the cancel token.
class TransferThrottle
{
public:
    /// Sleeps the calling thread for about the given span (never longer).
    using Sleeper = std::function<void(std::chrono::nanoseconds)>;
    static constexpr std::chrono::milliseconds kSlice{50};
    static constexpr std::chrono::milliseconds kCatchUp{500};

    /// The process's throttle: the system clock (counting through suspend) and a real sleep.
    static TransferThrottle &shared();
    TransferThrottle(std::shared_ptr<platform::TimeSource> time, Sleeper sleep);

    /// One chunk's slot: where the timeline's next free slot begins afterwards, and until when
    /// the chunk waits (not past `now`: no wait). Pure.
    struct Reservation {
        std::chrono::nanoseconds nextFree;
        std::chrono::nanoseconds wake;
        friend bool operator==(const Reservation &, const Reservation &) = default;
    };
    static Reservation reserve(std::chrono::nanoseconds now, std::optional<std::chrono::nanoseconds> nextFree, qint64 bytes,
                               qint64 bytesPerSecond);

    enum class Paced { done, cancelled };
    /// Reserves the slot of a chunk of `bytes` just moved at `bytesPerSecond` and waits until
    /// it ends. A cancel ends the wait within one slice; the reserved slot stays reserved.
    Paced pace(qint64 bytes, qint64 bytesPerSecond, const platform::CancelToken &cancel);
    /// pace() when the chunk is not empty, the calling thread's work is throttled (a
    /// ThrottledScope is open) and the speed limit, read anew now, is above 0; else done at once.
    Paced paceIfNeeded(qint64 bytes, const platform::CancelToken &cancel);

    /// Where the next slot begins; none before the first pace.
    std::optional<std::chrono::nanoseconds> nextFree() const;

    /// Marks the calling thread's work as throttled while it lives. Work that continues on
    /// another thread opens its own scope there.
    class ThrottledScope
    {
    public:
        ThrottledScope();
        ~ThrottledScope();
        ThrottledScope(const ThrottledScope &) = delete;
        ThrottledScope &operator=(const ThrottledScope &) = delete;

    private:
        bool m_previous;
    };
    /// Whether a ThrottledScope is open on the calling thread.
    static bool isThrottled();

private:
    const std::shared_ptr<platform::TimeSource> m_time;
    const Sleeper m_sleep;
    mutable std::mutex m_mutex;
    std::optional<std::chrono::nanoseconds> m_nextFree;
};

} // namespace wf
