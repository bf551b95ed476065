#include "TimeSource.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <algorithm>

#include <time.h>

namespace wf::platform {

namespace {

using std::chrono::nanoseconds;

class SystemTimer final : public Timer
{
public:
    explicit SystemTimer(Qt::TimerType type = Qt::PreciseTimer) : m_type(type) {}

    void start(nanoseconds delay, std::function<void()> fire) override
    {
        // A fresh context per start: deleting the old one cancels its pending shot, and the
        // shot holds its own copy of the callback, so the callback may destroy this timer.
        m_context = std::make_unique<QObject>();
        const auto ms = std::max(std::chrono::ceil<std::chrono::milliseconds>(delay), std::chrono::milliseconds::zero());
        QTimer::singleShot(ms, m_type, m_context.get(), [this, fire = std::move(fire)] {
            m_context.release()->deleteLater();
            const std::function<void()> callback = fire;
            callback();
        });
    }

    void stop() override { m_context.reset(); }
    bool isActive() const override { return m_context != nullptr; }

private:
    Qt::TimerType m_type;
    std::unique_ptr<QObject> m_context;
};

class SystemTimeSource final : public TimeSource
{
public:
    nanoseconds now() const override { return bootTime(); }

    std::unique_ptr<Timer> makeTimer() override { return std::make_unique<SystemTimer>(); }
    std::unique_ptr<Timer> makeCoarseTimer() override { return std::make_unique<SystemTimer>(Qt::CoarseTimer); }
};

} // namespace

std::shared_ptr<TimeSource> TimeSource::system()
{
    static const std::shared_ptr<TimeSource> source = std::make_shared<SystemTimeSource>();
    return source;
}

class ManualTimeSource::ManualTimer final : public Timer
{
public:
    explicit ManualTimer(ManualTimeSource *source) : m_source(source) { m_source->m_timers.push_back(this); }

    ~ManualTimer() override
    {
        if (m_source)
            std::erase(m_source->m_timers, this);
    }

    void start(nanoseconds delay, std::function<void()> fire) override
    {
        if (!m_source)
            return;
        m_due = m_source->m_now + std::max(delay, nanoseconds::zero());
        m_sequence = m_source->m_nextSequence++;
        m_fire = std::move(fire);
        m_active = true;
    }

    void stop() override
    {
        m_active = false;
        m_fire = nullptr;
    }

    bool isActive() const override { return m_active; }

    ManualTimeSource *m_source;
    nanoseconds m_due{};
    std::uint64_t m_sequence = 0;
    std::function<void()> m_fire;
    bool m_active = false;
};

ManualTimeSource::ManualTimeSource(nanoseconds start) : m_now(start)
{
}

ManualTimeSource::~ManualTimeSource()
{
    for (ManualTimer *timer : m_timers)
        timer->m_source = nullptr;
}

std::unique_ptr<Timer> ManualTimeSource::makeTimer()
{
    return std::make_unique<ManualTimer>(this);
}

void ManualTimeSource::deliverQueuedCalls()
{
    // Each round delivers what was queued before it; what those calls queue in turn waits
    // for the next round.
    for (int round = 0; round < kDeliveryRounds; ++round)
        QCoreApplication::sendPostedEvents();
}

void ManualTimeSource::advanceTo(nanoseconds instant)
{
    deliverQueuedCalls();
    for (;;) {
        ManualTimer *next = nullptr;
        for (ManualTimer *timer : m_timers) {
            if (!timer->m_active || timer->m_due > instant)
                continue;
            if (!next || std::pair(timer->m_due, timer->m_sequence) < std::pair(next->m_due, next->m_sequence))
                next = timer;
        }
        if (!next)
            break;
        m_now = std::max(m_now, next->m_due);
        next->m_active = false;
        // The callback may destroy or restart its timer: run a copy, touch nothing after.
        const std::function<void()> fire = std::exchange(next->m_fire, nullptr);
        fire();
        deliverQueuedCalls();
    }
    m_now = std::max(m_now, instant);
}

nanoseconds bootTime()
{
    timespec ts {};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::chrono::seconds(ts.tv_sec) + nanoseconds(ts.tv_nsec);
}

int ManualTimeSource::activeTimerCount() const
{
    return int(std::ranges::count_if(m_timers, [](const ManualTimer *t) { return t->m_active; }));
}

} // namespace wf::platform
