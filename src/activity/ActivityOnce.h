#pragma once

#include <mutex>

namespace wf {

/// A run-once guard: of every caller of claim(), only the first gets true. The page's undo
/// waits on the person's answer and must be resumed once, however often the sheet answers.
/// Any thread.
class ActivityOnce
{
public:
    /// Tests and sets under the lock; true for the first caller only. The caller acts after
    /// the lock is released.
    bool claim()
    {
        const std::lock_guard guard(m_lock);
        if (m_done)
            return false;
        m_done = true;
        return true;
    }

private:
    std::mutex m_lock;
    bool m_done = false;
};

} // namespace wf
