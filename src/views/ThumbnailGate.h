#pragma once

#include <QtCore/QFuture>
#include <QtCore/QList>

#include <QCoro/QCoroTask>

#include <memory>

template<typename T>
class QPromise;

namespace wf {

/// Whether a thumbnail is for what the person looks at (the focused pane's folder) or not.
enum class ThumbnailPriority { low, high };

/// Limits how many thumbnails are made at once across the app, and lets the focused pane's
/// go first: high-priority callers before low ones whatever their arrival, first come first
/// served within one priority. A slot given back passes straight to the next waiter. GUI
/// thread only.
class ThumbnailGate
{
public:
    explicit ThumbnailGate(int slots);
    ~ThumbnailGate();

    /// The gate of the process, with slotCount(usableCpuCount()) slots.
    static ThumbnailGate &shared();

    /// 2 slots under 4 CPUs, half the CPUs from 4 to 7, 4 from 8 on. Pure.
    static int slotCount(int cpus);
    /// The CPUs this process may run on (its affinity mask), at least 1.
    static int usableCpuCount();

    /// Returns once the caller holds a slot. The wait cannot be cancelled: the caller checks
    /// its token after it and gives the slot back.
    QCoro::Task<> enter(ThumbnailPriority priority);
    /// Gives a slot back; returns at once (a waiter resumes in a later turn).
    void leave();

    int slots() const { return m_slots; }
    int inFlight() const { return m_inFlight; }
    int waiting() const { return int(m_waitingHigh.size() + m_waitingLow.size()); }
    /// Slots handed out and given back since creation (every entry leaves exactly once).
    qint64 entered() const { return m_entered; }
    qint64 left() const { return m_left; }

private:
    using Waiter = std::shared_ptr<QPromise<void>>;
    int m_slots;
    int m_inFlight = 0;
    qint64 m_entered = 0;
    qint64 m_left = 0;
    QList<Waiter> m_waitingHigh;
    QList<Waiter> m_waitingLow;
};

} // namespace wf
