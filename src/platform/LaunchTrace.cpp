#include "platform/LaunchTrace.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

#include <time.h>

namespace wf::platform {

WF_DEFINE_LOG(lcLaunch, "launch")

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point &origin()
{
    static Clock::time_point point = Clock::now();
    return point;
}

constexpr double kReportedTurnMs = 50;
constexpr int kHeartbeatMs = 2;

} // namespace

void LaunchTrace::start()
{
    origin() = Clock::now();
}

bool LaunchTrace::enabled()
{
    return lcLaunch().isDebugEnabled();
}

double LaunchTrace::elapsedMs()
{
    return std::chrono::duration<double, std::milli>(Clock::now() - origin()).count();
}

double LaunchTrace::threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void LaunchTrace::mark(const char *what)
{
    if (enabled())
        qCDebug(lcLaunch, "%8.1f ms (cpu %6.1f) %s", elapsedMs(), threadCpuMs(), what);
}

void LaunchTrace::step(const char *kind, const QString &name, double startedMs)
{
    if (enabled())
        qCDebug(lcLaunch, "%8.1f ms (cpu %6.1f) %s %s took %.1f ms", elapsedMs(), threadCpuMs(), kind, qPrintable(name),
                elapsedMs() - startedMs);
}

void LaunchTrace::watchTurns(double forMs)
{
    if (!enabled() || !QCoreApplication::instance())
        return;
    // A gap between two beats is at most the longest turn plus one beat: the heartbeat runs
    // whenever the loop comes round, so a long gap is a turn that held the thread.
    auto *heartbeat = new QTimer(QCoreApplication::instance());
    heartbeat->setTimerType(Qt::PreciseTimer);
    heartbeat->setInterval(kHeartbeatMs);
    // Watched from now, the first window just shown: the first gap is what the loop's first
    // turns (the launch's queued tasks, the first paint) held the thread for.
    struct Watch {
        double first = elapsedMs();
        double last = first;
        double lastCpu = threadCpuMs();
        double longest = 0;
        double longestAt = 0;
        double longestCpu = 0;
        bool beaten = false;
    };
    auto watch = std::make_shared<Watch>();
    QObject::connect(heartbeat, &QTimer::timeout, heartbeat, [heartbeat, watch, forMs] {
        const double now = elapsedMs();
        const double cpu = threadCpuMs();
        if (!std::exchange(watch->beaten, true))
            qCDebug(lcLaunch, "%8.1f ms (cpu %6.1f) event loop's first turn", now, cpu);
        const double gap = now - watch->last;
        if (gap > watch->longest) {
            watch->longest = gap;
            watch->longestAt = watch->last;
        }
        // What the thread itself spent between two beats: a busy machine stretches the gap
        // but not this.
        watch->longestCpu = std::max(watch->longestCpu, cpu - watch->lastCpu);
        if (gap > kReportedTurnMs)
            qCDebug(lcLaunch, "%8.1f ms (cpu %6.1f) GUI-thread turn of up to %.1f ms (cpu %.1f) began at %.1f ms", now, cpu, gap,
                    cpu - watch->lastCpu, watch->last);
        watch->last = now;
        watch->lastCpu = cpu;
        if (now - watch->first >= forMs) {
            qCDebug(lcLaunch, "%8.1f ms (cpu %6.1f) longest GUI-thread turn %.1f ms at %.1f ms, longest in CPU %.1f ms (watched %.0f ms)",
                    now, cpu, watch->longest, watch->longestAt, watch->longestCpu, now - watch->first);
            heartbeat->stop();
            heartbeat->deleteLater();
        }
    });
    heartbeat->start();
}

} // namespace wf::platform
