#include "rules/ShortDelay.h"

#include <utility>

namespace wf {

std::unique_ptr<ShortDelay> ShortDelay::after(std::shared_ptr<platform::TimeSource> time, std::function<void()> action)
{
    std::unique_ptr<ShortDelay> delay(new ShortDelay);
    delay->m_time = std::move(time);
    delay->m_action = std::move(action);
    delay->m_timer = delay->m_time->makeTimer();
    delay->m_timer->start(kDelay, [raw = delay.get()] { raw->run(); });
    return delay;
}

ShortDelay::~ShortDelay()
{
    if (m_timer)
        m_timer->stop();
}

void ShortDelay::cancel()
{
    if (m_timer)
        m_timer->stop();
    run();
}

void ShortDelay::run()
{
    // Taken out first, so an action that cancels its own step does not run twice.
    std::function<void()> action = std::exchange(m_action, {});
    if (action)
        action();
}

std::unique_ptr<ShortDelay> afterShortDelay(std::function<void()> action)
{
    return ShortDelay::after(platform::TimeSource::system(), std::move(action));
}

} // namespace wf
