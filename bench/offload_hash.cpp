// The offload's checksums over a 1 GiB file in 4 MiB chunks from a warm cache, against the
// system's tools hashing the same file in the same run (median of three runs each):
//   1. xxHash64   against `xxhsum -H1`   (target ≤ 1.1×)
//   2. MD5        against `md5sum`       (target ≤ 1.1×)
//   3. SHA-1      against `sha1sum`      (target ≤ 1.1×)
// The file is read with plain read(2) calls into one 4 MiB buffer, as the offload's copy loop
// reads a card. A last line reads it in 256 KiB pieces instead, the size of xxhsum's own reads
// that stay in the processor's cache: it tells the hashing apart from the cost of large reads.
//
//   bench_offload_hash [folder for the temp file]   (default: the current folder)

#include "BenchTiming.h"
#include "offload/OffloadChecksum.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace wf;
using namespace wf::bench;

namespace {

constexpr qint64 kFileSize = qint64(1) << 30;
constexpr qsizetype kChunk = 4 * 1024 * 1024;

bool writeRandomFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    QRandomGenerator generator(262);
    for (qint64 written = 0; written < kFileSize; written += kChunk) {
        generator.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        if (file.write(chunk) != chunk.size())
            return false;
    }
    return true;
}

/// Hashes the file as the offload does; the wall time in ms, the digest in `digest`.
double timeOurs(const QString &path, OffloadChecksum algorithm, QString &digest, qsizetype chunk = kChunk)
{
    QElapsedTimer timer;
    timer.start();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer(chunk);
    OffloadChecksumHasher hasher(algorithm);
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;)
        hasher.update(QByteArrayView(buffer.data(), got));
    ::close(fd);
    digest = hasher.finalize();
    return msSince(timer);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QTemporaryDir dir(base + QStringLiteral("/offload-hash-XXXXXX"));
    const QString file = dir.filePath(QStringLiteral("card.bin"));
    if (!dir.isValid() || !writeRandomFile(file)) {
        std::fprintf(stderr, "cannot write the 1 GiB file under %s\n", qPrintable(base));
        return 1;
    }
    timeShell(QStringLiteral("cat %1 > /dev/null").arg(shellQuoted(file))); // warm the cache

    struct Peer {
        OffloadChecksum algorithm;
        const char *command;
    };
    const Peer peers[] = {{OffloadChecksum::xxHash64, "xxhsum -H1"}, {OffloadChecksum::md5, "md5sum"}, {OffloadChecksum::sha1, "sha1sum"}};
    std::printf("offload checksums over 1 GiB in 4 MiB chunks, median of 3 (ms)\n");
    for (const Peer &peer : peers) {
        std::vector<double> ours;
        std::vector<double> theirs;
        QString digest;
        for (int run = 0; run < 3; ++run) {
            ours.push_back(timeOurs(file, peer.algorithm, digest));
            theirs.push_back(timeShell(QStringLiteral("%1 %2").arg(QLatin1String(peer.command), shellQuoted(file))));
        }
        const double ratio = median(ours) / median(theirs);
        std::printf("%-9s ours %8.1f  %-11s %8.1f  ratio %.2f  (%s)\n", qPrintable(displayName(peer.algorithm)), median(ours), peer.command,
                    median(theirs), ratio, qPrintable(digest));
        verdict(qPrintable(displayName(peer.algorithm) + QStringLiteral(" at most 1.1x its peer")), ratio <= 1.1);
    }
    std::vector<double> small;
    QString digest;
    for (int run = 0; run < 3; ++run)
        small.push_back(timeOurs(file, OffloadChecksum::xxHash64, digest, 256 * 1024));
    std::printf("xxHash64  ours %8.1f  in 256 KiB reads (for comparison only)\n", median(small));
    return 0;
}
