// Copies /usr/share/doc to a temporary folder, deep-unfolds the copy in a pane's list view until
// its listings have settled, and times `ls -lA` of the same folders the unfold listed (each
// entry stat'ed, as the pane's lister does) in the same run. Prints the medians and their ratio
// (target: the pane at most 3× `ls -lA`), and the
// time of one rebuild of the rows after an outline change with the deep unfold's folders
// unfolded (target: under 20 ms), with the children's order kept and after a change of order.
//
//   bench/bench_outline_unfold [source folder]      (default /usr/share/doc)

#include "BenchTiming.h"

#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using wf::bench::median;
using wf::bench::msSince;
using wf::bench::timeShell;

constexpr int kRuns = 5;

void waitWhile(const std::function<bool()> &busy)
{
    while (busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

std::optional<wf::FileItem> itemAt(const wf::BrowserState &pane, const QUrl &url)
{
    for (const wf::FileItem &item : pane.items())
        if (item.url == url)
            return item;
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString source = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/usr/share/doc");
    QTemporaryDir scratch(QCoreApplication::applicationDirPath() + QStringLiteral("/outline-XXXXXX"));
    const QString copy = scratch.path() + QStringLiteral("/doc");
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), source, copy}) != 0) {
        std::fprintf(stderr, "could not copy %s\n", qPrintable(source));
        return 1;
    }

    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);

    wf::BrowserState pane(wf::platform::fileUrl(scratch.path()));
    pane.setViewMode(wf::ViewMode::list);
    pane.load();
    waitWhile([&] { return pane.isLoading(); });
    const QUrl docURL = wf::platform::fileUrl(copy);
    const std::optional<wf::FileItem> doc = itemAt(pane, docURL);
    if (!doc) {
        std::fprintf(stderr, "the copy is not listed\n");
        return 1;
    }

    const auto deepUnfold = [&] {
        pane.fold(docURL, true);
        QElapsedTimer timer;
        timer.start();
        pane.unfold(*doc, true);
        waitWhile([&] { return !pane.outlineLoads().isEmpty() || !pane.outlineDeep().isEmpty(); });
        return msSince(timer);
    };
    deepUnfold();
    // The peer lists the folders the pane listed: the unfolded ones, given to ls in one run.
    QString lsAll = QStringLiteral("ls -lA --");
    for (const QUrl &folder : pane.expandedFolders())
        lsAll += QLatin1Char(' ') + wf::bench::shellQuoted(folder.toLocalFile());
    timeShell(lsAll);

    std::vector<double> unfolds, peers;
    for (int i = 0; i < kRuns; ++i) {
        unfolds.push_back(deepUnfold());
        peers.push_back(timeShell(lsAll));
    }

    std::vector<double> warm, reordered;
    qsizetype rows = 0;
    for (int i = 0; i < kRuns * 4; ++i) {
        pane.bumpOutlineRevision();
        QElapsedTimer timer;
        timer.start();
        rows = pane.outlineRows().size();
        warm.push_back(msSince(timer));

        pane.setSortAscending(!pane.sortAscending());
        timer.restart();
        pane.outlineRows();
        reordered.push_back(msSince(timer));
    }

    const double ours = median(unfolds), peer = median(peers), rebuild = median(warm), resort = median(reordered);
    std::printf("folders unfolded:                   %lld\n", qlonglong(pane.expandedFolders().size()));
    std::printf("rows:                               %lld\n", qlonglong(rows));
    std::printf("deep unfold   (median of %d):   %8.1f ms\n", kRuns, ours);
    std::printf("ls -lA of those folders (median): %8.1f ms\n", peer);
    std::printf("deep unfold / ls -lA:             %8.2f (target at most 3)%s\n", ours / peer, ours / peer <= 3 ? "" : "  ✗");
    std::printf("rows after an outline change:     %8.2f ms (target under 20)%s\n", rebuild, rebuild < 20 ? "" : "  ✗");
    std::printf("rows after a change of order:     %8.2f ms\n", resort);

    wf::platform::DefaultsStore::setShared(nullptr);
    return 0;
}
