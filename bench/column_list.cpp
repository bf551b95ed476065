// One Miller column of 100,000 rows, offscreen: times an update with unchanged inputs, a
// selection-only update of one row, a refresh after one middle item changed, and painting 50
// pages while scrolling; in the same run it paints the same 50 pages of a stock QListView over
// a QStringListModel of the same names. Targets: the unchanged update under 0.1 ms, the
// selection-only update under 1 ms, scrolling at most 3 x the stock view.
//
//   bench/bench_column_list [rows]

#include "BenchTiming.h"

#include "model/icons/FileIcons.h"
#include "views/ColumnNameCell.h"
#include "views/widgets/ColumnContextTableView.h"
#include "views/widgets/ColumnListView.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QStringListModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>
#include <QtWidgets/QScrollBar>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kPages = 50;
constexpr int kRuns = 5;
constexpr int kWidth = 320;
constexpr int kHeight = 660;

/// Paints kPages pages of `view` from the top, each in full; the total in ms.
double paintPages(QAbstractScrollArea &view)
{
    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    for (int page = 0; page < kPages; ++page) {
        bar->setValue(page * view.viewport()->height());
        view.viewport()->repaint();
    }
    return wf::bench::msSince(timer);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;

    // Icons as a warm cache hands them out: at once, one per type.
    const wf::IconImage fileIcon = wf::FileIcons::icon(QStringLiteral("text/plain"), false);
    const wf::IconImage folderIcon = wf::FileIcons::icon(std::nullopt, true);
    QList<wf::FileItem> items;
    items.reserve(rows);
    QStringList names;
    names.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        wf::FileItem item;
        item.isDirectory = row % 10 == 0;
        item.name = item.isDirectory ? QStringLiteral("Folder %1").arg(row, 6, 10, QLatin1Char('0'))
                                     : QStringLiteral("document-%1.txt").arg(row, 6, 10, QLatin1Char('0'));
        item.url = QUrl::fromLocalFile(QStringLiteral("/bench/") + item.name);
        item.utType = item.isDirectory ? QStringLiteral("inode/directory") : QStringLiteral("text/plain");
        items << item;
        names << item.name;
    }
    wf::ColumnNameCell::setIconLoaderForTesting(
        [&](const QUrl &url, std::function<void(const wf::IconImage &)> done) {
            done(url.path().endsWith(QStringLiteral(".txt")) ? fileIcon : folderIcon);
        });

    wf::ColumnListView view;
    view.items = items;
    view.isActiveColumn = true;
    wf::ColumnListView::Coordinator coordinator(view);
    wf::ColumnContextTableView *table = coordinator.makeTable();
    table->resize(kWidth, kHeight);
    table->show();
    coordinator.update(view);
    QCoreApplication::processEvents();

    // An update whose inputs did not change.
    constexpr int kUpdates = 2000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kUpdates; ++i)
        coordinator.update(view);
    const double unchanged = wf::bench::msSince(timer) / kUpdates;

    // A selection-only update of one row, moving down the visible rows.
    std::vector<double> selectionTimes;
    for (int i = 0; i < 200; ++i) {
        view.selectedURLs = {items[i % 25].url};
        timer.restart();
        coordinator.update(view);
        selectionTimes.push_back(wf::bench::msSince(timer));
        QCoreApplication::processEvents();
    }

    // A refresh after one middle item changed (a new listing of the same count).
    std::vector<double> refreshTimes;
    for (int i = 0; i < kRuns; ++i) {
        QList<wf::FileItem> changed = items;
        changed[rows / 2].isLocked = i % 2 == 0;
        view.items = changed;
        timer.restart();
        coordinator.update(view);
        refreshTimes.push_back(wf::bench::msSince(timer));
        QCoreApplication::processEvents();
    }

    QListView stock;
    QStringListModel model(names);
    stock.setModel(&model);
    stock.setUniformItemSizes(true);
    stock.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    stock.resize(kWidth, kHeight);
    stock.show();
    QCoreApplication::processEvents();

    std::vector<double> ours, theirs;
    for (int run = 0; run < kRuns; ++run) {
        ours.push_back(paintPages(*table));
        theirs.push_back(paintPages(stock));
    }
    const double a = wf::bench::median(ours);
    const double b = wf::bench::median(theirs);
    std::printf("%d rows, %dx%d, median of %d runs\n", rows, kWidth, kHeight, kRuns);
    std::printf("  unchanged update:          %8.4f ms (target under 0.1)\n", unchanged);
    std::printf("  selection-only update:     %8.4f ms (target under 1)\n", wf::bench::median(selectionTimes));
    std::printf("  refresh, middle changed:   %8.2f ms\n", wf::bench::median(refreshTimes));
    std::printf("  %d pages, column:          %8.1f ms\n", kPages, a);
    std::printf("  %d pages, stock QListView: %8.1f ms\n", kPages, b);
    std::printf("  scrolling ratio: %.2f (target at most 3)\n", a / b);
    wf::ColumnNameCell::setIconLoaderForTesting({});
    delete table;
    return 0;
}
