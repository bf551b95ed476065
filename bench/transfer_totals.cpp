// Measures a generated tree of 200,000 files (200 folders of 1,000, sizes 0 to 4,095 bytes,
// a tenth of them hidden) with FileTransferService::totalBytes and with `du -sb` on the same
// tree, warm, in the same run: the median of five runs each. Target: at most 1.5 times du.
//
//   bench_transfer_totals [folder for the temp tree]   (default: the current folder)

#include "BenchTiming.h"
#include "operations/FileTransferService.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 1000;

bool generate(const QString &root)
{
    static const char filler[4096] = {};
    for (int f = 0; f < kFolders; ++f) {
        const QByteArray folder = QFile::encodeName(root) + "/folder-" + QByteArray::number(f);
        if (::mkdir(folder.constData(), 0755) != 0)
            return false;
        for (int i = 0; i < kFilesPerFolder; ++i) {
            const QByteArray name = folder + (i % 10 == 0 ? "/.hidden-" : "/file-") + QByteArray::number(i);
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0)
                return false;
            const std::size_t size = std::size_t(f * 7919 + i * 104729) % sizeof filler;
            const bool written = ::write(fd, filler, size) == ssize_t(size);
            ::close(fd);
            if (!written)
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir dir(base + QStringLiteral("/transfer-totals-XXXXXX"));
    if (!dir.isValid() || !generate(dir.path())) {
        std::fprintf(stderr, "cannot generate the tree in %s\n", qPrintable(base));
        return 1;
    }
    const QUrl url = wf::platform::fileUrl(dir.path());

    qint64 bytes = 0;
    std::vector<double> ours;
    std::vector<double> du;
    const QString duCommand = QStringLiteral("du -sb ") + wf::bench::shellQuoted(dir.path());
    (void)wf::FileTransferService::totalBytes(url); // warm the caches for both
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        bytes = wf::FileTransferService::totalBytes(url);
        ours.push_back(wf::bench::msSince(timer));
        du.push_back(wf::bench::timeShell(duCommand));
    }
    const double oursMs = wf::bench::median(ours);
    const double duMs = wf::bench::median(du);
    std::printf("tree of %d files: %lld bytes\n", kFolders * kFilesPerFolder, static_cast<long long>(bytes));
    std::printf("totalBytes  %8.1f ms\n", oursMs);
    std::printf("du -sb      %8.1f ms\n", duMs);
    std::printf("ratio to du: %.2f (target <= 1.50) %s\n", oursMs / duMs, oursMs / duMs <= 1.5 ? "ok" : "SLOW");
    return 0;
}
