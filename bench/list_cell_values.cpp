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

#include <cstdio>
#include <vector>

namespace {

using wf::bench::median;
using wf::bench::msSince;

constexpr int kRuns = 7;

struct CellRun {
    double ms = 0;
    qsizetype characters = 0; // kept, so that the work cannot be dropped
};

CellRun timeCells(const QList<wf::FileItem> &items)
{
    static const QStringView columns[] = {u"modified", u"size", u"kind", u"permissions"};
    wf::PermissionModes modes; // a fresh listing: every mode is read once
    CellRun run;
    QElapsedTimer timer;
    timer.start();
    for (const wf::FileItem &item : items) {
        for (const QStringView column : columns)
            run.characters += wf::cellText(item, column, modes).size();
    }
    run.ms = msSince(timer);
    return run;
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
    qsizetype items = 0;
    for (int run = -1; run < kRuns; ++run) { // the first round warms the caches and is not counted
        QElapsedTimer timer;
        timer.start();
        pane.load();
        wf::bench::runEventsUntil([&] { return !pane.isLoading(); }, stalls);
        const double listing = msSince(timer);
        const QList<wf::FileItem> &listed = pane.items();
        items = listed.size();
        const CellRun cellRun = timeCells(listed);
        const double peer = wf::bench::timeShell(lsLong);
        if (run < 0)
            continue;
        listings.push_back(listing);
        cells.push_back(cellRun.ms);
        peers.push_back(peer);
    }

    const double listing = median(listings), cell = median(cells), ls = median(peers);
    std::printf("items listed:                          %8lld\n", static_cast<long long>(items));
    std::printf("pane listing (median):                 %8.1f ms\n", listing);
    std::printf("cell texts, 4 columns (median):        %8.1f ms\n", cell);
    std::printf("ls -l (median):                        %8.1f ms\n", ls);
    std::printf("cell texts / ls -l:                    %8.2f (target at most 1)%s\n", cell / ls, cell / ls <= 1 ? "" : "  ✗");
    std::printf("listing and cell texts / ls -l:        %8.2f\n", (listing + cell) / ls);
    return 0;
}
