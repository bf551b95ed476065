// A big folder sorted by another column in the list view: a pane in list mode shows 100,000,
// then 300,000 plain files, and its sort key goes to size, date modified, kind and back to
// name, each as a header click would set it. Every turn of the GUI thread is timed from the
// change until the list's displayed listing is in the new order. In the same run, `ls -l
// --sort=size` sorts the same folder. Printed: min/median/max over 5 rounds (after one warming
// round) of the longest turn and of the time to the new order, per column, and of ls.
// Target: no turn over 50 ms, at 100,000 files and at 300,000.
//
//   bench/bench_list_sort [entries]   (entries and 3× entries; 100000 by default)

#include "BenchFolders.h"
#include "BenchListView.h"
#include "BenchServices.h"
#include "BenchTiming.h"

#include "platform/ThreadPools.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

using namespace wf;

constexpr int kRuns = 5;

using Spread = std::vector<double>;

void print(const char *what, const Spread &values)
{
    const bench::RunTimes spread = bench::spreadOf(values);
    std::printf("  %-34s min %8.1f  median %8.1f  max %8.1f ms\n", what, spread.minMs, spread.medianMs, spread.maxMs);
}

/// Sorts by `key` as a header click does and times the GUI thread until the new order shows.
void sortBy(bench::ListOnPane &list, SortKey key, Spread &longest, Spread &toOrder, bool counted)
{
    bench::GuiStalls stalls;
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer turn;
    const double cpu = bench::threadCpuMs();
    const int revision = list.pane.displayedRevision();
    turn.start();
    list.pane.setSortKey(key);
    stalls.note(bench::msSince(turn), bench::threadCpuMs() - cpu);
    bench::runEventsUntil([&] {
        list.pane.filteredItems();
        return list.pane.displayedRevision() != revision && list.pane.filteredCacheKey()
            && list.pane.filteredCacheKey()->sortKey == key;
    }, stalls);
    if (!counted)
        return;
    longest.push_back(stalls.longestMs);
    toOrder.push_back(bench::msSince(clock));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::BenchServices services;
    const int entries = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const std::pair<SortKey, const char *> columns[] = {
        {SortKey::size, "size"}, {SortKey::modified, "date modified"}, {SortKey::kind, "kind"}, {SortKey::name, "name"}};
    for (const auto &[count, target] : {std::pair{entries, 50.0}, std::pair{entries * 3, 50.0}}) {
        const QString big = bench::makeFolder(QStringLiteral("pane-load-single-%1").arg(count), count, false);
        bench::ListOnPane list(big);
        list.pane.load();
        bench::GuiStalls loading;
        bench::runEventsUntil([&] { return !list.pane.isLoading() && list.shownRows() == count; }, loading);
        platform::ThreadPools::utility()->waitForDone();
        std::map<SortKey, Spread> longest, toOrder;
        Spread ls;
        double worst = 0;
        for (int run = 0; run <= kRuns; ++run) {
            for (const auto &[key, name] : columns)
                sortBy(list, key, longest[key], toOrder[key], run > 0);
            const double lsMs = bench::timeShell(QStringLiteral("ls -l --sort=size ") + bench::shellQuoted(big) + QStringLiteral(" > /dev/null"));
            if (run > 0)
                ls.push_back(lsMs);
        }
        std::printf("a folder of %d files sorted by another column in the list view\n", count);
        for (const auto &[key, name] : columns) {
            char what[96];
            std::snprintf(what, sizeof what, "by %s: longest GUI turn", name);
            print(what, longest[key]);
            std::snprintf(what, sizeof what, "by %s: to the new order", name);
            print(what, toOrder[key]);
            worst = std::max(worst, bench::spreadOf(longest[key]).maxMs);
        }
        print("ls -l --sort=size", ls);
        char what[64];
        std::snprintf(what, sizeof what, "no GUI turn over %.0f ms", target);
        bench::verdict(what, worst <= target);
    }
    return 0;
}
