/*
 * Turns the stream of resize events into one start and one end signal per window. The application
 * event filter passes each window's resize to noteResize(), which keeps one timer per resizing
 * window in m_resizing; being in that map is what isInLiveResize() reports. When the timer fires,
 * the entry goes and the end is announced.
 */
#include "platform/LiveResizeTracker.h"

#include "platform/TimeSource.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>

namespace wf::platform {

namespace {
LiveResizeTracker *g_sharedOverride = nullptr;
} // namespace

LiveResizeTracker &LiveResizeTracker::shared()
{
    if (g_sharedOverride)
        return *g_sharedOverride;
    // The constructor installs its filter only if an application object exists, so the first call
    // must come after that object is made.
    static auto *tracker = new LiveResizeTracker(TimeSource::system(), QCoreApplication::instance());
    return *tracker;
}

void LiveResizeTracker::setSharedForTesting(LiveResizeTracker *tracker)
{
    g_sharedOverride = tracker;
}

LiveResizeTracker::LiveResizeTracker(std::shared_ptr<TimeSource> timeSource, QObject *parent)
    : QObject(parent)
    , m_timeSource(std::move(timeSource))
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

LiveResizeTracker::~LiveResizeTracker() = default;

bool LiveResizeTracker::isInLiveResize(const QObject *window) const
{
    return window && m_resizing.contains(window);
}

bool LiveResizeTracker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched->isWindowType())
        noteResize(watched);
    // False lets the event go on to the window.
    return false;
}

void LiveResizeTracker::noteResize(QObject *window)
{
    auto found = m_resizing.find(window);
    const bool starts = found == m_resizing.end();
    if (starts) {
        found = m_resizing.emplace(window, m_timeSource->makeTimer()).first;
        // The m_resizing entry goes after each resize, but m_watched remembers the window, so many
        // resizes still make one destroyed connection.
        if (!m_watched.contains(window)) {
            m_watched.insert(window);
            // A window closed in the middle of a resize ends it without an announcement.
            connect(window, &QObject::destroyed, this, [this, window] {
                m_resizing.erase(window);
                m_watched.remove(window);
            });
        }
    }
    // The raw pointer serves as the map key; the guarded one tells whether the window can still be
    // handed to listeners.
    QPointer<QObject> guarded(window);
    // Armed again on each event: resizes at 0, 150 and 300 ms end at 500 ms.
    found->second->start(kQuietPeriod, [this, guarded, window] {
        // Removing destroys the timer that runs this; the timer allows that.
        m_resizing.erase(window);
        if (guarded)
            Q_EMIT liveResizeEnded(guarded.data());
    });
    // Emitted once the entry is in place, so a slot that asks isInLiveResize() gets true.
    if (starts)
        Q_EMIT liveResizeStarted(window);
}

} // namespace wf::platform
