#include "model/locations/FolderOpenTracker.h"

#include <algorithm>

namespace wf {

FolderOpenTracker::FolderOpenTracker(std::shared_ptr<platform::TimeSource> time, QObject *parent)
    : QObject(parent), m_time(std::move(time))
{
}

FolderOpenTracker::~FolderOpenTracker() = default;

FolderOpenTracker &FolderOpenTracker::shared()
{
    static auto *tracker = new FolderOpenTracker;
    return *tracker;
}

void FolderOpenTracker::setVisible(const QSet<QUrl> &visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    Q_EMIT visibleChanged();
}

void FolderOpenTracker::begin(QObject *owner, const QUrl &url)
{
    prune();
    if (const auto current = m_pending.find(owner); current != m_pending.end())
        end(current);
    Pending pending{owner, url, m_time->makeTimer()};
    pending.reveal->start(kRevealDelay, [this, owner, url] { reveal(owner, url); });
    m_pending.emplace(owner, std::move(pending));
}

void FolderOpenTracker::finish(QObject *owner)
{
    prune();
    if (const auto current = m_pending.find(owner); current != m_pending.end())
        end(current);
}

void FolderOpenTracker::prune()
{
    // Erase first, announce after: an observer may call back into the tracker.
    QList<QUrl> released;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->second.owner) {
            ++it;
            continue;
        }
        released.append(it->second.url);
        it = m_pending.erase(it); // destroying the timer cancels its reveal
    }
    for (const QUrl &url : released)
        release(url);
}

void FolderOpenTracker::end(std::unordered_map<const QObject *, Pending>::iterator entry)
{
    const QUrl url = entry->second.url;
    m_pending.erase(entry);
    release(url);
}

void FolderOpenTracker::release(const QUrl &url)
{
    const bool stillOpened = std::ranges::any_of(m_pending, [&](const auto &entry) { return entry.second.url == url; });
    if (stillOpened)
        return;
    m_visible.remove(url);
    Q_EMIT visibleChanged();
}

void FolderOpenTracker::reveal(const QObject *owner, const QUrl &url)
{
    // Runs from the entry's own timer: pruning may destroy that timer, which the timer allows.
    prune();
    const auto entry = m_pending.find(owner);
    if (entry == m_pending.end() || !entry->second.owner)
        return;
    m_visible.insert(url);
    Q_EMIT visibleChanged();
}

} // namespace wf
