// A big folder arriving in the list view: a pane in list mode, its list in a window, goes from
// a small folder to one of 100,000, then 300,000 plain files, and every turn of the GUI thread
// is timed from the navigation until the pane has stopped loading and the list shows every
// row (the first screenful of rows is timed on its own). In the same run, `ls -l --sort=none`
// lists the same folder. Printed: min/median/max over 5 runs (after one warming run) of the
// longest turn, of the time to the first rows and to every row, and of ls. Targets: no turn
// over 16 ms at 100,000 files, none over 50 ms at 300,000.
//
//   bench/bench_list_arrival [entries]   (entries and 3× entries; 100000 by default)

#include "BenchFolders.h"
#include "BenchListView.h"
#include "BenchServices.h"
#include "BenchTiming.h"

#include "platform/ThreadPools.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace wf;

constexpr int kRuns = 5;

struct Spread {
    std::vector<double> values;
    double max() const { return *std::max_element(values.begin(), values.end()); }
    void print(const char *what) const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        std::printf("  %-30s min %8.1f  median %8.1f  max %8.1f ms\n", what, sorted.front(), bench::median(sorted), sorted.back());
    }
};

void arrive(bench::ListOnPane &list, const QString &small, const QString &big, int entries, Spread &longest, Spread &firstRows,
            Spread &allRows, bool counted)
{
    // Back to the small folder, its listing settled and the big one freed.
    list.pane.navigate(platform::fileUrl(small));
    bench::GuiStalls settling;
    bench::runEventsUntil([&] { return !list.pane.isLoading() && list.pane.listedURL() == list.pane.currentURL(); }, settling);
    platform::ThreadPools::utility()->waitForDone();

    bench::GuiStalls stalls;
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer turn;
    const double cpu = bench::threadCpuMs();
    turn.start();
    list.pane.navigate(platform::fileUrl(big));
    stalls.note(bench::msSince(turn), bench::threadCpuMs() - cpu);
    double first = -1;
    bench::runEventsUntil([&] {
        const int shown = list.shownRows();
        if (first < 0 && shown >= 40 && list.pane.listedURL() == list.pane.currentURL())
            first = bench::msSince(clock);
        return !list.pane.isLoading() && list.pane.listedURL() == list.pane.currentURL() && shown == entries;
    }, stalls);
    const double all = bench::msSince(clock);
    if (!counted)
        return;
    longest.values.push_back(stalls.longestMs);
    firstRows.values.push_back(first);
    allRows.values.push_back(all);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::BenchServices services;
    const int entries = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const QString small = bench::makeFolder(QStringLiteral("pane-load-small"), 20, true);
    for (const auto &[count, target] : {std::pair{entries, 16.0}, std::pair{entries * 3, 50.0}}) {
        const QString big = bench::makeFolder(QStringLiteral("pane-load-single-%1").arg(count), count, false);
        bench::ListOnPane list(small);
        list.pane.load();
        Spread longest, firstRows, allRows, ls;
        for (int run = 0; run <= kRuns; ++run) {
            arrive(list, small, big, count, longest, firstRows, allRows, run > 0);
            const double lsMs = bench::timeShell(QStringLiteral("ls -l --sort=none ") + bench::shellQuoted(big));
            if (run > 0)
                ls.values.push_back(lsMs);
        }
        std::printf("a folder of %d files arriving in the list view\n", count);
        longest.print("longest GUI turn");
        firstRows.print("to the first screenful");
        allRows.print("to every row");
        ls.print("ls -l --sort=none");
        char what[64];
        std::snprintf(what, sizeof what, "no GUI turn over %.0f ms", target);
        bench::verdict(what, longest.max() <= target);
    }
    return 0;
}
