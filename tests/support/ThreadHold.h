#pragma once

#include <condition_variable>
#include <mutex>

namespace wf::test {

/// Where a worker thread holds until the test lets it go on.
class Hold
{
public:
    /// On the worker: says it arrived and waits for release().
    void arrive()
    {
        std::unique_lock lock(m_mutex);
        m_arrived = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
    }
    bool arrived()
    {
        const std::lock_guard lock(m_mutex);
        return m_arrived;
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_arrived = false;
    bool m_released = false;
};

} // namespace wf::test
