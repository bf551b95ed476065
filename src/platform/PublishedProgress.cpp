#include "PublishedProgress.h"

#include <vector>

namespace wf::platform {

PublishedProgress::PublishedProgress() = default;

PublishedProgress::PublishedProgress(Values values) : m_values(std::move(values))
{
}

PublishedProgress::Values PublishedProgress::values() const
{
    std::lock_guard guard(m_lock);
    return m_values;
}

void PublishedProgress::setValues(const Values &values)
{
    std::vector<std::shared_ptr<std::function<void()>>> toCall;
    {
        std::lock_guard guard(m_lock);
        const bool fractionChanged = values.fractionCompleted != m_values.fractionCompleted;
        m_values = values;
        if (fractionChanged) {
            for (const auto &[id, observer] : m_observers)
                toCall.push_back(observer);
        }
    }
    // Called outside the lock, so that an observer may read the values.
    for (const auto &observer : toCall)
        (*observer)();
}

PublishedProgress::Observation PublishedProgress::observeFractionCompleted(std::function<void()> changed)
{
    std::uint64_t id = 0;
    {
        std::lock_guard guard(m_lock);
        id = m_nextObserver++;
        m_observers.emplace(id, std::make_shared<std::function<void()>>(std::move(changed)));
    }
    // The progress may end before the observation does, so the observation holds it weakly.
    std::weak_ptr<PublishedProgress> weak = weak_from_this();
    return std::shared_ptr<void>(nullptr, [weak, id](void *) {
        if (const std::shared_ptr<PublishedProgress> progress = weak.lock()) {
            std::lock_guard guard(progress->m_lock);
            progress->m_observers.erase(id);
        }
    });
}

} // namespace wf::platform
