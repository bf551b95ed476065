#include "views/ThumbnailGate.h"

#include <QtCore/QPromise>

#include <QCoro/QCoroFuture>

#include <algorithm>

#include <sched.h>

namespace wf {

ThumbnailGate::ThumbnailGate(int slots)
    : m_slots(std::max(1, slots))
{
}

ThumbnailGate::~ThumbnailGate()
{
    // Waiters of a gate that goes (a test's) resume rather than hang on a promise never kept.
    for (const Waiter &waiter : m_waitingHigh + m_waitingLow)
        waiter->finish();
}

ThumbnailGate &ThumbnailGate::shared()
{
    static ThumbnailGate *gate = new ThumbnailGate(slotCount(usableCpuCount()));
    return *gate;
}

int ThumbnailGate::slotCount(int cpus)
{
    if (cpus < 4)
        return 2;
    if (cpus < 8)
        return cpus / 2;
    return 4;
}

int ThumbnailGate::usableCpuCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

QCoro::Task<> ThumbnailGate::enter(ThumbnailPriority priority)
{
    ++m_entered;
    if (m_inFlight < m_slots) {
        ++m_inFlight;
        co_return;
    }
    auto waiter = std::make_shared<QPromise<void>>();
    waiter->start();
    (priority == ThumbnailPriority::high ? m_waitingHigh : m_waitingLow).append(waiter);
    QFuture<void> turn = waiter->future();
    co_await turn;
}

void ThumbnailGate::leave()
{
    ++m_left;
    QList<Waiter> &queue = !m_waitingHigh.isEmpty() ? m_waitingHigh : m_waitingLow;
    if (!queue.isEmpty()) {
        // The slot passes to the waiter as it stands: inFlight does not change.
        queue.takeFirst()->finish();
        return;
    }
    m_inFlight = std::max(0, m_inFlight - 1);
}

} // namespace wf
