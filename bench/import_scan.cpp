// Scans an import folder of 100,000 files in 1,000 folders (what the device header does on every
// listing change) and times it against `find` printing the same names, sizes and dates, on the
// same warm tree; median of 3. Target: at most 1.5 times find.
//
//   bench_import_scan [folder]   (default: a tree made in a temporary folder)

#include "BenchTiming.h"

#include "model/DeviceImportScan.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    if (argc <= 1) {
        std::printf("making 100,000 files in 1,000 folders under %s\n", qPrintable(root));
        for (int folder = 0; folder < 1000; ++folder) {
            const QString dir = QStringLiteral("%1/%2/%3").arg(root).arg(folder / 40, 3, 10, QLatin1Char('0')).arg(folder);
            QDir().mkpath(dir);
            for (int file = 0; file < 100; ++file) {
                const QByteArray path = QFile::encodeName(QStringLiteral("%1/IMG_%2.HEIC").arg(dir).arg(folder * 100 + file));
                const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    (void)::write(fd, "heic", size_t(file % 4 + 1));
                    ::close(fd);
                }
            }
        }
    }

    qsizetype found = 0;
    std::vector<double> ours;
    std::vector<double> peer;
    const QString find = QStringLiteral("find %1 -name '.*' -prune -o ! -type d -printf '%P %s %T@\\n' > /dev/null")
                             .arg(wf::bench::shellQuoted(root));
    (void)wf::DeviceImport::scanExisting(root); // warm the caches
    (void)wf::bench::timeShell(find);
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        found = wf::DeviceImport::scanExisting(root).size();
        ours.push_back(wf::bench::msSince(timer));
        peer.push_back(wf::bench::timeShell(find));
    }
    const double ratio = wf::bench::median(ours) / wf::bench::median(peer);
    std::printf("%lld files\n", static_cast<long long>(found));
    std::printf("scanExisting  %8.1f ms (median of 3)\n", wf::bench::median(ours));
    std::printf("find -printf  %8.1f ms (median of 3)\n", wf::bench::median(peer));
    std::printf("ratio %.2f (target <= 1.50)\n", ratio);
    wf::bench::verdict("at most 1.5 times find", ratio <= 1.5);
    return 0;
}
