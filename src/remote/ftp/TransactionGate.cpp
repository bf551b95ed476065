/*
 * Passes a busy flag from one coroutine to the next in order of arrival; release() clears it only
 * when nobody waits.
 */
#include "remote/ftp/TransactionGate.h"

namespace wf {

bool TransactionGate::Acquire::await_ready() const noexcept
{
    if (gate->m_busy)
        return false;
    gate->m_busy = true;
    return true;
}

void TransactionGate::Acquire::await_suspend(std::coroutine_handle<> waiter)
{
    gate->m_waiters.push_back(waiter);
}

void TransactionGate::release()
{
    if (m_waiters.empty()) {
        m_busy = false;
        return;
    }
    // The gate stays taken: it passes to the waiter.
    const std::coroutine_handle<> next = m_waiters.front();
    m_waiters.pop_front();
    // m_busy is still true until this runs, so a newcomer queues instead of overtaking.
    m_post([next] { next.resume(); });
}

} // namespace wf
