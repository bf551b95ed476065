// Moving items into a folder of the same file system through FileOperations::transfer (the
// filter with links resolved, the collision look, the renames off the GUI thread, the activity
// entry and the undo step) against `mv src/* dst/` on a copy of the same tree, in the same run
// (median of three runs each):
//   10,000 small files   (target ≤ 2×)
//
//   bench_move_into_folder [folder for the temp tree]   (default: the current folder)

#include "BenchServices.h"
#include "BenchTiming.h"
#include "CopyTrees.h"
#include "activity/ActivityLog.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "platform/UndoManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace wf;
using namespace wf::bench;

namespace {

constexpr int kFiles = 10000;

QCoro::Task<> moveAll(QList<QUrl> sources, QUrl destination, platform::UndoManager *undo, bool *done)
{
    QCoro::Task<int> moving = FileOperations::transfer(sources, destination, undo, FileTransferKind::copy);
    const int moved = co_await std::move(moving);
    if (moved != kFiles)
        std::fprintf(stderr, "moved %d of %d\n", moved, kFiles);
    *done = true;
}

/// One transfer of every file of `source` into `destination`, the GUI thread in its event loop.
double timeTransfer(const QString &source, const QString &destination)
{
    QList<QUrl> sources;
    for (const QString &name : QDir(source).entryList(QDir::Files))
        sources.append(platform::fileUrl(source + u'/' + name));
    platform::UndoManager undo;
    QElapsedTimer timer;
    timer.start();
    bool done = false;
    GuiStalls stalls;
    QCoro::Task<> running = moveAll(sources, platform::fileUrl(destination), &undo, &done);
    runEventsUntil([&done] { return done; }, stalls);
    if (stalls.longestMs > 100)
        std::fprintf(stderr, "the GUI thread stalled for %.0f ms\n", stalls.longestMs);
    return msSince(timer);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchServices services;

    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir scratch(base + QStringLiteral("/wf-bench-move-XXXXXX"));
    if (!scratch.isValid())
        return 1;
    const QString root = platform::canonicalPath(scratch.path());
    std::vector<double> ours, peer;
    for (int run = 0; run < 3; ++run) {
        const QString tree = root + QStringLiteral("/run%1").arg(run);
        if (!writeFlatFiles(tree + QStringLiteral("/ours/src"), kFiles) || !QDir().mkpath(tree + QStringLiteral("/ours/dst"))
            || !writeFlatFiles(tree + QStringLiteral("/peer/src"), kFiles) || !QDir().mkpath(tree + QStringLiteral("/peer/dst"))) {
            std::fprintf(stderr, "could not make the trees\n");
            return 1;
        }
        ours.push_back(timeTransfer(tree + QStringLiteral("/ours/src"), tree + QStringLiteral("/ours/dst")));
        peer.push_back(timeShell(QStringLiteral("cd %1 && mv src/* dst/").arg(shellQuoted(tree + QStringLiteral("/peer")))));
        ActivityLog::clearEntries();
    }
    reportRatio("10,000 files moved", median(ours), median(peer), 2.0);
    return 0;
}
