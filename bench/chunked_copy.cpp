// Copies with ChunkedCopier against the shell doing the same work, on the same disk, in the
// same run (median of three runs each; every copy ends flushed):
//   1. one 1 GiB file               against `cp -a` then `sync`                (target ≤ 1.2×)
//   2. 20,000 files of 4 KiB        against `cp -a` then `sync`                (target ≤ 1.5×)
//   3. the 1 GiB file, verified     against `cp`, `sync`, `sha256sum` of both  (target ≤ 1.5×)
//
//   bench_chunked_copy [folder for the temp tree]   (default: the current folder)

#include "BenchTiming.h"
#include "CopyTrees.h"
#include "operations/ChunkedCopier.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wf;
using namespace wf::bench;

namespace {

double timeOurs(const std::function<bool()> &copy)
{
    QElapsedTimer timer;
    timer.start();
    if (!copy())
        std::fprintf(stderr, "copy failed\n");
    return msSince(timer);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    CopyTrees trees(base);
    if (!trees.make())
        return 1;
    const QString &big = trees.big;
    const QString &small = trees.small;
    const QString &out = trees.out;
    const QString q = shellQuoted(out);
    struct Bench {
        const char *name;
        std::function<bool()> ours;
        QString peer;
        double target;
    };
    const Bench benches[] = {
        {"1 GiB file", [&] { return bool(ChunkedCopier::copy(big, out + QStringLiteral("/big.bin"), false, {})); },
         QStringLiteral("cp -a %1 %2/big.bin && sync").arg(shellQuoted(big), q), 1.2},
        {"20,000 files of 4 KiB", [&] { return bool(ChunkedCopier::copyFolder(small, out + QStringLiteral("/small"), false, {})); },
         QStringLiteral("cp -a %1 %2/small && sync").arg(shellQuoted(small), q), 1.5},
        {"1 GiB file, verified", [&] { return bool(ChunkedCopier::copy(big, out + QStringLiteral("/big.bin"), true, {})); },
         QStringLiteral("cp %1 %2/big.bin && sync && sha256sum %1 %2/big.bin").arg(shellQuoted(big), q), 1.5},
    };
    for (const Bench &bench : benches) {
        std::vector<double> ours, peer;
        for (int run = 0; run < 3; ++run) {
            trees.clear();
            ours.push_back(timeOurs(bench.ours));
            trees.clear();
            peer.push_back(timeShell(bench.peer));
        }
        reportRatio(bench.name, median(ours), median(peer), bench.target);
    }
    return 0;
}
