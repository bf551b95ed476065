// Queued copies through the transfer service (its worker thread, progress tallies, the flush of
// the folder each copy lands in) against the shell doing the same work, on the same disk, in the
// same run (median of three runs each; every copy ends flushed):
//   1. one 1 GiB file           against `cp -a` then `sync`   (target ≤ 1.3×)
//   2. 20,000 files of 4 KiB    against `cp -a` then `sync`   (target ≤ 1.65×)
//
//   bench_transfer_queue [folder for the temp tree]   (default: the current folder)

#include "BenchTiming.h"
#include "CopyTrees.h"
#include "operations/CopyVerification.h"
#include "operations/FileTransferService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace wf;
using namespace wf::bench;

namespace {

/// One queued copy of `source` into `folder`, from start() until the operation has finished,
/// the GUI thread waiting in its event loop as the app's does.
double timeQueued(FileTransferService &service, const QString &source, const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QUuid id;
    auto finished = [&] {
        const FileTransferOperation *operation = service.operation(id);
        return operation && isFinished(operation->status);
    };
    const QMetaObject::Connection watching = QObject::connect(&service, &FileTransferService::operationsChanged, &loop, [&] {
        if (finished())
            loop.quit();
    });
    id = service.start(FileTransferKind::copy, {platform::fileUrl(source)}, platform::fileUrl(folder));
    if (!finished())
        loop.exec();
    QObject::disconnect(watching);
    const FileTransferOperation *operation = service.operation(id);
    if (operation->status != FileTransferStatus::completed)
        std::fprintf(stderr, "copy failed: %s\n", qPrintable(operation->items.value(0).error.value_or(QString())));
    return msSince(timer);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    // As `cp`: nothing read back.
    defaults.setString(QLatin1String(CopyVerification::kDefaultsKey), CopyVerification::rawValue(CopyVerification::Choice::never));
    FileTransferService service(platform::TimeSource::system());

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
        QString source;
        QString peer;
        double target;
    };
    const Bench benches[] = {
        {"1 GiB file", big, QStringLiteral("cp -a %1 %2/big.bin && sync").arg(shellQuoted(big), q), 1.3},
        {"20,000 files of 4 KiB", small, QStringLiteral("cp -a %1 %2/small && sync").arg(shellQuoted(small), q), 1.65},
    };
    for (const Bench &bench : benches) {
        std::vector<double> ours, peer;
        for (int run = 0; run < 3; ++run) {
            trees.clear();
            ours.push_back(timeQueued(service, bench.source, out));
            trees.clear();
            peer.push_back(timeShell(bench.peer));
        }
        reportRatio(bench.name, median(ours), median(peer), bench.target);
    }
    platform::DefaultsStore::setShared(nullptr);
    return 0;
}
