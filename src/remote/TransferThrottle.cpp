#include "remote/TransferThrottle.h"

#include "platform/DefaultsStore.h"
#include "platform/TimeSource.h"

#include <cmath>
#include <thread>

namespace wf {

namespace {
thread_local bool t_throttled = false;
const QString kSpeedLimitKey = QStringLiteral("Wrenfold.settings.transferSpeedLimit");
} // namespace

TransferThrottle &TransferThrottle::shared()
{
    static TransferThrottle *instance = new TransferThrottle(platform::TimeSource::system(), [](std::chrono::nanoseconds span) {
        std::this_thread::sleep_for(span);
    });
    return *instance;
}

TransferThrottle::TransferThrottle(std::shared_ptr<platform::TimeSource> time, Sleeper sleep)
    : m_time(std::move(time))
    , m_sleep(std::move(sleep))
{
}

TransferThrottle::Reservation TransferThrottle::reserve(std::chrono::nanoseconds now, std::optional<std::chrono::nanoseconds> nextFree,
                                                        qint64 bytes, qint64 bytesPerSecond)
{
    std::chrono::nanoseconds base = nextFree.value_or(now);
    if (now - base > kCatchUp)
        base = now;
    const double seconds = double(bytes) / double(bytesPerSecond);
    const auto duration = std::chrono::nanoseconds(std::llround(seconds * 1e9));
    const std::chrono::nanoseconds free = base + duration;
    return {free, std::max(free, now)};
}

TransferThrottle::Paced TransferThrottle::pace(qint64 bytes, qint64 bytesPerSecond, const platform::CancelToken &cancel)
{
    Reservation reservation;
    {
        const std::lock_guard lock(m_mutex);
        reservation = reserve(m_time->now(), m_nextFree, bytes, bytesPerSecond);
        // Stored before the wait, so that the next caller queues behind this chunk.
        m_nextFree = reservation.nextFree;
    }
    for (std::chrono::nanoseconds now = m_time->now(); now < reservation.wake; now = m_time->now()) {
        if (cancel.isCancelled())
            return Paced::cancelled;
        m_sleep(std::min<std::chrono::nanoseconds>(reservation.wake - now, kSlice));
    }
    return Paced::done;
}

TransferThrottle::Paced TransferThrottle::paceIfNeeded(qint64 bytes, const platform::CancelToken &cancel)
{
    if (bytes <= 0 || !isThrottled())
        return Paced::done;
    const qint64 limit = platform::DefaultsStore::shared().intValue(kSpeedLimitKey).value_or(0);
    if (limit <= 0)
        return Paced::done;
    return pace(bytes, limit, cancel);
}

std::optional<std::chrono::nanoseconds> TransferThrottle::nextFree() const
{
    const std::lock_guard lock(m_mutex);
    return m_nextFree;
}

TransferThrottle::ThrottledScope::ThrottledScope()
    : m_previous(std::exchange(t_throttled, true))
{
}

TransferThrottle::ThrottledScope::~ThrottledScope()
{
    t_throttled = m_previous;
}

bool TransferThrottle::isThrottled()
{
    return t_throttled;
}

} // namespace wf
