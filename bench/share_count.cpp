// Counting the files a share link stands for: ShareLinkService::countFiles() over a nested tree
// of 200,000 regular files (and some hidden ones, which neither side counts), against
// `find DIR -type f -not -path '*/.*' | wc -l` over the same tree in the same run, from a warm
// cache, three runs each. Target: within 1.5× of find's time.
//
//   bench_share_count [folder for the tree]   (default: the current folder)

#include "BenchTiming.h"
#include "share/ShareLinkService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace wf;
using namespace wf::bench;

namespace {

constexpr int kRuns = 3;
constexpr int kTop = 20;
constexpr int kMiddle = 20;
constexpr int kFilesPerFolder = 500; // 20 × 20 × 500 = 200,000

void report(const char *name, const RunTimes &timing)
{
    std::printf("  %-34s min %8.1f  median %8.1f  max %8.1f ms\n", name, timing.minMs, timing.medianMs, timing.maxMs);
}

bool makeTree(const QString &root)
{
    for (int top = 0; top < kTop; ++top) {
        for (int middle = 0; middle < kMiddle; ++middle) {
            const QByteArray folder = QFile::encodeName(root + QStringLiteral("/t%1/m%2").arg(top).arg(middle));
            if (!QDir().mkpath(QString::fromLocal8Bit(folder)))
                return false;
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const QByteArray name = folder + "/f" + QByteArray::number(i) + ".txt";
                const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (fd < 0)
                    return false;
                ::close(fd);
            }
            const QByteArray hidden = folder + "/.hidden";
            ::mkdir(hidden.constData(), 0755);
            ::close(::open((hidden + "/x").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir((argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".")) + QStringLiteral("/share-count-XXXXXX"));
    const QString root = dir.filePath(QStringLiteral("tree"));
    if (!dir.isValid() || !makeTree(root)) {
        std::fprintf(stderr, "cannot make the tree under %s\n", qPrintable(dir.path()));
        return 1;
    }
    const QString findCommand = QStringLiteral("find %1 -type f -not -path '*/.*' | wc -l").arg(shellQuoted(root));
    timeShell(findCommand); // warm the cache

    qint64 counted = 0;
    const RunTimes ours = timedRuns(kRuns, [&] {
        QElapsedTimer timer;
        timer.start();
        counted = ShareLinkService::countFiles({QUrl::fromLocalFile(root)});
        return msSince(timer);
    });
    const RunTimes find = timedRuns(kRuns, [&] { return timeShell(findCommand); });

    std::printf("Counting %d files in a nested tree (%d runs each)\n", kTop * kMiddle * kFilesPerFolder, kRuns);
    report("countFiles", ours);
    report("find -type f | wc -l", find);
    const double ratio = ours.medianMs / find.medianMs;
    std::printf("  countFiles time against find: %.2f×, counted %lld\n", ratio, qlonglong(counted));
    verdict("the count is find's", counted == qint64(kTop) * kMiddle * kFilesPerFolder);
    verdict("within 1.5× of find", ratio <= 1.5);
    return 0;
}
