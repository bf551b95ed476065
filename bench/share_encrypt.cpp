// Sealing a share link's payload: a 2 GiB file of random bytes from a warm cache through
// ShareLinkCrypto::encryptFile(), against two peers over the same file in the same run (median of
// three runs each):
//   - `openssl enc -aes-256-ctr` to /dev/null (the cipher alone, no tag, nothing written)
//   - `cp` to a file beside it (the reading and writing alone)
// Target: at least 80 % of the slower peer's throughput, and a peak resident size under 16 MiB
// above the process's own before the first seal (the payload streams one chunk at a time).
//
//   bench_share_encrypt [folder for the temp files]   (default: the current folder)

#include "BenchTiming.h"
#include "platform/CancelToken.h"
#include "share/ShareLinkCrypto.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace wf;
using namespace wf::bench;

namespace {

constexpr qint64 kFileSize = qint64(2) << 30;
constexpr int kRuns = 3;

struct Timing {
    double minMs = 0, medianMs = 0, maxMs = 0;
};

Timing timed(const std::function<double()> &once)
{
    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i)
        runs.push_back(once());
    std::sort(runs.begin(), runs.end());
    return {runs.front(), median(runs), runs.back()};
}

double mibPerSecond(double ms)
{
    return double(kFileSize) / double(1 << 20) / (ms / 1000.0);
}

void report(const char *name, const Timing &timing)
{
    std::printf("  %-28s min %8.0f  median %8.0f  max %8.0f ms   %7.0f MiB/s\n", name, timing.minMs, timing.medianMs, timing.maxMs,
                mibPerSecond(timing.medianMs));
}

bool writeSource(const QTemporaryDir &dir, const QString &source)
{
    if (dir.isValid())
        timeShell(QStringLiteral("head -c %1 /dev/urandom > %2").arg(kFileSize).arg(shellQuoted(source)));
    if (QFile(source).size() == kFileSize)
        return true;
    std::fprintf(stderr, "cannot write the 2 GiB file at %s\n", qPrintable(source));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir((argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".")) + QStringLiteral("/share-encrypt-XXXXXX"));
    const QString source = dir.filePath(QStringLiteral("payload.bin"));
    const QString sealed = dir.filePath(QStringLiteral("payload.wfe"));
    const QString copied = dir.filePath(QStringLiteral("payload.copy"));
    if (!writeSource(dir, source))
        return 1;
    timeShell(QStringLiteral("cat %1 > /dev/null").arg(shellQuoted(source))); // warm the cache

    const auto key = ShareLinkKey::generate();
    if (!key)
        return 1;
    const platform::CancelToken token;
    resetPeakMemory();
    const qint64 startKiB = currentMemoryKiB();
    bool failed = false;
    const Timing ours = timed([&] {
        QFile::remove(sealed);
        QElapsedTimer timer;
        timer.start();
        failed |= !ShareLinkCrypto::encryptFile(source, sealed, *key, token);
        return msSince(timer);
    });
    const qint64 peakAboveKiB = peakMemoryKiB() - startKiB;
    const qint64 sealedSize = QFile(sealed).size();
    QFile::remove(sealed);
    if (failed || sealedSize != 8 + kFileSize + 16 * (kFileSize >> 20)) {
        std::fprintf(stderr, "encryptFile failed or wrote %lld bytes\n", qlonglong(sealedSize));
        return 1;
    }

    // A throwaway key for the peer: no link's key is ever on a command line.
    const Timing openssl = timed([&] {
        return timeShell(QStringLiteral("openssl enc -aes-256-ctr -K %1 -iv %2 -in %3 -out /dev/null")
                             .arg(QString(64, QLatin1Char('7')), QString(32, QLatin1Char('0')), shellQuoted(source)));
    });
    const Timing cp = timed([&] {
        QFile::remove(copied);
        return timeShell(QStringLiteral("cp %1 %2").arg(shellQuoted(source), shellQuoted(copied)));
    });
    QFile::remove(copied);

    std::printf("Sealing a 2 GiB payload (%d runs each)\n", kRuns);
    report("encryptFile", ours);
    report("openssl enc -aes-256-ctr", openssl);
    report("cp", cp);
    const double slowerPeerMs = std::max(openssl.medianMs, cp.medianMs);
    const double ratio = slowerPeerMs / ours.medianMs;
    std::printf("  throughput against the slower peer: %.2f (openssl %.2f, cp %.2f)\n", ratio, openssl.medianMs / ours.medianMs,
                cp.medianMs / ours.medianMs);
    std::printf("  peak resident size above the start: %.1f MiB\n", double(peakAboveKiB) / 1024.0);
    verdict("at least 80 % of the slower peer's throughput", ratio >= 0.8);
    verdict("peak memory under 16 MiB above the start", peakAboveKiB < 16 * 1024);
    return 0;
}
