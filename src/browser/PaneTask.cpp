/*
 * Creates task handles and queues their bodies on the pane's event loop. Each queued lambda
 * captures a copy of the handle, so cancelling the returned one is visible to the body.
 */
#include "browser/PaneTask.h"

#include "browser/BrowserState.h"

#include <QtCore/QMetaObject>
#include <QtCore/QTimer>

#include <atomic>

namespace wf {

namespace {

// Starts at 1 because 0 marks the empty handle. Relaxed order is enough, as only uniqueness
// matters.
std::atomic<quint64> g_nextTaskId{1};

} // namespace

PaneTask::PaneTask(BrowserState *pane) : m_pane(pane), m_id(g_nextTaskId.fetch_add(1, std::memory_order_relaxed))
{
}

PaneTask PaneTask::start(BrowserState *pane, Body body)
{
    PaneTask task(pane);
    // The pane is the context: a pane freed before the turn comes drops the call.
    QMetaObject::invokeMethod(
        pane, [task, body = std::move(body)] {
            if (task.pane())
                body(task);
        },
        Qt::QueuedConnection);
    return task;
}

PaneTask PaneTask::startAfter(BrowserState *pane, std::chrono::milliseconds delay, Body body)
{
    PaneTask task(pane);
    QTimer::singleShot(delay, Qt::PreciseTimer, pane, [task, body = std::move(body)] {
        if (task.pane())
            body(task);
    });
    return task;
}

BrowserState *PaneTask::pane() const
{
    // The cast holds because the constructor accepts nothing but a BrowserState.
    return static_cast<BrowserState *>(m_pane.data());
}

} // namespace wf
