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

/// One observer. `calling` is held for each call and for ending the observation, so that an
/// ending waits for a call under way; it is recursive so that a call may end its own
/// observation. Ending drops the function at once: what it captured goes with the observation.
struct PublishedProgress::Observer {
    std::recursive_mutex calling;
    std::shared_ptr<const std::function<void()>> changed; // empty once ended
};

void PublishedProgress::setValues(const Values &values)
{
    std::vector<std::shared_ptr<Observer>> toCall;
    {
        std::lock_guard guard(m_lock);
        const bool fractionChanged = values.fractionCompleted != m_values.fractionCompleted;
        m_values = values;
        if (fractionChanged) {
            for (const auto &[id, observer] : m_observers)
                toCall.push_back(observer);
        }
    }
    // Called outside the progress's lock, so that an observer may read the values.
    for (const auto &observer : toCall) {
        std::lock_guard calling(observer->calling);
        // A copy: the observation may end inside the call, which must not destroy the
        // function while it runs.
        if (const std::shared_ptr<const std::function<void()>> changed = observer->changed)
            (*changed)();
    }
}

PublishedProgress::Observation PublishedProgress::observeFractionCompleted(std::function<void()> changed)
{
    auto observer = std::make_shared<Observer>();
    observer->changed = std::make_shared<const std::function<void()>>(std::move(changed));
    std::uint64_t id = 0;
    {
        std::lock_guard guard(m_lock);
        id = m_nextObserver++;
        m_observers.emplace(id, observer);
    }
    // The progress may end before the observation does, so the observation holds it weakly.
    std::weak_ptr<PublishedProgress> weak = weak_from_this();
    return std::shared_ptr<void>(nullptr, [weak, id, observer](void *) {
        if (const std::shared_ptr<PublishedProgress> progress = weak.lock()) {
            std::lock_guard guard(progress->m_lock);
            progress->m_observers.erase(id);
        }
        std::lock_guard calling(observer->calling);
        observer->changed.reset();
    });
}

} // namespace wf::platform
