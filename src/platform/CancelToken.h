#pragma once

#include <atomic>
#include <memory>

namespace wf::platform {

/// A shared cancellation flag. Copies share one flag: the owner keeps one copy to cancel,
/// the worker checks another between steps, and the GUI thread checks again when the result
/// arrives, so that a superseded task writes nothing. Any thread; cancel() is sticky.
class CancelToken
{
public:
    CancelToken() : m_flag(std::make_shared<std::atomic_bool>(false)) { }

    void cancel() const { m_flag->store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_flag->load(std::memory_order_relaxed); }

    /// Identity: two tokens are the same when they share one flag.
    friend bool operator==(const CancelToken &a, const CancelToken &b) { return a.m_flag == b.m_flag; }

private:
    std::shared_ptr<std::atomic_bool> m_flag;
};

} // namespace wf::platform
