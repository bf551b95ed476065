#pragma once

// Server copies through the transfer queue for the benchmarks, timed as a person sees them.

#include "BenchTiming.h"

#include "browser/BrowserState.h"
#include "operations/RemoteOperations.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QPointer>

#include <optional>

#include <unistd.h>

namespace wf::bench {

struct Timed {
    double ms = 0;
    bool completed = false;
    double guiCpuMs = 0; ///< the CPU time the GUI thread spent meanwhile
};

/// One transfer through the queue (as a drop makes it) until it answers, ending with `sync`:
/// with `stalls`, every turn of the GUI thread is timed (with a short sleep between turns, which
/// only a run of few turns can afford); else the GUI thread sleeps until its next event, as the
/// app's does.
/// With `pane`, the transfer refreshes that pane as a drop onto it does.
inline Timed transferred(const QList<QUrl> &sources, const QUrl &destination, GuiStalls *stalls = nullptr,
                         QPointer<BrowserState> pane = nullptr)
{
    std::optional<QList<QUrl>> answer;
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    const double cpu = threadCpuMs();
    QCoro::Task<> running = [](QList<QUrl> sources, QUrl destination, QPointer<BrowserState> pane, std::optional<QList<QUrl>> *answer,
                               QEventLoop *loop) -> QCoro::Task<> {
        *answer = co_await RemoteOperations::transferWithNewPlan(sources, destination, pane);
        loop->quit();
    }(sources, destination, pane, &answer, &loop);
    if (stalls)
        runEventsUntil([&] { return answer.has_value(); }, *stalls);
    else if (!answer)
        loop.exec();
    const double guiCpu = threadCpuMs() - cpu;
    ::sync();
    return {msSince(timer), answer->size() == sources.size(), guiCpu};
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
