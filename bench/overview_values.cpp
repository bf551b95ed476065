// The Get Info overview's slow values against the tools that compute the same, in the same run:
//   SHA-256 of a 2 GiB file, against `openssl dgst -sha256` and `sha256sum`       (within 1.1×)
//   the line count of a 1 GiB text file, against `wc -l`                          (within 2×)
//   measureSize of a 200,000-entry tree, against `du -sxB1`, warm                   (within 1.2×)
//
//   bench_overview_values [folder] [digest MiB] [lines MiB] [entries]   (defaults: ., 2048, 1024, 200000)

#include "BenchTiming.h"
#include "diskspace/FolderSizeCache.h"
#include "inspect/OverviewValues.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstdio>

using namespace wf;
using namespace wf::bench;

// Each of the three parts builds its input in a scratch folder, times the program's own function
// once, then times the tools on the same input through the shell, so every ratio rests on single
// runs. The parts share only that folder, which is removed when main returns, and one timer,
// started anew for each part. A missed target is only printed: the exit code is 1 only when the
// scratch folder cannot be made.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const qint64 digestMiB = argc > 2 ? std::atoll(argv[2]) : 2048;
    const qint64 linesMiB = argc > 3 ? std::atoll(argv[3]) : 1024;
    const int entries = argc > 4 ? std::atoi(argv[4]) : 200000;
    QTemporaryDir scratch(base + QStringLiteral("/wf-bench-overview-XXXXXX"));
    if (!scratch.isValid())
        return 1;

    const QString blob = scratch.path() + QStringLiteral("/blob.bin");
    // The product must be 64-bit: 2048 MiB is 2,147,483,648 bytes, one more than an int holds.
    timeShell(QStringLiteral("head -c %1 /dev/urandom > ").arg(digestMiB * 1024 * 1024) + shellQuoted(blob));
    QElapsedTimer timer;
    timer.start();
    const auto digest = OverviewValues::sha256(blob);
    const double ours = msSince(timer);
    const double openssl = timeShell(QStringLiteral("openssl dgst -sha256 ") + shellQuoted(blob));
    const double sum = timeShell(QStringLiteral("sha256sum ") + shellQuoted(blob));
    std::printf("SHA-256 of %lld MiB: %.0f ms (%s), openssl %.0f ms (%.2fx), sha256sum %.0f ms (%.2fx), target <= 1.1x\n", digestMiB, ours,
                digest ? "ok" : "failed", openssl, ours / openssl, sum, ours / sum);

    const QString text = scratch.path() + QStringLiteral("/text.txt");
    // yes never ends by itself; it stops once head has its bytes and closes the pipe. A line is 42
    // bytes with its newline, so 1 GiB holds 25,565,281 whole lines and a last piece of 22 bytes
    // without a newline.
    timeShell(QStringLiteral("yes 'a line of text for counting, nothing more' | head -c %1 > ").arg(linesMiB * 1024 * 1024) + shellQuoted(text));
    timer.start();
    const auto lines = OverviewValues::countLines(text);
    const double ourLines = msSince(timer);
    const double wc = timeShell(QStringLiteral("wc -l ") + shellQuoted(text));
    std::printf("lines of %lld MiB: %.0f ms (%lld lines), wc -l %.0f ms (%.2fx, target <= 2x)\n", linesMiB, ourLines,
                lines.value_or(-1), wc, ourLines / wc);

    const QString tree = scratch.path() + QStringLiteral("/tree");
    QDir().mkpath(tree);
    for (int i = 0; i < entries; ++i) {
        // A thousand files to a folder: entry 2500 becomes d2/f2500, and the folder is made only
        // when its first file comes up.
        const QString folder = tree + QStringLiteral("/d%1").arg(i / 1000);
        if (i % 1000 == 0)
            QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/f%1").arg(i));
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
    FolderSizeCache::measureSize(platform::fileUrl(tree)); // warm, as du's second run below is
    timer.start();
    const qint64 total = FolderSizeCache::measureSize(platform::fileUrl(tree));
    const double ourSize = msSince(timer);
    // -x stays on one file system and -B1 gives the allocated space in bytes, not the one byte
    // written to each file.
    const QString duCommand = QStringLiteral("du -sxB1 ") + shellQuoted(tree);
    timeShell(duCommand);
    const double du = timeShell(duCommand);
    // timeShell gives back only the time, so du runs once more for its total.
    QProcess duTotal;
    duTotal.start(QStringLiteral("du"), {QStringLiteral("-sxB1"), tree});
    duTotal.waitForFinished(-1);
    // du prints the total, a tab and the path; output that is no number becomes 0.
    const qint64 expected = duTotal.readAllStandardOutput().split('\t').first().toLongLong();
    std::printf("measureSize of %d entries: %.0f ms (%lld bytes%s), du %.0f ms (%.2fx, target <= 1.2x)\n", entries, ourSize, total,
                total == expected ? "" : ", MISMATCH with du", du, ourSize / du);
    return 0;
}
