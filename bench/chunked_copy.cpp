// Copies with ChunkedCopier against the shell doing the same work, on the same disk, in the
// same run (median of three runs each; every copy ends flushed):
//   1. one 1 GiB file               against `cp -a` then `sync`                (target ≤ 1.2×)
//   2. 20,000 files of 4 KiB        against `cp -a` then `sync`                (target ≤ 1.5×)
//   3. the 1 GiB file, verified     against `cp`, `sync`, `sha256sum` of both  (target ≤ 1.5×)
//
//   bench_chunked_copy [folder for the temp tree]   (default: the current folder)

#include "BenchTiming.h"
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

bool writeBigFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(ChunkedCopier::kChunkSize, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (qint64 written = 0; written < size; written += chunk.size()) {
        generator.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        if (file.write(chunk) != chunk.size())
            return false;
    }
    return true;
}

bool writeSmallFiles(const QString &root, int count)
{
    static const char filler[4096] = {1};
    for (int i = 0; i < count; ++i) {
        const QByteArray folder = QFile::encodeName(root) + "/d" + QByteArray::number(i / 1000);
        ::mkdir(folder.constData(), 0755);
        const QByteArray name = folder + "/f" + QByteArray::number(i);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const bool ok = ::write(fd, filler, sizeof filler) == ssize_t(sizeof filler);
        ::close(fd);
        if (!ok)
            return false;
    }
    return true;
}

double timeOurs(const std::function<bool()> &copy)
{
    QElapsedTimer timer;
    timer.start();
    if (!copy())
        std::fprintf(stderr, "copy failed\n");
    return msSince(timer);
}

void report(const char *name, double ours, double peer, double target)
{
    std::printf("%-28s wrenfold %9.1f ms   peer %9.1f ms   ratio %.2f (target ≤ %.1f) %s\n", name, ours, peer,
                ours / peer, target, ours / peer <= target ? "ok" : "OVER");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir dir(base + QStringLiteral("/chunked-copy-XXXXXX"));
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    const QString small = dir.filePath(QStringLiteral("small"));
    QDir().mkpath(small);
    if (!dir.isValid() || !writeBigFile(big, qint64(1) << 30) || !writeSmallFiles(small, 20000)) {
        std::fprintf(stderr, "cannot generate the files in %s\n", qPrintable(base));
        return 1;
    }
    ::sync();
    const QString out = dir.filePath(QStringLiteral("out"));
    auto clear = [&] {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        ::sync();
    };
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
            clear();
            ours.push_back(timeOurs(bench.ours));
            clear();
            peer.push_back(timeShell(bench.peer));
        }
        report(bench.name, median(ours), median(peer), bench.target);
    }
    return 0;
}
