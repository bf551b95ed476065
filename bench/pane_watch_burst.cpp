// Two ways a watched folder keeps changing while a pane shows it:
//
// The burst: 10,000 files created in a 50,000-entry folder, in batches whose pauses are
// shorter than the watcher's quiet time, so that the burst lasts several seconds. Counts the
// pane's reloads and the CPU time the process spends until the last change is shown; the peer
// is `ls -l --sort=none` run once per second of the burst (a listing as often as the watcher
// reports, none wasted). Target: the pane's CPU at most 2× the peer's.
//
// The trickle: 2 files every 100 ms for 15 s into a folder of 50,000 and one of 300,000
// entries, whose listing takes longer than the watcher's reports are apart. Prints the time
// from the first change to the first listing shown with a change in it (target: one listing
// of the folder, timed before, plus 1 s), the pane's CPU against `ls -l --sort=none` run once
// per listing shown, and the GUI thread's longest turn (target: none over 50 ms).
//
// The busy machine: the burst and the trickle into the big folder again, each with a spinning
// process on every core beside the pane (started and stopped here, at most a few minutes
// long), reporting the GUI thread's longest turn (target: under 50 ms).
//
//   bench/bench_pane_watch_burst [entries] [created] [big entries]
//                                (the folders are made once, under the build tree)

#include "BenchTiming.h"
#include "CpuHog.h"

#include "browser/BrowserState.h"
#include "model/DirectoryWatcher.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QEventLoop>
#include <QtCore/QProcess>
#include <QtCore/QTimer>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>
#include <cstdio>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kBatches = 50;
constexpr int kBatchPauseMs = 100;
constexpr int kTrickleSteps = 150;
constexpr int kTricklePauseMs = 100;
// The longest a busy case's spinners may run, whatever happens to the benchmark.
constexpr std::chrono::seconds kBusyLimit{240};

/// A pane that counts its loads and the wall time they take until the listing is shown.
class CountingPane : public wf::BrowserState
{
public:
    using BrowserState::BrowserState;
    int loads = 0;

protected:
    void performLoad(const wf::PaneTask &task, const QUrl &url) override
    {
        ++loads;
        BrowserState::performLoad(task, url);
    }
};

double cpuMs(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

QString makeFolder(int entries)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/pane-watch-%1").arg(entries);
    const QString done = dir + QStringLiteral("/.made");
    if (!QFile::exists(done)) {
        std::printf("making %d entries in %s …\n", entries, qPrintable(dir));
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        for (int i = 0; i < entries; ++i) {
            const QByteArray path = (dir + QStringLiteral("/entry %1.txt").arg(i)).toUtf8();
            if (const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644); fd >= 0)
                ::close(fd);
        }
        QFile(done).open(QIODevice::WriteOnly);
    }
    return dir;
}

void removeMade(const QString &dir, const QString &prefix)
{
    QProcess::execute(QStringLiteral("find"), {dir, QStringLiteral("-maxdepth"), QStringLiteral("1"), QStringLiteral("-name"),
                                               prefix + QLatin1Char('*'), QStringLiteral("-delete")});
}

/// The CPU time of `runs` runs of a shell command, its output thrown away.
double childCpuMs(const QString &command, int runs)
{
    const double before = cpuMs(RUSAGE_CHILDREN);
    for (int i = 0; i < runs; ++i) {
        QProcess shell;
        shell.setStandardOutputFile(QProcess::nullDevice());
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        shell.waitForFinished(-1);
    }
    return cpuMs(RUSAGE_CHILDREN) - before;
}

/// Runs the event loop, sleeping between events, until `done` holds; looks every 20 ms.
template<typename Done>
void runEventsUntil(Done done)
{
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    tick.start(20);
    if (!done())
        loop.exec();
}

/// The GUI thread's turns on a busy machine: the longest (target under 50 ms), how many took
/// over 16 ms (a frame) and over 50 ms, and the longest in CPU time.
void printBusyStalls(const wf::bench::GuiStalls &stalls)
{
    std::printf("  GUI thread's longest turn:            %8.1f ms (target under 50)%s; %d over 16 ms, %d over 50 ms; CPU %.1f ms\n",
                stalls.longestMs, stalls.longestMs < 50 ? "" : "  ✗", stalls.over16, stalls.over50, stalls.longestCpuMs);
    std::fflush(stdout);
}

/// The trickle into a folder of `entries` entries, in a pane of its own; prints its figures.
/// `busy`: with a spinning process on every core while the files arrive and are shown.
void trickle(int entries, bool busy = false)
{
    const QString dir = makeFolder(entries);
    removeMade(dir, QStringLiteral("trickle-"));
    CountingPane pane(wf::platform::fileUrl(dir));
    pane.load();
    runEventsUntil([&] { return !pane.isLoading() && !pane.directoryWatcher().isSettingUp() && pane.directoryWatcher().sourceCount() == 1; });
    // One listing of the folder as the pane makes it, for the target.
    QElapsedTimer listing;
    listing.start();
    pane.load();
    runEventsUntil([&] { return !pane.isLoading(); });
    const double listingMs = double(listing.elapsed());

    const int loadsBefore = pane.loads;
    int shown = 0;
    std::optional<double> firstRefresh;
    QElapsedTimer wall;
    QObject::connect(&pane, &wf::BrowserState::isLoadingChanged, &pane, [&] {
        if (pane.isLoading())
            return;
        ++shown;
        if (!firstRefresh && pane.items().size() > entries)
            firstRefresh = double(wall.elapsed());
    });
    const QString script = QStringLiteral("cd \"$1\" && i=0; while [ $i -lt %1 ]; do "
                                          "touch trickle-$i-a trickle-$i-b; sleep %2; i=$((i + 1)); done")
                               .arg(kTrickleSteps)
                               .arg(double(kTricklePauseMs) / 1000.0);
    QProcess changes;
    wf::bench::GuiStalls stalls;
    std::optional<wf::bench::CpuHog> hog;
    if (busy)
        hog.emplace(kBusyLimit);
    const double cpuBefore = cpuMs(RUSAGE_SELF);
    wall.start();
    changes.start(QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), dir});
    wf::bench::runEventsUntil([&] { return changes.state() == QProcess::NotRunning; }, stalls);
    const double trickleMs = double(wall.elapsed());
    // Until every change is shown.
    wf::bench::runEventsUntil(
        [&] {
            const bool allShown = !pane.isLoading() && pane.items().size() == entries + 2 * kTrickleSteps;
            return (allShown && wall.elapsed() > trickleMs + 1500) || wall.elapsed() > trickleMs + 60000;
        },
        stalls);
    const double paneCpu = cpuMs(RUSAGE_SELF) - cpuBefore;
    hog.reset();
    if (busy) {
        removeMade(dir, QStringLiteral("trickle-"));
        std::printf("trickle into %d entries, busy machine (%ld spinners): %d listings shown\n", entries, long(std::thread::hardware_concurrency()), shown);
        printBusyStalls(stalls);
        return;
    }

    const QString lsLong = QStringLiteral("ls -l --sort=none ") + wf::bench::shellQuoted(dir);
    childCpuMs(lsLong, 1); // warm
    const double lsCpu = childCpuMs(lsLong, std::max(shown, 1));
    removeMade(dir, QStringLiteral("trickle-"));

    const double target = listingMs + 1000;
    std::printf("trickle into %d entries: 2 files every %d ms for %.1f s\n", entries, kTricklePauseMs, trickleMs / 1000.0);
    std::printf("  one listing of the folder:            %8.1f ms\n", listingMs);
    if (firstRefresh)
        std::printf("  first change shown after:             %8.1f ms (target under %.0f)%s\n", *firstRefresh, target,
                    *firstRefresh < target ? "" : "  ✗");
    else
        std::printf("  first change shown after:                never  ✗\n");
    std::printf("  loads started / listings shown:       %8d / %d\n", pane.loads - loadsBefore, shown);
    std::printf("  pane CPU:                             %8.1f ms\n", paneCpu);
    std::printf("  ls -l --sort=none × %d, CPU:           %8.1f ms\n", shown, lsCpu);
    std::printf("  pane / (ls -l × listings shown):      %8.2f\n", paneCpu / lsCpu);
    std::printf("  GUI thread's longest turn:            %8.1f ms, %d over 50 ms (target none)%s; CPU %.1f ms\n", stalls.longestMs,
                stalls.over50, stalls.over50 == 0 ? "" : "  ✗", stalls.longestCpuMs);
    std::fflush(stdout);
}

/// The burst into the folder of `entries` entries; prints its figures. `busy`: with a spinning
/// process on every core, printing only the GUI thread's turns.
void burst(int entries, int created, bool busy)
{
    const QString dir = makeFolder(entries);
    removeMade(dir, QStringLiteral("burst-"));
    CountingPane pane(wf::platform::fileUrl(dir));
    pane.load();
    runEventsUntil([&] { return !pane.isLoading() && !pane.directoryWatcher().isSettingUp() && pane.directoryWatcher().sourceCount() == 1; });
    const int loadsBefore = pane.loads;

    // Batches of files, a pause after each.
    const int perBatch = (created + kBatches - 1) / kBatches;
    const QString script = QStringLiteral("cd \"$1\" && b=0; while [ $b -lt %1 ]; do "
                                          "seq $((b * %2 + 1)) $(((b + 1) * %2)) | sed 's/^/burst-/' | xargs touch; "
                                          "sleep %3; b=$((b + 1)); done")
                               .arg(kBatches)
                               .arg(perBatch)
                               .arg(double(kBatchPauseMs) / 1000.0);
    QProcess changes;
    wf::bench::GuiStalls stalls;
    std::optional<wf::bench::CpuHog> hog;
    if (busy)
        hog.emplace(kBusyLimit);
    // The quiet run sleeps between looks, so that its CPU time is the pane's; the busy run
    // times every turn.
    const auto runUntil = [&](const std::function<bool()> &done) {
        if (busy)
            wf::bench::runEventsUntil(done, stalls);
        else
            runEventsUntil(done);
    };
    const double cpuBefore = cpuMs(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    changes.start(QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), dir});
    runUntil([&] { return changes.state() == QProcess::NotRunning; });
    const double burstMs = double(wall.elapsed());
    // The last report and its load.
    QElapsedTimer quiet;
    quiet.start();
    const qint64 reportWait = qint64(wf::DirectoryWatcher::kBurstLimit.count()) * 1000 + 500;
    runUntil([&] { return quiet.elapsed() >= reportWait && !pane.isLoading(); });
    const double paneCpu = cpuMs(RUSAGE_SELF) - cpuBefore;
    hog.reset();
    const int reloads = pane.loads - loadsBefore;
    const qsizetype shown = pane.items().size();
    if (busy) {
        removeMade(dir, QStringLiteral("burst-"));
        std::printf("burst, busy machine (%ld spinners): %lld entries shown (of %d + %d), %d reloads\n",
                    long(std::thread::hardware_concurrency()), qlonglong(shown), entries, created, reloads);
        printBusyStalls(stalls);
        return;
    }

    const QString quoted = QLatin1Char('\'') + dir + QLatin1Char('\'');
    const int seconds = std::max(1, int(std::ceil(burstMs / 1000.0)));
    childCpuMs(QStringLiteral("ls -l --sort=none ") + quoted, 1); // warm
    const double lsLong = childCpuMs(QStringLiteral("ls -l --sort=none ") + quoted, seconds);
    const double lsF = childCpuMs(QStringLiteral("ls -f ") + quoted, seconds);
    removeMade(dir, QStringLiteral("burst-"));

    std::printf("burst\n");
    std::printf("  entries shown after the burst:        %lld (of %d + %d)\n", qlonglong(shown), entries, created);
    std::printf("  burst:                                %8.1f s\n", burstMs / 1000.0);
    std::printf("  reloads:                              %8d (%.2f per second of the burst)\n", reloads, reloads / (burstMs / 1000.0));
    std::printf("  pane CPU until the burst is shown:    %8.1f ms (%.1f ms per reload)\n", paneCpu, paneCpu / std::max(reloads, 1));
    std::printf("  ls -l --sort=none × %d s, CPU:         %8.1f ms\n", seconds, lsLong);
    std::printf("  ls -f × %d s, CPU:                     %8.1f ms\n", seconds, lsF);
    const double ratio = paneCpu / lsLong;
    std::printf("  pane / (ls -l --sort=none × seconds): %8.2f (target at most 2)%s\n", ratio, ratio <= 2 ? "" : "  ✗");
    std::printf("  pane / (ls -f × seconds):             %8.2f\n", paneCpu / lsF);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? QByteArray(argv[1]).toInt() : 50000;
    const int created = argc > 2 ? QByteArray(argv[2]).toInt() : 10000;
    const int bigEntries = argc > 3 ? QByteArray(argv[3]).toInt() : 300000;

    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);

    burst(entries, created, false);
    trickle(entries);
    trickle(bigEntries);

    std::printf("busy machine: a spinning process on every core\n");
    burst(entries, created, true);
    trickle(bigEntries, true);

    wf::platform::DefaultsStore::setShared(nullptr);
    return 0;
}
