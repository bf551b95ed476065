#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace wf {

/// A deadline for the one request a link waits on: when it passes unanswered, `onStall` runs
/// on the watch's own thread (it shuts the link's socket down, which ends the wait). Arming
/// and disarming are the link's thread's; the watch's thread, started at the first arm, only
/// waits.
class SFTPStallWatch
{
public:
    explicit SFTPStallWatch(std::function<void()> onStall);
    ~SFTPStallWatch();
    SFTPStallWatch(const SFTPStallWatch &) = delete;
    SFTPStallWatch &operator=(const SFTPStallWatch &) = delete;

    void arm(std::chrono::milliseconds within);
    void disarm();
    /// Whether a deadline passed; it stays so.
    bool fired() const { return m_fired.load(); }

    /// Armed while it lives.
    class Armed
    {
    public:
        Armed(SFTPStallWatch &watch, std::chrono::milliseconds within) : m_watch(watch) { m_watch.arm(within); }
        ~Armed() { m_watch.disarm(); }
        Armed(const Armed &) = delete;
        Armed &operator=(const Armed &) = delete;

    private:
        SFTPStallWatch &m_watch;
    };

private:
    void run();

    const std::function<void()> m_onStall;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    bool m_stopping = false;
    std::atomic_bool m_fired{false};
    std::thread m_thread;
};

} // namespace wf
