// A whole check of /usr through the disk-space service, /usr being a listed volume of a fixture
// mount table, in an offscreen application, against `du -sxB1 /usr` warm in the same run. A 5 ms
// timer measures how late the GUI thread answers while the check runs.
// Goals: the longest GUI-thread stall at most 16 ms; the check's time at most 1.2 x du's.
//
//   bench_disk_space_check [--rounds N] [--root PATH]

#include "BenchTiming.h"
#include "diskspace/DiskSpaceService.h"
#include "model/MountTable.h"
#include "model/locations/VolumeRoot.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <memory>
#include <vector>

using namespace wf;

namespace {

struct Round {
    double checkMs = 0;
    double longestLateMs = 0;
    /// The GUI thread's own CPU time between the two ticks of the latest one: what a loaded
    /// machine's scheduler adds is not in it.
    double longestLateCpuMs = 0;
    qint64 scanned = 0;
};

/// One check of the selected volume, with the 5 ms timer running; how late its latest tick was.
Round checkOnce(DiskSpaceService &service)
{
    Round round;
    QElapsedTimer sinceTick;
    double cpuAtTick = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double late = bench::msSince(sinceTick) - 5.0;
        const double cpu = bench::threadCpuMs();
        if (late > round.longestLateMs) {
            round.longestLateMs = late;
            round.longestLateCpuMs = cpu - cpuAtTick;
        }
        cpuAtTick = cpu;
        sinceTick.start();
    });
    QElapsedTimer timer;
    timer.start();
    sinceTick.start();
    cpuAtTick = bench::threadCpuMs();
    ticker.start();
    const QUrl volume = service.selectedVolume();
    service.scanSelectedVolume();
    while (service.isChecking(volume))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    round.checkMs = bench::msSince(timer);
    ticker.stop();
    if (const auto &summary = service.state(volume).summary)
        round.scanned = summary->scanned;
    return round;
}

void printSpread(const char *what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("  %-28s min %8.1f  median %8.1f  max %8.1f ms\n", what, values.front(), bench::median(values), values.back());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int rounds = 3;
    QString root = QStringLiteral("/usr");
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--rounds"))
            rounds = std::max(1, arguments[i + 1].toInt());
        else if (arguments[i] == QLatin1String("--root"))
            root = QDir(arguments[i + 1]).canonicalPath();
    }

    // The cache of a check goes to a folder of the run's own, and the fixture table lists the
    // root as the one writable volume beside a read-only "/".
    QTemporaryDir scratch;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("cache"))));
    const QString tablePath = scratch.filePath(QStringLiteral("mountinfo"));
    {
        QFile table(tablePath);
        if (!table.open(QIODevice::WriteOnly))
            return 1;
        table.write("1 0 254:0 / / ro - ext4 /dev/vda rw\n40 1 254:0 " + QFile::encodeName(root) + " " + QFile::encodeName(root)
                    + " rw - ext4 /dev/vda rw\n");
    }
    auto mounts = std::make_unique<MountTable>(tablePath);
    MountTable::setShared(mounts.get());
    QFileInfo parent(root);
    setMediaRoots(QStringList{parent.absolutePath()});

    DiskSpaceService &service = DiskSpaceService::shared();
    service.refreshVolumes();
    service.setSelectedVolume(platform::fileUrl(root));
    if (service.selectedVolume() != platform::fileUrl(root)) {
        std::fprintf(stderr, "%s is not a listed volume of the fixture table\n", qPrintable(root));
        return 1;
    }

    const QString du = QStringLiteral("du -sxB1 ") + bench::shellQuoted(root);
    bench::timeShell(du); // warms the kernel's caches for both
    checkOnce(service);

    std::vector<double> ours, peers, late, lateCpu;
    qint64 scanned = 0;
    for (int i = 0; i < rounds; ++i) {
        const Round round = checkOnce(service);
        ours.push_back(round.checkMs);
        late.push_back(round.longestLateMs);
        lateCpu.push_back(round.longestLateCpuMs);
        scanned = round.scanned;
        peers.push_back(bench::timeShell(du));
    }

    std::printf("disk-space check of %s (%lld bytes), %d rounds\n", qPrintable(root), static_cast<long long>(scanned), rounds);
    printSpread("check through the service", ours);
    printSpread("du -sxB1", peers);
    printSpread("longest GUI lateness", late);
    printSpread("  its GUI-thread CPU time", lateCpu);
    const double ratio = bench::median(ours) / bench::median(peers);
    std::printf("  check / du (medians): %.2f\n", ratio);
    bench::verdict("longest GUI stall <= 16 ms", *std::max_element(late.begin(), late.end()) <= 16.0);
    bench::verdict("check <= 1.2 x du", ratio <= 1.2);

    MountTable::setShared(nullptr);
    setMediaRoots(std::nullopt);
    return 0;
}
