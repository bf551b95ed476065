// A big folder switched from the list view to the Columns view: a pane in list mode shows a
// folder of 100,000, then 300,000 plain files; the Columns view is made and shown in the same
// window, and every turn of the GUI thread is timed from the switch until the first column's
// table holds every entry; then the pane reloads the folder while the Columns view shows it,
// timed until the column's table holds the reloaded rows. In the same run, `ls -l --sort=none`
// lists the same folder. Printed: min/median/max over 5 runs (after one warming run) of the
// longest turn of the switch and of the reload, of the time to the first column, and of ls.
// Target: no turn over 50 ms at 300,000.
//
//   bench/bench_columns_switch [entries]   (entries and 3× entries; 100000 by default)

#include "BenchFolders.h"
#include "BenchListView.h"
#include "BenchServices.h"
#include "BenchTiming.h"

#include "views/widgets/ColumnsView.h"
#include "views/widgets/FileTableViewCoordinator.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtWidgets/QApplication>

#include <algorithm>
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

struct Measured {
    Runs longest, firstColumn, reloadLongest;
};

void switchToColumns(bench::ListOnPane &list, const QString &folder, int entries, Measured &measured, bool counted)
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
        // Until the column's table holds every row: its model and URL index are made then.
        ColumnListView::Coordinator *table = columns->columnCoordinator(0);
        return !columns->columns().isEmpty() && columns->columns().constFirst().shown.size() == entries && table
            && table->rowCount({}) == entries;
    }, stalls);
    const double first = bench::msSince(clock);

    // Reloads of the folder on show, one with a file more, one without it again: the column's
    // table takes each new listing.
    bench::GuiStalls reloading;
    const QString added = folder + QStringLiteral("/added.txt");
    for (const int rows : {entries + 1, entries}) {
        if (rows > entries)
            QFile(added).open(QIODevice::WriteOnly);
        else
            QFile::remove(added);
        turn.restart();
        list.pane.load();
        reloading.note(bench::msSince(turn), 0);
        bench::runEventsUntil([&] {
            ColumnListView::Coordinator *table = columns->columnCoordinator(0);
            return !list.pane.isLoading() && table && table->rowCount({}) == rows;
        }, reloading);
    }
    // Back to the list for the next run.
    columns.reset();
    list.pane.setViewMode(ViewMode::list);
    list.view->show();
    bench::GuiStalls settling;
    // Until the list's rows come from the pane's latest listing: the list takes the reloads it
    // missed when it is shown again, which is no turn of the Columns view's.
    bench::runEventsUntil([&] {
        return list.shownRows() == entries
            && list.view->coordinator()->items().items().constData() == list.pane.items().constData();
    }, settling);
    if (!counted)
        return;
    measured.longest.push_back(stalls.longestMs);
    measured.firstColumn.push_back(first);
    measured.reloadLongest.push_back(reloading.longestMs);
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
        Measured measured;
        Runs ls;
        for (int run = 0; run <= kRuns; ++run) {
            switchToColumns(list, big, count, measured, run > 0);
            const double lsMs = bench::timeShell(QStringLiteral("ls -l --sort=none ") + bench::shellQuoted(big));
            if (run > 0)
                ls.push_back(lsMs);
        }
        std::printf("a folder of %d files switched to the Columns view\n", count);
        print("longest GUI turn", measured.longest);
        print("to the first column", measured.firstColumn);
        print("longest turn of a reload", measured.reloadLongest);
        print("ls -l --sort=none", ls);
        const double worst = std::max(bench::spreadOf(measured.longest).maxMs, bench::spreadOf(measured.reloadLongest).maxMs);
        bench::verdict("no GUI turn over 50 ms at 3x entries", count == entries || worst <= 50.0);
    }
    return 0;
}
