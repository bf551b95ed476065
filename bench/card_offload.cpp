// The card offload engine against `cp -r` + `sync` + `xxhsum -H1` doing the same work in the
// same run: an exFAT card image mounted through mount.exfat-fuse on a loop device, copied to
// two folders on the same disk, median of 3 runs each (the card's pages dropped before every
// run, the copies removed after it):
//   1. Large files: 200 files of 10 MiB   (target ≤ 1.2× the peer, although the engine drops
//      every copy's pages before reading it back and the peer hashes from memory)
//   2. Small files: 5,000 files of 16 KiB (target ≤ 1.5× the peer)
// Needs root (loop devices and mounts); it runs itself again in a mount namespace of its own,
// so that no mount outlives it. The machine may be shared: the two sides alternate round by
// round (which goes first alternates too) and the load average is printed with every round.
//
//   bench_card_offload [folder for the image and the destinations] [--shape large|small] [--rounds N]
//   (default: the current folder, both shapes, 3 rounds)

#include "BenchTiming.h"
#include "operations/CardOffloadEngine.h"
#include "operations/ChunkedCopier.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

using namespace wf;
using namespace wf::bench;

namespace {

struct Shape {
    const char *key;
    const char *name;
    int count;
    qint64 size;
    double target;
};

/// Where the engine's time goes: wall time inside the calls that move and flush bytes.
class TimedCalls : public ChunkedCopier::Calls
{
public:
    double readMs = 0, writeMs = 0, flushMs = 0, syncfsMs = 0, fsyncMs = 0;
    void reset() { readMs = writeMs = flushMs = syncfsMs = fsyncMs = 0; }
    template<typename Call>
    static auto timed(double &total, Call call) -> decltype(call())
    {
        QElapsedTimer timer;
        timer.start();
        auto result = call();
        total += msSince(timer);
        return result;
    }
    ssize_t read(int fd, void *buffer, std::size_t size) override
    {
        return timed(readMs, [&] { return ChunkedCopier::Calls::read(fd, buffer, size); });
    }
    ssize_t write(int fd, const void *buffer, std::size_t size) override
    {
        return timed(writeMs, [&] { return ChunkedCopier::Calls::write(fd, buffer, size); });
    }
    int fsync(int fd) override { return timed(fsyncMs, [&] { return ChunkedCopier::Calls::fsync(fd); }); }
    int syncfs(int fd) override { return timed(syncfsMs, [&] { return ChunkedCopier::Calls::syncfs(fd); }); }
    int syncFileRange(int fd, off_t offset, off_t length, unsigned int flags) override
    {
        return timed(flushMs, [&] { return ChunkedCopier::Calls::syncFileRange(fd, offset, length, flags); });
    }

};

class Go : public CardOffloadEngine::Control
{
public:
    bool shouldContinue() override { return true; }
};

int runQuiet(const QString &program, const QStringList &arguments, QByteArray *out = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    if (out)
        *out = process.readAllStandardOutput().trimmed();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

/// Drops the card's pages, so that every run reads the card and not memory.
void dropCardPages(const QString &root)
{
    for (const CardOffloadEngine::File &file : CardOffloadEngine::files(root)) {
        const int fd = ::open(QFile::encodeName(file.source).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

/// The 1, 5 and 15 minute load averages, as /proc/loadavg has them.
QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() >= 3 ? fields[0] + ' ' + fields[1] + ' ' + fields[2] : QByteArray("?");
}

void emptyFolders(const QStringList &folders)
{
    for (const QString &folder : folders) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }
    ::sync();
}

/// One card image for a shape; false when it cannot be made.
bool makeCard(const QString &image, const QString &mountPoint, const Shape &shape, QString &device)
{
    const qint64 bytes = qint64(shape.count) * (shape.size + 32 * 1024) + qint64(256) * 1024 * 1024;
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes))
        return false;
    file.close();
    if (runQuiet(QStringLiteral("mkfs.exfat"), {QStringLiteral("-L"), QStringLiteral("BENCH"), image}) != 0)
        return false;
    QByteArray out;
    if (runQuiet(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image}, &out) != 0)
        return false;
    device = QString::fromUtf8(out);
    QDir().mkpath(mountPoint);
    if (runQuiet(QStringLiteral("mount.exfat-fuse"), {device, mountPoint}) != 0)
        return false;
    QByteArray chunk(shape.size, Qt::Uninitialized);
    QRandomGenerator generator(263);
    for (int i = 0; i < shape.count; ++i) {
        const QString folder = QStringLiteral("%1/DCIM/%2CANON").arg(mountPoint).arg(100 + i / 1000);
        QDir().mkpath(folder);
        generator.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        QFile out(QStringLiteral("%1/IMG_%2.JPG").arg(folder).arg(i, 4, 10, QLatin1Char('0')));
        if (!out.open(QIODevice::WriteOnly) || out.write(chunk) != chunk.size())
            return false;
    }
    ::sync();
    return true;
}

void removeCard(const QString &mountPoint, const QString &device)
{
    runQuiet(QStringLiteral("fusermount"), {QStringLiteral("-u"), mountPoint});
    runQuiet(QStringLiteral("umount"), {mountPoint});
    if (!device.isEmpty())
        runQuiet(QStringLiteral("losetup"), {QStringLiteral("-d"), device});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (::geteuid() != 0) {
        std::printf("bench_card_offload needs root (loop devices and mounts); stopping.\n");
        return 0;
    }
    if (!qEnvironmentVariableIsSet("WF_BENCH_OWN_MOUNTS")) {
        ::setenv("WF_BENCH_OWN_MOUNTS", "1", 1);
        QStringList arguments{QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                              QCoreApplication::applicationFilePath()};
        arguments << QCoreApplication::arguments().mid(1);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QStringLiteral("unshare"), arguments);
        child.waitForFinished(-1);
        return child.exitCode();
    }
    QString base = QDir::currentPath();
    QString onlyShape;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--shape") == 0 && i + 1 < argc)
            onlyShape = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            base = QString::fromLocal8Bit(argv[i]);
    }
    QTemporaryDir dir(base + QStringLiteral("/card-offload-bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder under %s\n", qPrintable(base));
        return 1;
    }
    const QString mountPoint = dir.filePath(QStringLiteral("card"));
    const QStringList destinations{dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("b"))};
    const Shape shapes[] = {
        {"large", "large files (200 x 10 MiB)", 200, 10 * 1024 * 1024, 1.2},
        {"small", "small files (5,000 x 16 KiB)", 5000, 16 * 1024, 1.5},
    };
    std::printf("card offload to two folders from an exFAT card through FUSE, median of %d (ms)\n", rounds);
    for (const Shape &shape : shapes) {
        if (!onlyShape.isEmpty() && onlyShape != QLatin1String(shape.key))
            continue;
        QString device;
        if (!makeCard(dir.filePath(QStringLiteral("card.img")), mountPoint, shape, device)) {
            std::fprintf(stderr, "cannot make the card image (needs mkfs.exfat, losetup, mount.exfat-fuse)\n");
            removeCard(mountPoint, device);
            return 1;
        }
        std::vector<double> ours, peer, verifying;
        TimedCalls calls;
        ChunkedCopier::Calls::setShared(&calls);
        bool allVerified = true;
        const qint64 cardBytes = qint64(shape.count) * shape.size;
        auto runOurs = [&] {
            emptyFolders(destinations);
            dropCardPages(mountPoint);
            Go go;
            calls.reset();
            QElapsedTimer timer;
            timer.start();
            const QList<CardOffloadEngine::File> files = CardOffloadEngine::files(mountPoint);
            // The time from a batch's first `verifying` to the next `started` (or the end) is
            // the batches' flush and read-back; the rest is reading the card and writing.
            QElapsedTimer batch;
            double batches = 0;
            const auto progress = [&](const CardOffloadEngine::Event &event) {
                if (event.kind == CardOffloadEngine::Event::Kind::verifying && !batch.isValid())
                    batch.start();
                else if (event.kind == CardOffloadEngine::Event::Kind::started && batch.isValid())
                    batches += msSince(batch), batch.invalidate();
            };
            const CardOffloadEngine::Result result = CardOffloadEngine::run(files, destinations, OffloadChecksum::xxHash64, progress, go);
            if (batch.isValid())
                batches += msSince(batch);
            ours.push_back(msSince(timer));
            verifying.push_back(batches);
            allVerified = allVerified && result.allVerified() && result.destinations[0].verified.size() == shape.count;
        };
        auto runPeer = [&] {
            emptyFolders(destinations);
            dropCardPages(mountPoint);
            const QString card = shellQuoted(mountPoint + QStringLiteral("/."));
            const QString a = shellQuoted(destinations[0]), b = shellQuoted(destinations[1]);
            peer.push_back(timeShell(QStringLiteral("cp -r %1 %2 && cp -r %1 %3 && sync && find %2 %3 -type f -exec xxhsum -H1 {} +")
                                         .arg(card, a, b)));
        };
        for (int round = 0; round < rounds; ++round) {
            if (round % 2 == 0)
                runOurs(), runPeer();
            else
                runPeer(), runOurs();
            std::printf("  round %d: ours %9.1f (batches %7.1f)  peer %9.1f  load %s\n", round + 1, ours.back(),
                        verifying.back(), peer.back(), loadAverage().constData());
            std::printf("           ours in reads %.0f, writes %.0f, copy flushes %.0f, batch syncfs %.0f, folder fsyncs %.0f\n",
                        calls.readMs, calls.writeMs, calls.flushMs, calls.syncfsMs, calls.fsyncMs);
            std::fflush(stdout);
        }
        ChunkedCopier::Calls::setShared(nullptr);
        emptyFolders(destinations);
        removeCard(mountPoint, device);
        QFile::remove(dir.filePath(QStringLiteral("card.img")));

        const double ratio = median(ours) / median(peer);
        std::printf("%-30s ours %9.1f  peer %9.1f  ratio %.2f  ours %.1f MB/s of card%s\n", shape.name, median(ours),
                    median(peer), ratio, double(cardBytes) / 1e6 / (median(ours) / 1000.0),
                    allVerified ? "" : "  (NOT ALL VERIFIED)");
        std::fflush(stdout);
        verdict(qPrintable(QStringLiteral("%1 at most %2x the peer").arg(QLatin1String(shape.name)).arg(shape.target)),
                ratio <= shape.target && allVerified);
    }
    return 0;
}
