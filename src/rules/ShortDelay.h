#pragma once

#include "platform/TimeSource.h"

#include <functional>
#include <memory>

namespace wf {

/// A step run a moment later: 0.25 s on the time source's clock, then the action, on the
/// thread that started it (which runs an event loop). The same wait lets a menu close before
/// the next popover opens. GUI thread.
class ShortDelay
{
public:
    static constexpr std::chrono::milliseconds kDelay{250};

    /// Starts the wait. Keep the result: destroying it drops the step unrun, since what it
    /// would act on (the sheet that owns it) is going away.
    [[nodiscard]] static std::unique_ptr<ShortDelay> after(std::shared_ptr<platform::TimeSource> time,
                                                           std::function<void()> action);
    ~ShortDelay();

    /// Ends the wait early: the action runs now, and never again. A cancelled step still
    /// happens, since the caller counted on it (the next popover opens, only sooner).
    void cancel();
    bool isPending() const { return bool(m_action); }

private:
    ShortDelay() = default;
    void run();

    std::shared_ptr<platform::TimeSource> m_time;
    std::unique_ptr<platform::Timer> m_timer;
    std::function<void()> m_action;
};

/// Starts a ShortDelay on the system clock.
[[nodiscard]] std::unique_ptr<ShortDelay> afterShortDelay(std::function<void()> action);

} // namespace wf
