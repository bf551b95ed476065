#pragma once

// Waiting on the main thread, its events running, for what the app's threads hand back.

#include <QtCore/QEventLoop>
#include <QtCore/QFuture>

namespace wf::bench {

/// Waits on the main thread, events running, until `done` holds.
template<typename Condition>
void spinUntil(Condition done)
{
    QEventLoop loop;
    while (!done())
        loop.processEvents(QEventLoop::WaitForMoreEvents, 20);
}

/// The future's result, the main thread's events running meanwhile.
template<typename T>
T awaited(QFuture<T> future)
{
    spinUntil([&] { return future.isFinished(); });
    return future.result();
}

} // namespace wf::bench
