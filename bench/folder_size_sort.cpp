// A folder of 10,000 folders sorted by size in the list view, with "Calculate all sizes" on and
// every folder's size already measured: a pane in list mode shows the folder, its sort key goes
// to size and back to name, each as a header click would set it, and every turn of the GUI
// thread is timed from the change until the list shows the new order. The first click of the
// run is printed apart from the later ones, since it meets caches the later ones find warm. In
// the same run, `ls -l --sort=size` sorts the same folder, and `du -sxB1 */ | sort -n` measures
// and sorts its folders. Printed: min/median/max over 5 rounds. Target: no GUI turn over 50 ms,
// the first click's included.
//
//   bench/bench_folder_size_sort [folders]   (10000 by default)

#include "BenchListView.h"
#include "BenchServices.h"
#include "BenchTiming.h"

#include "diskspace/FolderSizeCache.h"
#include "platform/ThreadPools.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <vector>

namespace {

using namespace wf;

constexpr int kRuns = 5;
constexpr double kTargetMs = 50;

/// `folders` folders, each holding one file of a size of its own, made once in the build tree.
QString makeFolders(int folders)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/size-sort-folders-%1").arg(folders);
    const QString done = dir + QStringLiteral("/.made");
    if (QFile::exists(done))
        return dir;
    std::printf("making %d folders in %s …\n", folders, qPrintable(dir));
    QDir(dir).removeRecursively();
    for (int i = 0; i < folders; ++i) {
        const QString folder = dir + QStringLiteral("/folder %1").arg(i);
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/contents.bin"));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray((i * 7919) % 65536, 'x')) < 0)
            return {};
    }
    QFile(done).open(QIODevice::WriteOnly);
    return dir;
}

struct Click {
    double longestMs = 0;
    double toOrderMs = 0;
};

/// Sorts by `key` as a header click does and times the GUI thread until the new order shows.
Click sortBy(bench::ListOnPane &list, SortKey key)
{
    bench::GuiStalls stalls;
    QElapsedTimer clock;
    clock.start();
    const int revision = list.pane.displayedRevision();
    const double cpu = bench::threadCpuMs();
    QElapsedTimer turn;
    turn.start();
    list.pane.setSortKey(key);
    stalls.note(bench::msSince(turn), bench::threadCpuMs() - cpu);
    bench::runEventsUntil([&] {
        list.pane.filteredItems();
        return list.pane.displayedRevision() != revision && list.pane.filteredCacheKey() && list.pane.filteredCacheKey()->sortKey == key;
    }, stalls);
    return {stalls.longestMs, bench::msSince(clock)};
}

void print(const char *what, const std::vector<double> &values)
{
    const bench::RunTimes spread = bench::spreadOf(values);
    std::printf("  %-34s min %8.1f  median %8.1f  max %8.1f ms\n", what, spread.minMs, spread.medianMs, spread.maxMs);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::BenchServices services;
    const int folders = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    const QString dir = makeFolders(folders);
    if (dir.isEmpty()) {
        std::printf("could not make the folders\n");
        return 1;
    }
    FolderSizeCache::shared().setCalculatesFolderSizes(true);

    bench::ListOnPane list(dir);
    list.pane.load();
    bench::GuiStalls loading;
    bench::runEventsUntil([&] { return !list.pane.isLoading() && list.shownRows() == folders; }, loading);
    // Every folder measured before the first click, as after a while in a window.
    std::printf("measuring %d folders …\n", folders);
    bench::GuiStalls measuring;
    bench::runEventsUntil([&] {
        for (const FileItem &item : list.pane.filteredItems()) {
            if (!FolderSizeCache::shared().cachedSize(item.url, item.modifiedDate))
                return false;
        }
        return true;
    }, measuring);
    platform::ThreadPools::utility()->waitForDone();

    std::vector<double> longest, toOrder, backLongest, ls, du;
    Click first;
    for (int run = 0; run <= kRuns; ++run) {
        const Click bySize = sortBy(list, SortKey::size);
        const Click byName = sortBy(list, SortKey::name);
        const double lsMs = bench::timeShell(QStringLiteral("ls -l --sort=size ") + bench::shellQuoted(dir) + QStringLiteral(" > /dev/null"));
        const double duMs = bench::timeShell(QStringLiteral("cd ") + bench::shellQuoted(dir) + QStringLiteral(" && du -sxB1 */ | sort -n > /dev/null"));
        if (run == 0) {
            first = bySize;
            continue;
        }
        longest.push_back(bySize.longestMs);
        toOrder.push_back(bySize.toOrderMs);
        backLongest.push_back(byName.longestMs);
        ls.push_back(lsMs);
        du.push_back(duMs);
    }
    std::printf("a folder of %d measured folders sorted by size in the list view\n", folders);
    std::printf("  %-34s %8.1f ms, to the new order %.1f ms\n", "first click: longest GUI turn", first.longestMs, first.toOrderMs);
    print("later clicks: longest GUI turn", longest);
    print("later clicks: to the new order", toOrder);
    print("back to name: longest GUI turn", backLongest);
    print("ls -l --sort=size", ls);
    print("du -sxB1 */ | sort -n", du);
    const double worst = std::max(first.longestMs, bench::spreadOf(longest).maxMs);
    bench::verdict("no GUI turn over 50 ms", worst <= kTargetMs);
    return worst <= kTargetMs ? 0 : 2;
}
