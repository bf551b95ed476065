/*
 * Runs one deadline on a thread of its own. arm() sets it and disarm() clears it, both under
 * m_mutex; run() sleeps until it passes, then clears it, marks fired() and calls the callback, so
 * one arming fires at most once.
 */
#include "remote/ssh/SFTPStallWatch.h"

namespace wf {

SFTPStallWatch::SFTPStallWatch(std::function<void()> onStall) : m_onStall(std::move(onStall)) {}

SFTPStallWatch::~SFTPStallWatch()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SFTPStallWatch::arm(std::chrono::milliseconds within)
{
    {
        const std::lock_guard lock(m_mutex);
        m_deadline = std::chrono::steady_clock::now() + within;
    }
    // Started by the first request, so that a connection costs no thread of its own before it
    // is used.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    m_wake.notify_all();
}

void SFTPStallWatch::disarm()
{
    const std::lock_guard lock(m_mutex);
    m_deadline.reset();
}

void SFTPStallWatch::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (!m_deadline) {
            m_wake.wait(lock);
            continue;
        }
        const auto deadline = *m_deadline;
        // A deadline changed or cleared while this waited is not a stall, so the loop goes round
        // again.
        if (m_wake.wait_until(lock, deadline) == std::cv_status::timeout && m_deadline == deadline && !m_stopping) {
            m_deadline.reset();
            m_fired.store(true);
            // Unlocked, so the callback may itself call disarm().
            lock.unlock();
            m_onStall();
            lock.lock();
        }
    }
}

} // namespace wf
