#pragma once

// Waiting on the main thread, its events running, for what the app's threads hand back. The
// waits sleep until an event comes rather than spin: a spinning main thread would take a core
// from the app's own threads on a busy machine, which the app's GUI thread, idle in its event
// loop, never does.

#include <QtCore/QEventLoop>
#include <QtCore/QFuture>
#include <QtCore/QFutureWatcher>
#include <QtCore/QTimer>

#include <type_traits>

namespace wf::bench {

/// Waits on the main thread, events running, until `done` holds; looked at after every event
/// and at least every 20 ms, for a condition no event of this thread announces.
template<typename Condition>
void spinUntil(Condition done)
{
    QEventLoop loop;
    QTimer beat;
    beat.start(20);
    while (!done())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

/// The future's result (none for a QFuture<void>), the main thread's events running meanwhile;
/// its end wakes the wait at once.
template<typename T>
T awaited(QFuture<T> future)
{
    QFutureWatcher<T> watcher;
    bool finished = false;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, [&finished] { finished = true; });
    watcher.setFuture(future);
    spinUntil([&] { return finished || future.isFinished(); });
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

} // namespace wf::bench
