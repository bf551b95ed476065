#pragma once

#include <mutex>

namespace wf {

/// The flag that stops one search run: set once by the run's cancel(), never cleared, and read
/// by every piece of work of the run before it delivers anything. A run that needs a fresh flag
/// makes a new one. Any thread: the value is read and written under the flag's lock.
class CancelFlag
{
public:
    void set()
    {
        std::lock_guard guard(m_lock);
        m_value = true;
    }
    bool isSet() const
    {
        std::lock_guard guard(m_lock);
        return m_value;
    }

private:
    mutable std::mutex m_lock;
    bool m_value = false;
};

} // namespace wf
