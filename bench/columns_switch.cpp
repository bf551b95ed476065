// A big folder switched from the list view to the Columns view: a pane in list mode shows a
// folder of 100,000, then 300,000 plain files; the Columns view is made and shown in the same
// window, and every turn of the GUI thread is timed from the switch until the first column
// holds every entry and its table is drawn. In the same run, `ls -l --sort=none` lists the
// same folder. Printed: min/median/max over 5 runs (after one warming run) of the longest turn,
// of the time to the first column, and of ls. Target: no turn over 50 ms at 300,000.
//
//   bench/bench_columns_switch [entries]   (entries and 3× entries; 100000 by default)

#include "BenchFolders.h"
#include "BenchListView.h"
#include "BenchServices.h"
#include "BenchTiming.h"

#include "views/widgets/ColumnsView.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace wf;

constexpr int kRuns = 5;

using Runs = std::vector<double>;

void print(const char *what, const Runs &runs)
{
    const bench::RunTimes spread = bench::spreadOf(runs);
    std::printf("  %-30s min %8.1f  median %8.1f  max %8.1f ms\n", what, spread.minMs, spread.medianMs, spread.maxMs);
}

void switchToColumns(bench::ListOnPane &list, int entries, Runs &longest, Runs &firstColumn, bool counted)
{
    bench::GuiStalls stalls;
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer turn;
    const double cpu = bench::threadCpuMs();
    turn.start();
    list.view->hide();
    list.pane.setViewMode(ViewMode::columns);
    auto columns = std::make_unique<ColumnsView>(&list.pane, &list.window);
    columns->resize(list.window.size());
    columns->show();
    stalls.note(bench::msSince(turn), bench::threadCpuMs() - cpu);
    bench::runEventsUntil([&] {
        return !columns->columns().isEmpty() && columns->columns().constFirst().shown.size() == entries
            && columns->columnCoordinator(0);
    }, stalls);
    const double first = bench::msSince(clock);
    // Back to the list for the next run.
    columns.reset();
    list.pane.setViewMode(ViewMode::list);
    list.view->show();
    bench::GuiStalls settling;
    bench::runEventsUntil([&] { return list.shownRows() == entries; }, settling);
    if (!counted)
        return;
    longest.push_back(stalls.longestMs);
    firstColumn.push_back(first);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::BenchServices services;
    const int entries = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    for (const int count : {entries, entries * 3}) {
        const QString big = bench::makeFolder(QStringLiteral("pane-load-single-%1").arg(count), count, false);
        bench::ListOnPane list(big);
        list.pane.load();
        bench::GuiStalls loading;
        bench::runEventsUntil([&] { return !list.pane.isLoading() && list.shownRows() == count; }, loading);
        Runs longest, firstColumn, ls;
        for (int run = 0; run <= kRuns; ++run) {
            switchToColumns(list, count, longest, firstColumn, run > 0);
            const double lsMs = bench::timeShell(QStringLiteral("ls -l --sort=none ") + bench::shellQuoted(big));
            if (run > 0)
                ls.push_back(lsMs);
        }
        std::printf("a folder of %d files switched to the Columns view\n", count);
        print("longest GUI turn", longest);
        print("to the first column", firstColumn);
        print("ls -l --sort=none", ls);
        bench::verdict("no GUI turn over 50 ms at 3x entries", count == entries || bench::spreadOf(longest).maxMs <= 50.0);
    }
    return 0;
}
