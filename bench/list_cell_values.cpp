// Lists a folder of 100,000 entries through a pane and computes the list's cell texts for
// every item in the columns Modified, Size, Kind and Permissions (the last read from disk, as
// a local listing carries no mode), with `ls -l` on the same folder in the same run as the
// peer: it reads the same entries and writes the same four facts.
//
//   - the cell texts of a fresh listing (one status read per item for Permissions) against
//     `ls -l` (target: at most 1×);
//   - listing and cell texts together against `ls -l`, for information.
//
//   bench/bench_list_cell_values [entries]   (the folder is made once, under the build tree)

#include "BenchFolders.h"
#include "BenchTiming.h"

#include "browser/BrowserState.h"
#include "model/FileItem.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "views/ListCellValues.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <array>
#include <cstdio>
#include <vector>

namespace {

using wf::bench::median;
using wf::bench::msSince;

constexpr int kRuns = 7;

constexpr QStringView kColumns[] = {u"modified", u"size", u"kind", u"permissions"};
constexpr std::size_t kColumnCount = std::size(kColumns);

struct CellRun {
    double ms = 0;
    std::array<double, kColumnCount> columnMs{};
    qsizetype characters = 0; // kept, so that the work cannot be dropped
};

// Row by row, as a table draws: every column of an item, then the next item.
CellRun timeCells(const QList<wf::FileItem> &items)
{
    wf::PermissionModes modes; // a fresh listing: every mode is read once
    CellRun run;
    QElapsedTimer timer;
    timer.start();
    for (const wf::FileItem &item : items) {
        for (const QStringView column : kColumns)
            run.characters += wf::cellText(item, column, modes).size();
    }
    run.ms = msSince(timer);
    return run;
}

// Column by column, with a fresh listing each, to show where the time goes.
void timeColumns(const QList<wf::FileItem> &items, CellRun &run)
{
    for (std::size_t c = 0; c < kColumnCount; ++c) {
        wf::PermissionModes modes;
        QElapsedTimer timer;
        timer.start();
        for (const wf::FileItem &item : items)
            run.characters += wf::cellText(item, kColumns[c], modes).size();
        run.columnMs[c] = msSince(timer);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const QString dir = wf::bench::makeFolder(QStringLiteral("list-cells-%1").arg(entries), entries, true);

    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);

    const QString lsLong = QStringLiteral("ls -l ") + wf::bench::shellQuoted(dir);
    wf::BrowserState pane(wf::platform::fileUrl(dir));
    wf::bench::GuiStalls stalls;
    std::vector<double> listings, cells, peers;
    std::array<std::vector<double>, kColumnCount> columns;
    qsizetype items = 0;
    for (int run = -1; run < kRuns; ++run) { // the first round warms the caches and is not counted
        QElapsedTimer timer;
        timer.start();
        pane.load();
        wf::bench::runEventsUntil([&] { return !pane.isLoading(); }, stalls);
        const double listing = msSince(timer);
        const QList<wf::FileItem> &listed = pane.items();
        items = listed.size();
        CellRun cellRun = timeCells(listed);
        timeColumns(listed, cellRun);
        const double peer = wf::bench::timeShell(lsLong);
        if (run < 0)
            continue;
        listings.push_back(listing);
        cells.push_back(cellRun.ms);
        for (std::size_t c = 0; c < kColumnCount; ++c)
            columns[c].push_back(cellRun.columnMs[c]);
        peers.push_back(peer);
    }

    const double listing = median(listings), cell = median(cells), ls = median(peers);
    std::printf("items listed:                          %8lld\n", static_cast<long long>(items));
    std::printf("pane listing (median):                 %8.1f ms\n", listing);
    std::printf("cell texts, 4 columns (median):        %8.1f ms\n", cell);
    for (std::size_t c = 0; c < kColumnCount; ++c)
        std::printf("  of which %-12s (median):      %8.1f ms\n", qPrintable(kColumns[c].toString()), median(columns[c]));
    std::printf("ls -l (median):                        %8.1f ms\n", ls);
    std::printf("cell texts / ls -l:                    %8.2f (target at most 1)%s\n", cell / ls, cell / ls <= 1 ? "" : "  ✗");
    std::printf("listing and cell texts / ls -l:        %8.2f\n", (listing + cell) / ls);
    return 0;
}
