// Fills a temporary folder with 100,000 entries (5 % folders, mixed extensions), lists it once
// with the folder reader, then times making a root column of the columns view over that
// listing (folders first in the pane's name order, the newest date, the offered kind filters)
// against `ls -l` on the same folder with a warm cache, in the same run. Prints both medians
// and their ratio. Target: at most 0.5.
//
//   bench/bench_columns_root [entries]

#include "BenchTiming.h"

#include "browser/BrowserState.h"
#include "model/FileItemReader.h"
#include "platform/DefaultsStore.h"
#include "platform/ThreadPools.h"
#include "views/widgets/ColumnsView.h"

#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kRuns = 5;
constexpr double kTarget = 0.5;

void fill(const QString &dir, int entries)
{
    static const char *const extensions[] = {".txt", ".jpg", ".pdf", ".cpp", ".mp4", "", ".tar.gz", ".json", ".png", ".md"};
    for (int i = 0; i < entries; ++i) {
        const bool folder = i % 20 == 9;
        const QByteArray path = QStringLiteral("%1/entry-%2%3")
                                    .arg(dir)
                                    .arg((i * 7919) % entries, 6, 10, QLatin1Char('0'))
                                    .arg(QLatin1String(folder ? "" : extensions[i % 10]))
                                    .toUtf8();
        if (folder) {
            ::mkdir(path.constData(), 0755);
            continue;
        }
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 100'000;

    QTemporaryDir temp;
    if (!temp.isValid())
        return 1;
    std::printf("making %d entries …\n", entries);
    fill(temp.path(), entries);

    QFuture<wf::FileItemReader::Listing> listing = wf::FileItemReader::listFolder(QUrl::fromLocalFile(temp.path()), false, false);
    listing.waitForFinished();
    if (!listing.result()) {
        std::printf("listing failed\n");
        return 1;
    }
    const QList<wf::FileItem> items = *listing.result();

    wf::BrowserState pane(QUrl::fromLocalFile(temp.path()));
    wf::ColumnsView view(&pane);
    // The root column, made empty from an empty listing of the pane; each run fills it.
    pane.setListedURL(pane.currentURL());
    view.syncRootToListing();
    std::vector<double> columnMs;
    qsizetype shown = 0;
    for (int run = 0; run < kRuns; ++run) {
        // As a new root starts: an empty node, nothing left for the pool to free meanwhile.
        view.setItems({}, 0);
        wf::platform::ThreadPools::utility()->waitForDone();
        QElapsedTimer timer;
        timer.start();
        view.setItems(items, 0);
        columnMs.push_back(wf::bench::msSince(timer));
        shown = view.columns().constFirst().shown.size();
    }

    // Where the time goes: the order of the shown list, and the chips of the full listing.
    std::vector<double> orderMs, chipsMs;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QList<wf::FileItem> ordered = view.foldersFirst(items, wf::KindFilter::all);
        orderMs.push_back(wf::bench::msSince(timer));
        timer.restart();
        const QList<wf::KindFilter> chips = wf::BrowserState::availableKindFilters(items);
        chipsMs.push_back(wf::bench::msSince(timer));
    }

    const QString command = QStringLiteral("ls -l ") + wf::bench::shellQuoted(temp.path());
    wf::bench::timeShell(command); // warms the cache
    std::vector<double> lsMs;
    for (int run = 0; run < kRuns; ++run)
        lsMs.push_back(wf::bench::timeShell(command));

    const double column = wf::bench::median(columnMs);
    const double ls = wf::bench::median(lsMs);
    std::printf("entries listed:           %lld (shown %lld)\n", qlonglong(items.size()), qlonglong(shown));
    std::printf("root column setItems:     %8.1f ms (median of %d)\n", column, kRuns);
    std::printf("  of which foldersFirst:  %8.1f ms\n", wf::bench::median(orderMs));
    std::printf("  of which kind chips:    %8.1f ms\n", wf::bench::median(chipsMs));
    std::printf("ls -l (warm cache):       %8.1f ms (median of %d)\n", ls, kRuns);
    std::printf("ratio:                    %8.2f (target at most %.1f)%s\n", column / ls, kTarget, column / ls <= kTarget ? "" : "  ✗");
    return 0;
}
