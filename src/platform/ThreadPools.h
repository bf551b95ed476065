#pragma once

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFuture>
#include <QtCore/QThreadPool>

#include <chrono>

namespace wf::platform {

/// The two shared pools for detached work. Results come back to the GUI thread through
/// platform::whenFinished() or a queued call; the pools never touch models or views.
namespace ThreadPools {

/// Work a person waits for (listing the folder they opened, a copy they started).
QThreadPool *userInitiated();
/// Background upkeep (counts, scans, caches), at low thread priority.
QThreadPool *utility();

/// Once the event loop has ended, before the application object goes: waits up to `deadline`
/// for the pools' work to finish. Work still running as the process ends would meet Qt's own
/// shared state (its global pool, which an image's smooth scaling uses) already destroyed.
/// Queued work still runs; nothing is dropped.
void finishBeforeExit(std::chrono::milliseconds deadline);

/// Runs `fn` on `pool`; the future completes there and can be continued on a context object.
template<typename Fn>
auto run(QThreadPool *pool, Fn &&fn)
{
    return QtConcurrent::run(pool, std::forward<Fn>(fn));
}

} // namespace ThreadPools
} // namespace wf::platform
