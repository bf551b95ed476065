// Loads big folders into a pane and times what the GUI thread does meanwhile, with `ls` on the
// same folders in the same run as the peer:
//
//   - a folder of 100,000 entries of many kinds: the memory its first load takes at its peak
//     against the peak of `ls -l --sort=none` (target: at most 2.5×); the pane's load until it
//     stops loading against `ls -l --sort=none` and `ls -f | wc -l` (target: at most 2×
//     `ls -l --sort=none`);
//   - for each case below, the GUI thread's longest turn from the load's start until the
//     replaced listing has been freed (target: under 50 ms): reloading the folder of many
//     kinds, a folder of 100,000 entries of one kind, the folder of many kinds with one entry
//     selected, leaving a folder of 300,000 entries for a small one, and reloading the folder
//     of 300,000 entries.
//
// Every load after the first of a case is a reload of the unchanged folder, the case that
// compares the fresh listing with the shown one.
//
// The busy machine: arriving at the folder of many kinds from a small one, and reloading the
// folder of 300,000 entries, with a spinning process on every core (started and stopped here,
// at most a few minutes long): the GUI thread's longest turn (target: under 50 ms).
//
// The views' memory: the folder of many kinds arriving in a pane shown in the list view (target:
// at most 3× `ls -l --sort=none`'s peak) and in the icon grid (at most 2.5×), each in a process
// of its own so that one's peak is not the other's: the growth of the peak resident memory from
// the view shown on the unloaded pane until every row is shown, against ls in the same run.
//
//   bench/bench_pane_load [entries] [memory [list|grid]]
//                            (the folders are made once, under the build tree; the big folder
//                            holds 3× entries; "memory": the first load's memory only, for a
//                            heap profiler; "memory list", "memory grid": the view's case alone)

#include "BenchFolders.h"
#include "BenchListView.h"
#include "BenchTiming.h"
#include "CpuHog.h"

#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "views/widgets/FileCollectionView.h"
#include "views/widgets/FileCollectionViewCoordinator.h"
#include "views/widgets/GridView.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtWidgets/QApplication>

#include <functional>
#include <memory>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using wf::bench::GuiStalls;
using wf::bench::makeFolder;
using wf::bench::median;
using wf::bench::msSince;
using wf::bench::timeShell;

constexpr int kRuns = 7;
constexpr int kBigRuns = 3;
constexpr int kBusyRuns = 5;
constexpr int kBusyBigRuns = 2;
// The longest the busy cases' spinners may run, whatever happens to the benchmark.
constexpr std::chrono::seconds kBusyLimit{300};
constexpr double kStallTargetMs = 50;

struct PaneRun {
    double total = 0;      ///< from the load's start until the pane stopped loading
    double longest = 0;    ///< the GUI thread's longest turn, the frees of the replaced listing included
    double longestCpu = 0; ///< the same turn's CPU time
    qsizetype items = 0;
};

/// Runs `start` (a load or a navigation) and the events until the pane has stopped loading and
/// the pool has freed what the load replaced; then a few more turns for anything left.
PaneRun timePane(wf::BrowserState &pane, const std::function<void()> &start)
{
    GuiStalls stalls;
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer turn;
    const double cpu = wf::bench::threadCpuMs();
    turn.start();
    start();
    stalls.note(msSince(turn), wf::bench::threadCpuMs() - cpu);
    wf::bench::runEventsUntil([&] { return !pane.isLoading(); }, stalls);
    const double total = msSince(clock);
    wf::platform::ThreadPools::utility()->waitForDone();
    QElapsedTimer after;
    after.start();
    wf::bench::runEventsUntil([&] { return after.elapsed() >= 100; }, stalls);
    return {total, stalls.longestMs, stalls.longestCpuMs, pane.items().size()};
}

/// The resident memory of the process now, in MB.
double residentMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> pages = statm.readAll().split(' ');
    return pages.size() > 1 ? double(pages.at(1).toLongLong()) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

/// The peak resident memory of this process, in MB.
double peakMB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

/// The peak resident memory of `ls -l --sort=none` on `dir`, in MB, as time(1) reports it (a
/// child of this process would count the memory it had before it became ls); 0 when unknown.
double lsPeakMB(const QString &dir)
{
    QProcess timed;
    timed.setStandardOutputFile(QProcess::nullDevice());
    timed.start(QStringLiteral("/usr/bin/time"), {QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("ls"), QStringLiteral("-l"),
                                                 QStringLiteral("--sort=none"), dir});
    timed.waitForFinished(-1);
    const QList<QByteArray> lines = timed.readAllStandardError().trimmed().split('\n');
    return lines.last().toDouble() / 1024.0;
}

/// The longest turns of the runs of a case: the median and the worst, in wall and in CPU time.
void printStall(const char *what, const std::vector<PaneRun> &runs)
{
    std::vector<double> wall, cpu;
    for (const PaneRun &run : runs) {
        wall.push_back(run.longest);
        cpu.push_back(run.longestCpu);
    }
    const double worst = *std::max_element(wall.begin(), wall.end());
    std::printf("%-42s %7.1f ms median, %6.1f worst (target under %.0f)%s; CPU %5.1f median, %5.1f worst\n", what, median(wall),
                worst, kStallTargetMs, worst < kStallTargetMs ? "" : "  ✗", median(cpu), *std::max_element(cpu.begin(), cpu.end()));
}

/// The growth of this process's peak resident memory while `folder` arrives in a pane shown in
/// the list view or the icon grid, in MB; printed against ls's peak and the target.
int viewMemory(const QString &folder, bool list)
{
    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);
    std::unique_ptr<wf::bench::ListOnPane> listed;
    std::unique_ptr<wf::BrowserState> gridPane;
    QWidget window;
    std::function<qsizetype()> shownRows;
    wf::BrowserState *pane = nullptr;
    if (list) {
        listed = std::make_unique<wf::bench::ListOnPane>(folder);
        pane = &listed->pane;
        shownRows = [&] { return qsizetype(listed->shownRows()); };
    } else {
        gridPane = std::make_unique<wf::BrowserState>(wf::platform::fileUrl(folder));
        pane = gridPane.get();
        pane->setViewMode(wf::ViewMode::grid);
        window.resize(1440, 900);
        auto *grid = new wf::GridView(pane, &window);
        grid->resize(1440, 900);
        window.show();
        shownRows = [grid] { return qsizetype(grid->collection()->coordinator()->items.size()); };
    }
    // The view drawn once on the empty pane: its own start is not the folder's cost.
    GuiStalls settling;
    QElapsedTimer settle;
    settle.start();
    wf::bench::runEventsUntil([&] { return settle.elapsed() >= 300; }, settling);
    const double before = peakMB();
    pane->load();
    // Every row the pane displays is shown (hidden entries are left out, as ls leaves them out).
    wf::bench::runEventsUntil([&] {
        return !pane->isLoading() && pane->listedURL() == pane->currentURL() && !pane->items().isEmpty()
            && shownRows() == pane->filteredItems().size();
    }, settling);
    const qsizetype entries = pane->filteredItems().size();
    wf::platform::ThreadPools::utility()->waitForDone();
    const double grown = peakMB() - before;
    const double lsMemory = lsPeakMB(folder);
    const double target = list ? 3 : 2.5;
    std::printf("%s, %lld entries: memory grown at its peak %6.1f MB; ls -l --sort=none peak %6.1f MB\n",
                list ? "list view" : "icon grid", qlonglong(entries), grown, lsMemory);
    std::printf("  view / ls -l --sort=none: %5.2f (target at most %.1f)%s\n", grown / lsMemory, target,
                lsMemory > 0 && grown <= target * lsMemory ? "" : "  ✗");
    listed.reset();
    wf::platform::DefaultsStore::setShared(nullptr);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int entries = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const bool memoryOnly = argc > 2 && QByteArray(argv[2]) == "memory";
    const QString mixed = makeFolder(QStringLiteral("pane-load-%1").arg(entries), entries, true);
    if (memoryOnly && argc > 3) {
        const QByteArray view = argv[3];
        if (view != "list" && view != "grid") {
            std::fprintf(stderr, "the view is list or grid, not %s\n", view.constData());
            return 2;
        }
        return viewMemory(mixed, view == "list");
    }
    // The other folders only for the timed cases.
    QString single, big, small;
    if (!memoryOnly) {
        single = makeFolder(QStringLiteral("pane-load-single-%1").arg(entries), entries, false);
        big = makeFolder(QStringLiteral("pane-load-single-%1").arg(entries * 3), entries * 3, false);
        small = makeFolder(QStringLiteral("pane-load-small"), 20, true);
    }

    // The run's own settings: hidden entries left out as ls leaves them out.
    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);

    const auto quoted = [](const QString &dir) { return QLatin1Char('\'') + dir + QLatin1Char('\''); };
    const QString lsLong = QStringLiteral("ls -l --sort=none ") + quoted(mixed);
    const QString lsCount = QStringLiteral("ls -f ") + quoted(mixed) + QStringLiteral(" | wc -l");

    // The folder of many kinds, against ls; every run a reload. The first load is the one
    // whose memory counts.
    wf::BrowserState pane(wf::platform::fileUrl(mixed));
    const auto reload = [&] { pane.load(); };
    const double before = residentMB();
    timePane(pane, reload);
    const double paneMemory = peakMB() - before;
    const double firstItems = double(std::max<qsizetype>(1, pane.items().size()));
    const double lsMemory = lsPeakMB(mixed);
    const auto printMemory = [&] {
        std::printf("memory of the first load, at its peak: %6.1f MB (%.0f bytes per entry)\n", paneMemory,
                    paneMemory * 1024 * 1024 / firstItems);
        std::printf("ls -l --sort=none, peak:               %6.1f MB\n", lsMemory);
        std::printf("pane / ls -l --sort=none:             %6.2f (target at most 2.5)%s\n", paneMemory / lsMemory,
                    lsMemory > 0 && paneMemory <= 2.5 * lsMemory ? "" : "  ✗");
    };
    if (memoryOnly) {
        printMemory();
        wf::platform::DefaultsStore::setShared(nullptr);
        return 0;
    }
    timeShell(lsLong);
    timeShell(lsCount);
    std::vector<double> totals, longs, counts;
    std::vector<PaneRun> reloads;
    qsizetype items = 0;
    for (int i = 0; i < kRuns; ++i) {
        const PaneRun run = timePane(pane, reload);
        totals.push_back(run.total);
        reloads.push_back(run);
        items = run.items;
        longs.push_back(timeShell(lsLong));
        counts.push_back(timeShell(lsCount));
    }

    // The same folder with one entry selected: the selection follows every reload.
    std::vector<PaneRun> selected;
    pane.setSelection({pane.items().at(pane.items().size() / 2).url});
    for (int i = 0; i < kRuns; ++i)
        selected.push_back(timePane(pane, reload));
    pane.setSelection({});

    // A folder of one kind.
    std::vector<PaneRun> oneKind;
    pane.navigate(wf::platform::fileUrl(single));
    timePane(pane, [] {});
    for (int i = 0; i < kRuns; ++i)
        oneKind.push_back(timePane(pane, reload));

    // The big folder: reloaded, and left for a small one.
    std::vector<PaneRun> bigReloads, leaves;
    qsizetype bigItems = 0;
    for (int i = 0; i < kBigRuns; ++i) {
        pane.navigate(wf::platform::fileUrl(big));
        timePane(pane, [] {});
        const PaneRun run = timePane(pane, reload);
        bigReloads.push_back(run);
        bigItems = run.items;
        leaves.push_back(timePane(pane, [&] { pane.navigate(wf::platform::fileUrl(small)); }));
    }

    // The busy machine.
    std::vector<PaneRun> busyArrivals, busyBigReloads;
    long spinners = 0;
    {
        const wf::bench::CpuHog hog(kBusyLimit);
        spinners = hog.size();
        for (int i = 0; i < kBusyRuns; ++i) {
            pane.navigate(wf::platform::fileUrl(small));
            timePane(pane, [] {});
            busyArrivals.push_back(timePane(pane, [&] { pane.navigate(wf::platform::fileUrl(mixed)); }));
        }
        pane.navigate(wf::platform::fileUrl(big));
        timePane(pane, [] {});
        for (int i = 0; i < kBusyBigRuns; ++i)
            busyBigReloads.push_back(timePane(pane, reload));
    }

    const double ours = median(totals), lsL = median(longs), lsF = median(counts);
    std::printf("entries in the pane:              %lld (big folder: %lld)\n", qlonglong(items), qlonglong(bigItems));
    std::printf("pane load     (median of %d): %8.1f ms\n", kRuns, ours);
    std::printf("ls -l --sort=none (median):   %8.1f ms\n", lsL);
    std::printf("ls -f | wc -l     (median):   %8.1f ms\n", lsF);
    std::printf("pane / ls -l --sort=none:     %8.2f (target at most 2)%s\n", ours / lsL, ours / lsL <= 2 ? "" : "  ✗");
    std::printf("pane / ls -f | wc -l:         %8.2f\n", ours / lsF);
    printMemory();
    std::printf("GUI thread's longest turn, frees included:\n");
    printStall("  reload, many kinds", reloads);
    printStall("  reload, many kinds, one entry selected", selected);
    printStall("  reload, one kind", oneKind);
    printStall("  reload, 3× entries", bigReloads);
    printStall("  leaving 3× entries for a small folder", leaves);
    std::printf("busy machine (%ld spinners), GUI thread's longest turn:\n", spinners);
    printStall("  arriving at many kinds", busyArrivals);
    printStall("  reload, 3× entries", busyBigReloads);

    wf::platform::DefaultsStore::setShared(nullptr);
    return 0;
}
