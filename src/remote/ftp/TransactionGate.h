#pragma once

#include <coroutine>
#include <deque>
#include <functional>

namespace wf {

/// Lets one exchange on an FTP control connection run at a time; callers are served first in,
/// first out. Lives on its session's thread: acquire and release there only.
class TransactionGate
{
public:
    struct Acquire {
        TransactionGate *gate;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiter);
        void await_resume() const noexcept { }
    };

    /// `post` runs a function on a later turn of the session's event loop: a waiter handed the
    /// gate is resumed there, never inside release() (its caller is still on the stack).
    explicit TransactionGate(std::function<void(std::function<void()>)> post) : m_post(std::move(post)) { }

    /// Takes the gate, waiting while it is taken.
    Acquire acquire() { return Acquire{this}; }
    /// Hands the gate to the oldest waiter, or frees it.
    void release();
    bool isBusy() const { return m_busy; }

private:
    std::function<void(std::function<void()>)> m_post;
    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};

} // namespace wf
