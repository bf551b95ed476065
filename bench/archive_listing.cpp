// Makes, once under the build tree, a zip of 100,000 small entries spread over folders and a zip
// of 100,000 entries all at its root (with libarchive's writer), then in the same run times:
// - ArchiveReader::read of each against `bsdtar -tf` and `unzip -l` (target: at most 1.2×
//   bsdtar);
// - a pane going to the flat zip's root until its listing is applied (target: at most 2×
//   bsdtar), and the GUI thread's longest turn meanwhile (target: under 50 ms);
// - a second folder of the cached archive until it is applied (target: under 50 ms);
// and prints the memory one index takes (peak RSS growth; target: at most 1 KiB per entry).
//
//   bench/bench_archive_listing [entries]

#include "ArchiveBenchFiles.h"
#include "BenchTiming.h"

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveReader.h"
#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QApplication>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kRuns = 3;

double maxRssKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss);
}

double timeRead(const QString &path)
{
    std::vector<double> ms;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const wf::ArchiveReader::Result read = wf::ArchiveReader::read(QUrl::fromLocalFile(path), std::nullopt);
        ms.push_back(wf::bench::msSince(timer));
        if (!read)
            std::printf("  read failed: %s\n", qPrintable(read.error().message));
    }
    return wf::bench::median(ms);
}

double timeCommand(const QString &program, const QString &path)
{
    std::vector<double> ms;
    for (int run = 0; run < kRuns; ++run)
        ms.push_back(wf::bench::timeShell(program + QLatin1Char(' ') + wf::bench::shellQuoted(path) + QStringLiteral(" >/dev/null")));
    return wf::bench::median(ms);
}

/// Sends the pane to `url` and runs events until its listing is applied; the wall time in ms.
double navigate(wf::BrowserState &pane, const QUrl &url, wf::bench::GuiStalls &stalls)
{
    QElapsedTimer timer;
    timer.start();
    pane.navigate(url);
    wf::bench::runEventsUntil([&] { return !pane.isLoading() && pane.listedURL() == url; }, stalls);
    return wf::bench::msSince(timer);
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
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/archive-listing-fixtures");
    QDir().mkpath(folder);
    const QString deep = folder + QStringLiteral("/deep-%1.zip").arg(entries);
    const QString flat = folder + QStringLiteral("/flat-%1.zip").arg(entries);
    std::printf("making the archives (once) …\n");
    if (!wf::bench::writeZip(deep, entries, [](int i) { return QStringLiteral("d%1/e%2/file-%3.txt").arg(i % 100, 2, 10, QLatin1Char('0')).arg(i % 7).arg(i).toUtf8(); })
        || !wf::bench::writeZip(flat, entries, [](int i) { return QStringLiteral("file-%1.txt").arg(i, 6, 10, QLatin1Char('0')).toUtf8(); })) {
        std::printf("could not write the archives\n");
        return 1;
    }

    // Memory of one index, kept alive while measured: first, before any other read has raised
    // the peak.
    const double rssBefore = maxRssKiB();
    const wf::ArchiveReader::Result kept = wf::ArchiveReader::read(QUrl::fromLocalFile(flat), std::nullopt);
    const double perEntry = (maxRssKiB() - rssBefore) / double(kept ? kept->entries.size() : 1);
    std::printf("index memory: %.2f KiB per entry (peak RSS growth)\n", perEntry);
    wf::bench::verdict("at most 1 KiB per entry", perEntry <= 1.0);
    // The peak while listing, against bsdtar's whole peak for the same listing.
    const qint64 peerPeak = wf::bench::peakOfPeerKiB(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), flat});
    const double ourPeak = maxRssKiB() - rssBefore;
    std::printf("peak memory listing %s: reader %.1f MiB above its start, bsdtar -tf %.1f MiB in all; ratio %.2f\n",
                qPrintable(QFileInfo(flat).fileName()), ourPeak / 1024, double(peerPeak) / 1024, ourPeak / double(std::max<qint64>(peerPeak, 1)));
    wf::bench::verdict("peak memory at most 1.5x bsdtar's", ourPeak <= 1.5 * double(peerPeak));
    std::printf("\nreading (median of %d)        reader     bsdtar -tf   unzip -l    ratio\n", kRuns);
    double flatBsdtar = 0;
    for (const QString &path : {deep, flat}) {
        const double reader = timeRead(path);
        const double bsdtar = timeCommand(QStringLiteral("bsdtar -tf"), path);
        const double unzip = timeCommand(QStringLiteral("unzip -l"), path);
        std::printf("  %-28s %8.0f ms %9.0f ms %8.0f ms %7.2f\n", qPrintable(QFileInfo(path).fileName()), reader, bsdtar, unzip,
                    reader / bsdtar);
        wf::bench::verdict("read at most 1.2x bsdtar -tf", reader <= 1.2 * bsdtar);
        if (path == flat)
            flatBsdtar = bsdtar;
    }


    wf::ArchiveBrowser::shared().clearForTesting();
    wf::BrowserState pane(QUrl::fromLocalFile(folder));
    wf::bench::GuiStalls idle;
    pane.load();
    wf::bench::runEventsUntil([&] { return !pane.isLoading(); }, idle);

    wf::bench::GuiStalls stalls;
    const double toRoot = navigate(pane, wf::ArchiveBrowser::entryURL(QUrl::fromLocalFile(flat), QString()), stalls);
    std::printf("\npane to the flat zip's root:   %8.0f ms (%lld items; bsdtar -tf %.0f ms, ratio %.2f)\n", toRoot,
                qlonglong(pane.items().size()), flatBsdtar, toRoot / flatBsdtar);
    wf::bench::verdict("at most 2x bsdtar -tf", toRoot <= 2 * flatBsdtar);
    std::printf("GUI thread's longest turn:     %8.1f ms (CPU %.1f ms; %d turns over 50 ms)\n", stalls.longestMs, stalls.longestCpuMs,
                stalls.over50);
    wf::bench::verdict("longest turn under 50 ms", stalls.longestMs < 50);

    const QUrl deepRoot = wf::ArchiveBrowser::entryURL(QUrl::fromLocalFile(deep), QString());
    wf::bench::GuiStalls first;
    navigate(pane, deepRoot, first);
    wf::bench::GuiStalls second;
    const double cached = navigate(pane, wf::ArchiveBrowser::entryURL(QUrl::fromLocalFile(deep), QStringLiteral("d01")), second);
    std::printf("second folder of a cached zip: %8.1f ms (%lld items)\n", cached, qlonglong(pane.items().size()));
    wf::bench::verdict("under 50 ms", cached < 50);
    return 0;
}
