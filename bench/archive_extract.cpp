// Makes, once under the build tree, a tree of mixed sizes (10,000 small files and some large
// ones, 1 GiB in all by default) as tar, tar.gz and zip, with one 4 KiB file last in each, and a
// tar of 50,000 small files; then in the same run, into fresh folders on the same disk, times:
// - ArchiveReader::read of each against `bsdtar -tf`, with the peak memory of both (targets: at
//   most 1.2x the time, at most 1.5x the peak);
// - the 50,000 small files' extract() against `bsdtar -xf` (target: at most 1.2x);
// - a whole-archive ArchiveReader::extract of each against `bsdtar -xf` (target: at most 1.2×);
// - that last 4 KiB file as a chosen path against `bsdtar -xf archive path` (target: at most
//   1.5× for the tar, where both seek over the data; the tar.gz, where both must decompress,
//   is printed too).
//
//   bench/bench_archive_extract [total MiB] [--small-files-only] [--rounds=N]
//
// The small files' case runs after the listings, in N rounds (7 by default) of both in turn, and
// prints the min/median/max of each round's ratio; --small-files-only runs it alone, without
// making the big archives.

#include "ArchiveBenchFiles.h"
#include "BenchTiming.h"

#include "archives/ArchiveReader.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 3;
constexpr int kSmallFiles = 10'000;
constexpr int kManySmallFiles = 50'000;
const QString kNeedle = QStringLiteral("zz-needle.txt");

bool makeTree(const QString &tree, qint64 totalBytes)
{
    if (QFileInfo::exists(tree + QStringLiteral("/.complete")))
        return true;
    QDir(tree).removeRecursively();
    QRandomGenerator random(20190601);
    qint64 used = wf::bench::writeSmallTextFiles(tree, kSmallFiles, random);
    if (used < 0)
        return false;
    QDir().mkpath(tree + QStringLiteral("/large"));
    for (int i = 0; used < totalBytes; ++i) {
        const qint64 size = std::min<qint64>(totalBytes - used, 96LL << 20);
        if (!wf::bench::writeText(tree + QStringLiteral("/large/part-%1.bin").arg(i), size, random))
            return false;
        used += size;
    }
    QFile marker(tree + QStringLiteral("/.complete"));
    return marker.open(QIODevice::WriteOnly);
}

bool makeArchive(const QString &archive, const QString &tree, const QString &needleFolder, const QString &options)
{
    if (QFileInfo::exists(archive))
        return true;
    const QString partial = archive + QStringLiteral(".partial");
    const QString command = QStringLiteral("bsdtar -cf %1 %2 -C %3 --exclude .complete . -C %4 %5")
                                .arg(wf::bench::shellQuoted(partial), options, wf::bench::shellQuoted(tree),
                                     wf::bench::shellQuoted(needleFolder), kNeedle);
    wf::bench::timeShell(command);
    return QFile::rename(partial, archive);
}

QString freshFolder(const QString &base)
{
    QDir(base).removeRecursively();
    return base;
}

double timeExtractOnce(const QString &archive, const QString &into, const std::optional<QStringList> &paths)
{
    const QString folder = freshFolder(into);
    ::sync();
    QElapsedTimer timer;
    timer.start();
    const wf::ArchiveReader::ExtractResult done =
        wf::ArchiveReader::extract(QUrl::fromLocalFile(archive), QUrl::fromLocalFile(folder), paths, std::nullopt, false, {});
    const double ms = wf::bench::msSince(timer);
    if (!done)
        std::printf("  extract failed: %s\n", qPrintable(done.error().localizedDescription()));
    return ms;
}

double timeExtract(const QString &archive, const QString &into, const std::optional<QStringList> &paths)
{
    std::vector<double> ms;
    for (int run = 0; run < kRuns; ++run)
        ms.push_back(timeExtractOnce(archive, into, paths));
    freshFolder(into);
    return wf::bench::median(ms);
}

struct Listed {
    double ms = 0;
    qint64 peakKiB = 0; ///< above the resident size before the read
};

Listed timeRead(const QString &archive)
{
    std::vector<double> ms;
    qint64 peak = 0;
    for (int run = 0; run < kRuns; ++run) {
        const qint64 before = wf::bench::currentMemoryKiB();
        wf::bench::resetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        const wf::ArchiveReader::Result read = wf::ArchiveReader::read(QUrl::fromLocalFile(archive), std::nullopt);
        ms.push_back(wf::bench::msSince(timer));
        peak = std::max(peak, wf::bench::peakMemoryKiB() - before);
        if (!read)
            std::printf("  read failed: %s\n", qPrintable(read.error().message));
    }
    return {wf::bench::median(ms), peak};
}

double timeBsdtarOnce(const QString &archive, const QString &into, const QString &path)
{
    const QString folder = freshFolder(into);
    QDir().mkpath(folder);
    ::sync();
    return wf::bench::timeShell(
        QStringLiteral("bsdtar -xf %1 -C %2 %3").arg(wf::bench::shellQuoted(archive), wf::bench::shellQuoted(folder), path));
}

double timeBsdtar(const QString &archive, const QString &into, const QString &path)
{
    std::vector<double> ms;
    for (int run = 0; run < kRuns; ++run)
        ms.push_back(timeBsdtarOnce(archive, into, path));
    freshFolder(into);
    return wf::bench::median(ms);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList arguments = app.arguments().mid(1);
    const bool smallOnly = arguments.contains(QStringLiteral("--small-files-only"));
    qint64 totalMiB = 1024;
    int smallRounds = 7;
    for (const QString &argument : arguments) {
        if (argument.startsWith(QStringLiteral("--rounds=")))
            smallRounds = std::max(1, argument.mid(9).toInt());
        else if (!argument.startsWith(QStringLiteral("--")))
            totalMiB = argument.toLongLong();
    }
    const QString fixtures = QCoreApplication::applicationDirPath() + QStringLiteral("/archive-extract-fixtures-%1").arg(totalMiB);
    const QString tree = fixtures + QStringLiteral("/tree");
    const QString needle = fixtures + QStringLiteral("/needle");
    QDir().mkpath(needle);
    {
        QFile file(needle + u'/' + kNeedle);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(4096, 'n')) != 4096)
            return 1;
    }
    // The small files alone, in a tar of their own.
    const QString smallTree = fixtures + QStringLiteral("/small-tree");
    const QString manySmall = fixtures + QStringLiteral("/small-%1.tar").arg(kManySmallFiles);
    if (!QFileInfo::exists(manySmall)) {
        QDir(smallTree).removeRecursively();
        QRandomGenerator random(20240101);
        if (wf::bench::writeSmallTextFiles(smallTree, kManySmallFiles, random) < 0 || !makeArchive(manySmall, smallTree, needle, QString())) {
            std::printf("could not make the small files' tar\n");
            return 1;
        }
    }
    const QString ours = fixtures + QStringLiteral("/out-ours");
    const QString theirs = fixtures + QStringLiteral("/out-bsdtar");

    // The listing's peak memory is measured before the many small files: the heap they leave
    // resident would take in what a read allocates, so that it would grow by nothing.
    const auto smallFiles = [&] {
        std::printf("\n%d small files, %d rounds of extract() and bsdtar -xf in turn\n", kManySmallFiles, smallRounds);
        {
            // Each round runs both, the one first that went second the round before, so that the
            // writeback of one run weighs on the other alike.
            wf::bench::PairedRuns runs;
            for (int round = 0; round < smallRounds; ++round) {
                const auto oursOnce = [&] { runs.ours.push_back(timeExtractOnce(manySmall, ours, std::nullopt)); };
                const auto peerOnce = [&] { runs.peer.push_back(timeBsdtarOnce(manySmall, theirs, QString())); };
                if (round % 2 == 0) {
                    oursOnce();
                    peerOnce();
                } else {
                    peerOnce();
                    oursOnce();
                }
            }
            freshFolder(ours);
            freshFolder(theirs);
            std::printf("  %s\n", qPrintable(QFileInfo(manySmall).fileName()));
            wf::bench::reportAgainstPeer("extract()", "bsdtar -xf", runs, 1.2);
        }
    };
    if (smallOnly) {
        smallFiles();
        return 0;
    }

    std::printf("\nmaking the tree and archives (once) …\n");
    const QString tar = fixtures + QStringLiteral("/big.tar");
    const QString tarGz = fixtures + QStringLiteral("/big.tar.gz");
    const QString zip = fixtures + QStringLiteral("/big.zip");
    if (!makeTree(tree, totalMiB << 20) || !makeArchive(tar, tree, needle, QString())
        || !makeArchive(tarGz, tree, needle, QStringLiteral("-z")) || !makeArchive(zip, tree, needle, QStringLiteral("--format zip"))) {
        std::printf("could not make the fixtures\n");
        return 1;
    }
    std::printf("\nlisting (median of %d)          read()   bsdtar -tf   ratio   peak: read()  bsdtar   ratio\n", kRuns);
    for (const QString &archive : {tar, tarGz, zip}) {
        const Listed mine = timeRead(archive);
        std::vector<double> peerMs;
        for (int run = 0; run < kRuns; ++run)
            peerMs.push_back(wf::bench::timeShell(QStringLiteral("bsdtar -tf %1 >/dev/null").arg(wf::bench::shellQuoted(archive))));
        const double peer = wf::bench::median(peerMs);
        const qint64 peerPeak = wf::bench::peakOfPeerKiB(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), archive});
        std::printf("  %-28s %8.0f ms %9.0f ms %7.2f %9.1f MiB %6.1f MiB %6.2f\n", qPrintable(QFileInfo(archive).fileName()), mine.ms, peer,
                    mine.ms / peer, double(mine.peakKiB) / 1024, double(peerPeak) / 1024, double(mine.peakKiB) / double(std::max<qint64>(peerPeak, 1)));
        wf::bench::verdict("listing at most 1.2x bsdtar -tf", mine.ms <= 1.2 * peer);
        wf::bench::verdict("peak at most 1.5x bsdtar's", double(mine.peakKiB) <= 1.5 * double(peerPeak));
    }

    smallFiles();

    std::printf("\nwhole archive (median of %d)   extract()   bsdtar -xf   ratio\n", kRuns);
    for (const QString &archive : {tar, tarGz, zip}) {
        const double mine = timeExtract(archive, ours, std::nullopt);
        const double peer = timeBsdtar(archive, theirs, QString());
        std::printf("  %-28s %8.0f ms %9.0f ms %7.2f\n", qPrintable(QFileInfo(archive).fileName()), mine, peer, mine / peer);
        wf::bench::verdict("at most 1.2x bsdtar -xf", mine <= 1.2 * peer);
    }

    std::printf("\none 4 KiB entry, last          extract()   bsdtar -xf   ratio\n");
    for (const QString &archive : {tar, tarGz}) {
        const double mine = timeExtract(archive, ours, QStringList{kNeedle});
        const double peer = timeBsdtar(archive, theirs, kNeedle);
        std::printf("  %-28s %8.0f ms %9.0f ms %7.2f\n", qPrintable(QFileInfo(archive).fileName()), mine, peer, mine / peer);
        if (archive == tar)
            wf::bench::verdict("at most 1.5x bsdtar -xf with the path", mine <= 1.5 * peer);
    }
    return 0;
}
