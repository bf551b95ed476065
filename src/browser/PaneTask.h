#pragma once

#include "platform/CancelToken.h"

#include <QtCore/QPointer>

#include <chrono>
#include <functional>

namespace wf {

class BrowserState;

/// One task of a pane: a load, a live search, a probe, a held-back folder change, a child
/// listing of the outline, a notification's follow-up.
///
/// A task runs on the GUI thread, at a later turn of the event loop than the one that started
/// it, and holds its pane weakly: when the pane is freed before the task runs, the task does
/// nothing, and work it awaits later finds pane() empty. A coroutine body re-checks isLive()
/// after every co_await, so a cancelled (superseded) task writes nothing.
///
/// Copies share one task: cancelling one copy cancels them all, and copies compare equal.
/// Two tasks started separately never compare equal, which is how a pane tells its current
/// load from an older one. Cheap to copy. The handle belongs to the GUI thread; work sent to
/// other threads takes token() with it, and its result is checked against the task again on
/// the GUI thread.
class PaneTask
{
public:
    using Body = std::function<void(const PaneTask &task)>;

    /// An empty handle: no pane, never started, id 0 (for containers that need a default).
    PaneTask() = default;

    /// Queues `body` for the next turn of the GUI thread's event loop and returns the task at
    /// once. The body is skipped when the pane is gone by then; a task cancelled before it runs
    /// still runs (its body decides what cancellation means before its first suspension).
    static PaneTask start(BrowserState *pane, Body body);
    /// Like start(), but the body runs once `delay` has passed, on a timer of the pane (a delay
    /// of 0 runs at the next turn). The body sees whether the task was cancelled meanwhile.
    static PaneTask startAfter(BrowserState *pane, std::chrono::milliseconds delay, Body body);

    /// The pane, or nullptr once it has been freed.
    BrowserState *pane() const;
    void cancel() const { m_token.cancel(); }
    bool isCancelled() const { return m_token.isCancelled(); }
    /// The pane still exists and the task was not cancelled.
    bool isLive() const { return pane() != nullptr && !isCancelled(); }

    /// The token to hand to detached work that should stop when the task is cancelled.
    const platform::CancelToken &token() const { return m_token; }
    /// A number unique to this task in the process (for logs and tests).
    quint64 id() const { return m_id; }

    friend bool operator==(const PaneTask &a, const PaneTask &b) { return a.m_id == b.m_id; }

private:
    explicit PaneTask(BrowserState *pane);

    platform::CancelToken m_token;
    QPointer<QObject> m_pane; // a BrowserState
    quint64 m_id = 0;
};

} // namespace wf
