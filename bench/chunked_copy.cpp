// Copies with ChunkedCopier against the shell doing the same work, on the same disk, in the
// same run (median of three runs each; every copy ends flushed):
//   1. one 1 GiB file               against `cp -a` then `sync`                (target ≤ 1.2×)
//   2. 20,000 files of 4 KiB        against `cp -a` then `sync`                (target ≤ 1.5×)
//   3. the 1 GiB file, verified     against `cp`, `sync`, `sha256sum` of both  (target ≤ 1.5×)
//   4. a 3 GiB sparse file holding 1 MiB of data      against `cp -a` then `sync` (target ≤ 2×)
//   5. a tree 2,000 folders deep, a file every 100    against `cp -a` then `sync` (target ≤ 2×)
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

/// A file of `size` bytes that holds 1 MiB of data at 1 GiB and holes elsewhere.
bool writeSparseFile(const QString &path, qint64 size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    QByteArray data(ChunkedCopier::kChunkSize, Qt::Uninitialized);
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
    const bool ok = ::ftruncate(fd, size) == 0 && ::pwrite(fd, data.constData(), std::size_t(data.size()), qint64(1) << 30) == data.size();
    ::close(fd);
    return ok;
}

/// A chain of `depth` folders named "d", made relative to each other, with a small file every
/// 100 levels.
bool writeDeepTree(const QString &root, int depth)
{
    if (!QDir().mkpath(root))
        return false;
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; fd >= 0 && level < depth; ++level) {
        if (level % 100 == 0) {
            const int file = ::openat(fd, "f.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (file < 0 || ::write(file, "level\n", 6) != 6)
                return false;
            ::close(file);
        }
        if (::mkdirat(fd, "d", 0755) != 0)
            return false;
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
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
    const QString sparse = trees.dir.filePath(QStringLiteral("sparse.bin"));
    const QString deep = trees.dir.filePath(QStringLiteral("deep"));
    if (!writeSparseFile(sparse, qint64(3) << 30) || !writeDeepTree(deep, 2000)) {
        std::fprintf(stderr, "cannot make the sparse file or the deep tree\n");
        return 1;
    }
    ::sync();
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
        {"3 GiB sparse, 1 MiB data", [&] { return bool(ChunkedCopier::copy(sparse, out + QStringLiteral("/sparse.bin"), false, {})); },
         QStringLiteral("cp -a %1 %2/sparse.bin && sync").arg(shellQuoted(sparse), q), 2.0},
        {"tree 2,000 folders deep", [&] { return bool(ChunkedCopier::copyFolder(deep, out + QStringLiteral("/deep"), false, {})); },
         QStringLiteral("cp -a %1 %2/deep && sync").arg(shellQuoted(deep), q), 2.0},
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
    trees.clear();
    ChunkedCopier::removePartialCopy(deep); // the temporary folder's own removal recurses
    return 0;
}
