#pragma once

// Server copies through the transfer queue for the benchmarks, timed as a person sees them.

#include "BenchTiming.h"

#include "browser/BrowserState.h"
#include "operations/RemoteOperations.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>

#include <optional>

#include <unistd.h>

namespace wf::bench {

struct Timed {
    double ms = 0;
    bool completed = false;
};

/// One transfer through the queue (as a drop makes it) until it answers, ending with `sync`:
/// with `stalls`, every turn of the GUI thread is timed (with a short sleep between turns, which
/// only a run of few turns can afford); else the GUI thread sleeps until its next event, as the
/// app's does.
inline Timed transferred(const QList<QUrl> &sources, const QUrl &destination, GuiStalls *stalls = nullptr)
{
    std::optional<QList<QUrl>> answer;
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    QCoro::Task<> running = [](QList<QUrl> sources, QUrl destination, std::optional<QList<QUrl>> *answer, QEventLoop *loop) -> QCoro::Task<> {
        *answer = co_await RemoteOperations::transferWithNewPlan(sources, destination, nullptr);
        loop->quit();
    }(sources, destination, &answer, &loop);
    if (stalls)
        runEventsUntil([&] { return answer.has_value(); }, *stalls);
    else if (!answer)
        loop.exec();
    ::sync();
    return {msSince(timer), answer->size() == sources.size()};
}

/// How many files lie under `folder`.
inline int filesUnder(const QString &folder)
{
    int count = 0;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        ++count;
    }
    return count;
}

} // namespace wf::bench
