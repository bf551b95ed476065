// Opens one 4 KiB entry at the end of big archives through ArchiveBrowser::localCopies(), the
// way a double-click or Quick Look does once the pane has listed the archive: the 1 GiB tar
// of bench_archive_extract (run that once first: it makes the tar) and a zip of 100,000
// entries like bench_archive_listing's, with the entry last. In the same run it times
// `bsdtar -xf archive path` for the same entry.
// - first open (the index cached, no copy yet): target at most 1.5x bsdtar;
// - second open of the same entry (the copy reused): target under 20 ms;
// and prints the first open with no index cached as well (a listing plus an extraction).
//
//   bench/bench_archive_open [tar MiB]

#include "ArchiveBenchFiles.h"
#include "BenchTiming.h"

#include "archives/ArchiveBrowser.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 3;
const QString kNeedle = QStringLiteral("zz-needle.txt");

/// One localCopies() of the needle, events run until it answers; the wall time in ms.
double open(const QUrl &entry, bool &ok)
{
    wf::bench::GuiStalls stalls;
    QElapsedTimer timer;
    timer.start();
    QFuture<wf::ArchiveBrowser::Extracted> copying = wf::ArchiveBrowser::shared().localCopies({entry});
    wf::bench::runEventsUntil([&] { return copying.isFinished(); }, stalls);
    const double ms = wf::bench::msSince(timer);
    ok = copying.resultCount() > 0 && copying.result().has_value() && copying.result()->size() == 1
         && QFileInfo(wf::platform::localPathOrEmpty(copying.result()->first())).size() == 4096;
    if (!ok)
        std::printf("  open failed: %s\n", copying.resultCount() > 0 && !copying.result()
                                               ? qPrintable(copying.result().error().localizedDescription())
                                               : "no copy");
    return ms;
}

double timeBsdtar(const QString &archive, const QString &into)
{
    std::vector<double> ms;
    for (int run = 0; run < kRuns; ++run) {
        QDir(into).removeRecursively();
        QDir().mkpath(into);
        ::sync();
        ms.push_back(wf::bench::timeShell(QStringLiteral("bsdtar -xf %1 -C %2 %3")
                                              .arg(wf::bench::shellQuoted(archive), wf::bench::shellQuoted(into), kNeedle)));
    }
    QDir(into).removeRecursively();
    return wf::bench::median(ms);
}

} // namespace

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const qint64 totalMiB = argc > 1 ? std::atoll(argv[1]) : 1024;
    const QString bench = QCoreApplication::applicationDirPath();
    const QString tar = bench + QStringLiteral("/archive-extract-fixtures-%1/big.tar").arg(totalMiB);
    if (!QFileInfo::exists(tar)) {
        std::printf("%s is missing: run bench_archive_extract %lld once first\n", qPrintable(tar), totalMiB);
        return 1;
    }
    const QString listing = bench + QStringLiteral("/archive-listing-fixtures");
    QDir().mkpath(listing);
    const QString zip = listing + QStringLiteral("/deep-100000-needle.zip");
    std::printf("making the zip (once) …\n");
    if (!wf::bench::writeZip(
            zip, 100'000,
            [](int i) { return QStringLiteral("d%1/e%2/file-%3.txt").arg(i % 100, 2, 10, QLatin1Char('0')).arg(i % 7).arg(i).toUtf8(); },
            kNeedle.toUtf8(), QByteArray(4096, 'n'))) {
        std::printf("could not write the zip\n");
        return 1;
    }
    const QString theirs = bench + QStringLiteral("/archive-open-bsdtar");

    std::printf("\none 4 KiB entry, last (median of %d)   no index   first open   bsdtar -xf   ratio   second open\n", kRuns);
    for (const QString &archive : {tar, zip}) {
        const QUrl archiveUrl = QUrl::fromLocalFile(archive);
        const QUrl entry = wf::ArchiveBrowser::entryURL(archiveUrl, kNeedle);
        std::vector<double> cold, first, second;
        bool ok = true;
        for (int run = 0; run < kRuns && ok; ++run) {
            wf::ArchiveBrowser::shared().clearForTesting();
            wf::ArchiveBrowser::removeQuietly(wf::ArchiveBrowser::workFolder(archiveUrl));
            ::sync();
            cold.push_back(open(entry, ok));
            // The pane has listed the archive: only the copy is missing.
            wf::ArchiveBrowser::removeQuietly(wf::ArchiveBrowser::workFolder(archiveUrl));
            ::sync();
            first.push_back(open(entry, ok));
            second.push_back(open(entry, ok));
        }
        const double peer = timeBsdtar(archive, theirs);
        const double mine = wf::bench::median(first);
        const double again = wf::bench::median(second);
        std::printf("  %-34s %8.0f ms %9.0f ms %9.0f ms %7.2f %9.1f ms\n", qPrintable(QFileInfo(archive).fileName()),
                    wf::bench::median(cold), mine, peer, mine / peer, again);
        wf::bench::verdict("first open at most 1.5x bsdtar -xf with the path", ok && mine <= 1.5 * peer);
        wf::bench::verdict("second open under 20 ms", ok && again < 20);
    }
    wf::ArchiveBrowser::removeQuietly(wf::ArchiveBrowser::temporaryRoot());
    return 0;
}
