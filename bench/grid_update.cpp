// The icon grid's update pass on a pane of 100,000 files, offscreen: a pass with nothing to do,
// a pass with only the selection changed, and passes removing 3 files and bringing them back
// (a batch) after the pane's own reload of the folder, which hands over what changed; beside
// them, the same 3 rows removed from a QStandardItemModel of 100,000 rows shown in a QListView
// in icon mode. Targets: under 0.1 ms; under 2 ms; at most 2 x the stock model's three
// removeRows. For comparison it also times a batch the grid has to find itself, from a
// listing given to the pane directly, and the turns of the event loop that follow a batch and
// the stock removals (the work either leaves for later: painting, the stock view's layout).
//
//   bench/bench_grid_update [files]

#include "BenchFolders.h"
#include "BenchGrid.h"
#include "BenchTiming.h"

#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "views/widgets/FileCollectionView.h"
#include "views/widgets/GridView.h"

#include <QtCore/QFile>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>

#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);
    const QString folder = wf::bench::makeFolder(QStringLiteral("grid-update-%1").arg(count), count, false);

    wf::bench::GridOnFolder shown(folder);
    wf::BrowserState &pane = shown.pane;
    QWidget &window = shown.window;
    wf::FileCollectionView *grid = shown.collection();
    grid->update();

    constexpr int kNoops = 1000;
    QElapsedTimer timer;
    timer.start();
    for (int at = 0; at < kNoops; ++at)
        grid->update();
    const double noop = wf::bench::msSince(timer) / kNoops;

    std::vector<double> selections;
    for (int run = 0; run < 20; ++run) {
        pane.setSelection({pane.items().at((run * 7) % 40).url});
        timer.restart();
        const wf::FileCollectionView::UpdatePath path = grid->update();
        selections.push_back(wf::bench::msSince(timer));
        if (path != wf::FileCollectionView::UpdatePath::selectionOnly) {
            std::fprintf(stderr, "a selection change took another path\n");
            return 1;
        }
    }

    // Three files gone and back again, each time as the pane's reload of the folder shows the
    // new listing. The pass is timed as soon as the listing is in place, before the queued
    // pass would run.
    // A few turns of the event loop, as after a change.
    const auto msOfTurnsAfter = [] {
        QElapsedTimer turns;
        turns.start();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        return wf::bench::msSince(turns);
    };
    std::vector<double> removals;
    std::vector<double> insertions;
    std::vector<double> *timing = nullptr;
    std::vector<double> gridAfter;
    QObject::connect(&pane, &wf::BrowserState::isLoadingChanged, &window, [&] {
        if (pane.isLoading() || !timing)
            return;
        QElapsedTimer pass;
        pass.start();
        const wf::FileCollectionView::UpdatePath path = grid->update();
        if (path == wf::FileCollectionView::UpdatePath::batch) {
            timing->push_back(wf::bench::msSince(pass));
            timing = nullptr;
            gridAfter.push_back(msOfTurnsAfter());
        }
    });
    const auto reloaded = [&](std::vector<double> &into) {
        const std::size_t before = into.size();
        timing = &into;
        pane.reload();
        QElapsedTimer waited;
        waited.start();
        while ((pane.isLoading() || into.size() == before) && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        timing = nullptr;
        return into.size() > before;
    };
    for (int run = 0; run < 5; ++run) {
        QStringList gone;
        for (int at = 0; at < 3; ++at)
            gone.append(wf::platform::localPathOrEmpty(pane.filteredItems().at(count / 4 + at * 1000 + run).url));
        for (const QString &path : gone)
            QFile::remove(path);
        if (!reloaded(removals)) {
            std::fprintf(stderr, "removing three files took another path\n");
            return 1;
        }
        for (const QString &path : gone)
            QFile(path).open(QIODevice::WriteOnly);
        if (!reloaded(insertions)) {
            std::fprintf(stderr, "bringing three files back took another path\n");
            return 1;
        }
    }

    // The same three removals in a listing handed to the pane as it stands: the grid compares.
    std::vector<double> compared;
    for (int run = 0; run < 3; ++run) {
        QList<wf::FileItem> items = pane.items();
        for (int at = 0; at < 3; ++at)
            items.removeAt(count / 4 + at * 1000 + run);
        pane.setItems(items);
        // The pane sorts and filters its new listing once, whoever asks first; that is not the
        // grid's work.
        (void)pane.filteredItems();
        timer.restart();
        const wf::FileCollectionView::UpdatePath path = grid->update();
        compared.push_back(wf::bench::msSince(timer));
        if (path != wf::FileCollectionView::UpdatePath::batch) {
            std::fprintf(stderr, "removing three files took another path\n");
            return 1;
        }
    }

    QStandardItemModel model;
    for (const wf::FileItem &item : pane.items())
        model.appendRow(new QStandardItem(item.name));
    QListView stock(&window);
    stock.setViewMode(QListView::IconMode);
    stock.setUniformItemSizes(true);
    stock.setModel(&model);
    stock.resize(1440, 900);
    stock.show();
    QCoreApplication::processEvents();
    std::vector<double> stocks;
    std::vector<double> stockAfter;
    for (int run = 0; run < 5; ++run) {
        timer.restart();
        for (int at = 0; at < 3; ++at)
            model.removeRows(count / 4 + at * 1000 + run, 1);
        stocks.push_back(wf::bench::msSince(timer));
        stockAfter.push_back(msOfTurnsAfter());
    }

    const double batch = wf::bench::median(removals);
    const double removeRows = wf::bench::median(stocks);
    std::printf("%lld files in the grid\n", qlonglong(pane.items().size()));
    std::printf("  a pass with nothing to do:        %9.4f ms (target < 0.1)\n", noop);
    std::printf("  a pass for the selection alone:   %9.4f ms (target < 2)\n", wf::bench::median(selections));
    std::printf("  a pass removing 3 files (batch):  %9.4f ms\n", batch);
    std::printf("  a pass bringing 3 back (batch):   %9.4f ms\n", wf::bench::median(insertions));
    std::printf("  QStandardItemModel, 3 removeRows: %9.4f ms\n", removeRows);
    std::printf("  ratio: %.2f (target at most 2)\n", batch / std::max(removeRows, 0.0001));
    std::printf("  the turns after: grid %.4f ms, stock %.4f ms\n", wf::bench::median(gridAfter),
                wf::bench::median(stockAfter));
    std::printf("  3 removed, found by comparing:    %9.4f ms (a listing given to the pane directly)\n",
                wf::bench::median(compared));
    wf::platform::DefaultsStore::setShared(nullptr);
    return 0;
}
