// Builds the list's rows for a 100,000-item listing and resets its model, then restores a
// selection of 50,000 alternate rows, then runs a restore that has nothing to do; in the same
// run it resets a minimal QAbstractTableModel over the same items under the same kind of
// table. Both resets are timed up to the table's layout of the new rows, which Qt otherwise
// defers to the next paint. Prints the three times and the ratio of the two resets. Targets: rebuild plus reset
// under 100 ms and at most 3 x the minimal model; the no-op restore under 5 ms.
//
//   bench/bench_list_rows [items]

#include "BenchTiming.h"

#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "views/widgets/ContextMenuTableView.h"
#include "views/widgets/FileTableViewCoordinator.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableView>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 5;

/// The least a table model over the items can be.
class MinimalModel : public QAbstractTableModel
{
public:
    void reset(const QList<wf::FileItem> &items)
    {
        beginResetModel();
        m_items = items;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(m_items[index.row()].name) : QVariant();
    }

private:
    QList<wf::FileItem> m_items;
};

void prepare(QTableView &table)
{
    table.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::ExtendedSelection);
    table.verticalHeader()->hide();
    table.resize(800, 600);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);

    QTemporaryDir folder;
    QList<wf::FileItem> items;
    items.reserve(count);
    const QStringList types{"text/plain", "image/png", "application/pdf", "audio/mpeg"};
    for (int at = 0; at < count; ++at) {
        wf::FileItem item;
        item.name = QStringLiteral("file-%1.txt").arg(at, 6, 10, QLatin1Char('0'));
        item.url = wf::platform::fileUrl(folder.path() + QLatin1Char('/') + item.name);
        item.size = at;
        item.utType = types[at % types.size()];
        items.append(item);
    }

    wf::BrowserState pane(wf::platform::fileUrl(folder.path()));
    pane.setViewMode(wf::ViewMode::list);
    pane.setItems(items);
    pane.setListedURL(pane.currentURL());
    // The pane's own memos (order, outline rows) are its cost, not the list's.
    (void)pane.filteredItems();
    (void)pane.outlineRows();

    wf::FileTableView view;
    view.state = &pane;
    wf::FileTableView::Coordinator coordinator(view);
    wf::ContextMenuTableView table;
    prepare(table);
    table.setModel(&coordinator);
    view.applyColumns(&table);
    coordinator.setTableView(&table);
    table.show();
    QCoreApplication::processEvents();

    MinimalModel minimal;
    QTableView plain;
    prepare(plain);
    plain.setModel(&minimal);
    plain.show();
    QCoreApplication::processEvents();

    std::vector<double> rebuilds, minimals, restores, noops;
    QSet<QUrl> alternate;
    for (int at = 0; at < count; at += 2)
        alternate.insert(items[at].url);
    for (int run = 0; run < kRuns; ++run) {
        pane.setSelection({});
        coordinator.restoreTableSelection();

        QElapsedTimer timer;
        timer.start();
        coordinator.reloadRows();
        table.doItemsLayout();
        rebuilds.push_back(wf::bench::msSince(timer));

        timer.restart();
        minimal.reset(items);
        plain.doItemsLayout();
        minimals.push_back(wf::bench::msSince(timer));

        pane.setSelection(alternate);
        timer.restart();
        coordinator.restoreTableSelection();
        restores.push_back(wf::bench::msSince(timer));

        timer.restart();
        coordinator.restoreTableSelection();
        noops.push_back(wf::bench::msSince(timer));
    }
    if (table.selectionModel()->selectedRows().size() != alternate.size()) {
        std::fprintf(stderr, "selection restore selected %lld rows, expected %lld\n",
                     qint64(table.selectionModel()->selectedRows().size()), qint64(alternate.size()));
        return 1;
    }

    const double rebuild = wf::bench::median(rebuilds);
    const double plainReset = wf::bench::median(minimals);
    std::printf("rows: %d\n", count);
    std::printf("rebuild + reset:        %8.2f ms (target < 100 ms)\n", rebuild);
    std::printf("minimal model reset:    %8.2f ms\n", plainReset);
    std::printf("ratio:                  %8.2f x (target <= 3 x)\n", rebuild / std::max(plainReset, 0.001));
    std::printf("restore 50%% selection:  %8.2f ms\n", wf::bench::median(restores));
    std::printf("no-op restore:          %8.2f ms (target < 5 ms)\n", wf::bench::median(noops));
    wf::platform::DefaultsStore::setShared(nullptr);
    return 0;
}
