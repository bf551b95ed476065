#pragma once

// Timing helpers shared by the benchmarks that compare the app with a shell command.

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace wf::bench {

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// The fastest, median and slowest of some runs, in ms.
struct RunTimes {
    double minMs = 0, medianMs = 0, maxMs = 0;
};

/// The fastest, median and slowest of `times` (not empty).
inline RunTimes spreadOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times.front(), median(times), times.back()};
}

/// `once` run `runs` times; each call answers its own time in ms.
inline RunTimes timedRuns(int runs, const std::function<double()> &once)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(once());
    return spreadOf(std::move(times));
}

/// Rounds of the app and of a peer doing the same work, taken in turn so that a machine busy
/// with other work weighs on both alike: each round's own time, and each round's ratio.
struct PairedRuns {
    std::vector<double> ours, peer;

    RunTimes oursTimes() const { return spreadOf(ours); }
    RunTimes peerTimes() const { return spreadOf(peer); }
    /// Each round's ratio of ours to the peer's.
    RunTimes ratios() const
    {
        std::vector<double> each;
        for (std::size_t i = 0; i < ours.size(); ++i)
            each.push_back(ours[i] / peer[i]);
        return spreadOf(std::move(each));
    }
};

/// `rounds` rounds of `ours` (none when it failed) and `peer`, each answering its time in ms;
/// none as soon as one of ours failed.
inline std::optional<PairedRuns> pairedRuns(int rounds, const std::function<std::optional<double>()> &ours,
                                            const std::function<double()> &peer)
{
    PairedRuns runs;
    for (int round = 0; round < rounds; ++round) {
        const std::optional<double> took = ours();
        if (!took)
            return std::nullopt;
        runs.ours.push_back(*took);
        runs.peer.push_back(peer());
    }
    return runs;
}

/// Prints the app's and the peer's min/median/max and the ratio's, with the verdict against
/// `target` (the median ratio at most that); whether it was met.
inline bool reportAgainstPeer(const char *ours, const char *peer, const PairedRuns &runs, double target)
{
    const RunTimes mine = runs.oursTimes();
    const RunTimes theirs = runs.peerTimes();
    const RunTimes ratio = runs.ratios();
    std::printf("  %s: min %.1f / median %.1f / max %.1f ms\n", ours, mine.minMs, mine.medianMs, mine.maxMs);
    std::printf("  %s: min %.1f / median %.1f / max %.1f ms\n", peer, theirs.minMs, theirs.medianMs, theirs.maxMs);
    std::printf("  ratio over %zu rounds: min %.2f / median %.2f / max %.2f (target: median at most %.1f)\n", runs.ours.size(),
                ratio.minMs, ratio.medianMs, ratio.maxMs, target);
    const bool met = ratio.medianMs <= target;
    std::printf("  at most %.1f x %s: %s\n", target, peer, met ? "met" : "MISSED");
    return met;
}

/// Prints whether a target was met, in the line form every benchmark's report uses.
inline void verdict(const char *what, bool met)
{
    std::printf("  %s: %s\n", what, met ? "met" : "MISSED");
}

inline double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

/// `text` as one word of a shell command.
inline QString shellQuoted(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("'\\''")) + QLatin1Char('\'');
}

/// Runs `command` under sh with its output thrown away; the wall time in ms.
inline double timeShell(const QString &command)
{
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    shell.waitForFinished(-1);
    return msSince(timer);
}

/// The CPU time of the calling thread, in ms.
inline double threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

/// What the GUI thread did while events ran: its longest single turn (a stall: nothing else
/// could be drawn or answered meanwhile), how many turns took longer than a frame (16 ms) and
/// than 50 ms, and the longest turn in CPU time, which a busy machine does not stretch.
struct GuiStalls {
    double longestMs = 0;
    double longestCpuMs = 0;
    int over16 = 0;
    int over50 = 0;
    void note(double ms, double cpuMs)
    {
        longestMs = std::max(longestMs, ms);
        longestCpuMs = std::max(longestCpuMs, cpuMs);
        over16 += ms > 16 ? 1 : 0;
        over50 += ms > 50 ? 1 : 0;
    }
};

/// Runs the events of the GUI thread until `done` holds, timing every pass, with a short
/// sleep between passes so that the pool keeps its cores.
inline void runEventsUntil(const std::function<bool()> &done, GuiStalls &stalls)
{
    QElapsedTimer pass;
    while (!done()) {
        const double cpu = threadCpuMs();
        pass.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        stalls.note(msSince(pass), threadCpuMs() - cpu);
        ::usleep(1000);
    }
}

/// A size line of /proc/self/status ("VmHWM", "VmRSS") in KiB; 0 when it cannot tell.
inline qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

/// The resident-set high-water mark of this process in KiB since the last resetPeakMemory().
inline qint64 peakMemoryKiB()
{
    return statusKiB("VmHWM");
}

/// The resident size now, in KiB.
inline qint64 currentMemoryKiB()
{
    return statusKiB("VmRSS");
}

/// Lets the high-water mark start again from the resident size now.
inline void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

/// The peak resident size in KiB of `program` run with `arguments` (its output thrown away), as
/// GNU time reports it; 0 when it cannot tell.
inline qint64 peakOfPeerKiB(const QString &program, const QStringList &arguments)
{
    QProcess peer;
    peer.setStandardOutputFile(QProcess::nullDevice());
    peer.start(QStringLiteral("/usr/bin/time"), QStringList{QStringLiteral("-f"), QStringLiteral("peak %M")} + QStringList{program} + arguments);
    peer.waitForFinished(-1);
    const QList<QByteArray> lines = peer.readAllStandardError().trimmed().split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->startsWith("peak "))
            return line->mid(5).trimmed().toLongLong();
    }
    return 0;
}

} // namespace wf::bench
