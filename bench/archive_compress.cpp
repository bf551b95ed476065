// Makes, once under the build tree, a tree of mixed files (10,000 small text files, large text
// files and images that are compressed already, 1 GiB in all by default), then in the same run
// compresses it through ArchiveService::compress() on the event loop, as a person's Compress
// does, and with the tools doing the same work, each into a fresh name on the same disk:
// - zip against `zip -r -q -X` (target: at most 1.2x);
// - tar.gz against `bsdtar -czf` (target: at most 1.2x);
// - 7z against `bsdtar --format 7zip -cf`, printed (one run: LZMA is slow).
// The size of each archive is printed beside its peer's.
//
//   bench/bench_archive_compress [total MiB]

#include "BenchHome.h"
#include "ArchiveBenchFiles.h"
#include "BenchTiming.h"

#include "archives/ArchiveService.h"
#include "operations/ArchiveJobQueueService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

using Format = wf::ArchiveService::Format;
constexpr int kSmallFiles = 10'000;

/// Writes `bytes` that no compressor shrinks, as a photo's are.
bool writeNoise(const QString &path, qint64 bytes, QRandomGenerator &random)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < bytes; written += chunk.size()) {
        random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        chunk.truncate(qsizetype(std::min<qint64>(chunk.size(), bytes - written)));
        if (file.write(chunk) != chunk.size())
            return false;
    }
    return true;
}

bool makeTree(const QString &tree, qint64 totalBytes)
{
    if (QFileInfo::exists(tree + QStringLiteral("/../.complete")))
        return true;
    QDir(tree).removeRecursively();
    QRandomGenerator random(20190601);
    qint64 used = wf::bench::writeSmallTextFiles(tree, kSmallFiles, random);
    if (used < 0)
        return false;
    QDir().mkpath(tree + QStringLiteral("/photos"));
    QDir().mkpath(tree + QStringLiteral("/large"));
    // A third of the rest is photos, the others text.
    const qint64 photos = (totalBytes - used) / 3;
    for (int i = 0; photos > 0 && used < totalBytes - 2 * photos; ++i) {
        const qint64 size = std::min<qint64>(totalBytes - 2 * photos - used, 6LL << 20);
        if (!writeNoise(tree + QStringLiteral("/photos/IMG_%1.JPG").arg(1000 + i), size, random))
            return false;
        used += size;
    }
    for (int i = 0; used < totalBytes; ++i) {
        const qint64 size = std::min<qint64>(totalBytes - used, 96LL << 20);
        if (!wf::bench::writeText(tree + QStringLiteral("/large/part-%1.log").arg(i), size, random))
            return false;
        used += size;
    }
    QFile marker(tree + QStringLiteral("/../.complete"));
    return marker.open(QIODevice::WriteOnly);
}

QCoro::Task<> compressOnce(QUrl tree, Format format, QUrl into, std::shared_ptr<std::optional<QString>> failure, bool *done)
{
    QCoro::Task<std::expected<QUrl, wf::ArchiveError>> compressing = wf::ArchiveService::compress({tree}, format, into, nullptr);
    const std::expected<QUrl, wf::ArchiveError> landed = co_await std::move(compressing);
    if (!landed)
        *failure = landed.error().localizedDescription();
    *done = true;
}

struct Timed {
    double ms = 0;
    qint64 bytes = 0;
};

Timed timeOurs(const QString &tree, Format format, const QString &archive, int runs)
{
    std::vector<double> ms;
    qint64 bytes = 0;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(archive);
        ::sync();
        bool done = false;
        auto failure = std::make_shared<std::optional<QString>>();
        QElapsedTimer timer;
        timer.start();
        compressOnce(QUrl::fromLocalFile(tree), format, QUrl::fromLocalFile(archive), failure, &done);
        wf::bench::GuiStalls stalls;
        wf::bench::runEventsUntil([&] { return done; }, stalls);
        ms.push_back(wf::bench::msSince(timer));
        if (*failure)
            std::printf("  compress failed: %s\n", qPrintable(**failure));
        bytes = QFileInfo(archive).size();
    }
    QFile::remove(archive);
    return {wf::bench::median(ms), bytes};
}

Timed timePeer(const QString &command, const QString &archive, int runs)
{
    std::vector<double> ms;
    qint64 bytes = 0;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(archive);
        ::sync();
        ms.push_back(wf::bench::timeShell(command));
        bytes = QFileInfo(archive).size();
    }
    QFile::remove(archive);
    return {wf::bench::median(ms), bytes};
}

void row(const char *name, const Timed &mine, const Timed &peer)
{
    std::printf("  %-8s %9.0f ms %9.0f ms %6.2f   %8.1f MiB %8.1f MiB\n", name, mine.ms, peer.ms, mine.ms / peer.ms,
                double(mine.bytes) / double(1 << 20), double(peer.bytes) / double(1 << 20));
}

} // namespace

int main(int argc, char **argv)
{
    const QTemporaryDir home;
    if (!wf::bench::useTemporaryHome(home))
        return 1;
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Listed in the transfer queue, with its progress and pause points, as from a menu.
    wf::ArchiveJobQueueService::install();
    const qint64 totalMiB = argc > 1 ? std::atoll(argv[1]) : 1024;
    const QString fixtures = QCoreApplication::applicationDirPath() + QStringLiteral("/archive-compress-fixtures-%1").arg(totalMiB);
    const QString tree = fixtures + QStringLiteral("/tree");
    std::printf("making the tree (once) …\n");
    if (!makeTree(tree, totalMiB << 20)) {
        std::printf("could not make the tree\n");
        return 1;
    }
    const QString out = fixtures + QStringLiteral("/out");
    QDir().mkpath(out);
    const QString quotedTree = wf::bench::shellQuoted(fixtures);
    constexpr int kRuns = 3;

    std::printf("\n%d MiB tree (median of %d)  compress()      peer   ratio   ours         peer's\n", int(totalMiB), kRuns);
    const QString zip = out + QStringLiteral("/tree.zip");
    const Timed zipOurs = timeOurs(tree, Format::zip, zip, kRuns);
    const Timed zipPeer = timePeer(QStringLiteral("cd %1 && zip -r -q -X %2 tree").arg(quotedTree, wf::bench::shellQuoted(zip)), zip, kRuns);
    row("zip", zipOurs, zipPeer);
    wf::bench::verdict("zip: at most 1.2x zip -r -q -X", zipOurs.ms <= 1.2 * zipPeer.ms);

    const QString tarGz = out + QStringLiteral("/tree.tar.gz");
    const Timed gzOurs = timeOurs(tree, Format::tarGz, tarGz, kRuns);
    const Timed gzPeer = timePeer(QStringLiteral("bsdtar -czf %1 -C %2 tree").arg(wf::bench::shellQuoted(tarGz), quotedTree), tarGz, kRuns);
    row("tar.gz", gzOurs, gzPeer);
    wf::bench::verdict("tar.gz: at most 1.2x bsdtar -czf", gzOurs.ms <= 1.2 * gzPeer.ms);

    const QString sevenZip = out + QStringLiteral("/tree.7z");
    const Timed sevenOurs = timeOurs(tree, Format::sevenZip, sevenZip, 1);
    const Timed sevenPeer =
        timePeer(QStringLiteral("bsdtar --format 7zip -cf %1 -C %2 tree").arg(wf::bench::shellQuoted(sevenZip), quotedTree), sevenZip, 1);
    row("7z", sevenOurs, sevenPeer);
    return 0;
}
