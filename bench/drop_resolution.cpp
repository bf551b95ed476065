// Resolving a drop of 10,000 files that already exist (PendingDrop::resolveURLs: the staging
// folder, the existence round on the pool, the sandbox check, the preparing ticket, the GUI
// thread in its event loop) against `find DIR -maxdepth 1 -printf '%p\n'` listing the same
// folder, in the same run (median of five runs each):
//   10,000 existing files   (target ≤ 3×)
//
//   bench_drop_resolution [folder for the temp tree]   (default: the current folder)

#include "BenchServices.h"
#include "BenchTiming.h"
#include "CopyTrees.h"
#include "operations/FileTransferService.h"
#include "operations/PendingDrop.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace wf;
using namespace wf::bench;

namespace {

constexpr int kFiles = 10000;

/// `kFiles` files of a few bytes directly in `folder`, their URLs in creation order.
QList<QUrl> makeFlatFiles(const QString &folder)
{
    QList<QUrl> urls;
    if (!writeFlatFiles(folder, kFiles))
        return urls;
    for (int i = 0; i < kFiles; ++i)
        urls.append(platform::fileUrl(folder + QStringLiteral("/note-%1.txt").arg(i)));
    return urls;
}

QCoro::Task<> resolveAll(PendingDrop drop, qsizetype *resolved, bool *done)
{
    QCoro::Task<QList<QUrl>> resolving = PendingDrop::resolveURLs(std::move(drop), PendingDrop::kPollAttempts,
                                                                  PendingDrop::kPollInterval, platform::TimeSource::system());
    const QList<QUrl> urls = co_await std::move(resolving);
    *resolved = urls.size();
    *done = true;
}

/// One drop of `urls`, from the staging folder to the resolved list.
double timeDrop(const QList<QUrl> &urls)
{
    QElapsedTimer timer;
    timer.start();
    PendingDrop drop;
    drop.directURLs = urls;
    drop.staging = makeDropStagingFolder();
    qsizetype resolved = 0;
    bool done = false;
    GuiStalls stalls;
    QCoro::Task<> running = resolveAll(std::move(drop), &resolved, &done);
    runEventsUntil([&done] { return done; }, stalls);
    const double ms = msSince(timer);
    if (resolved != urls.size())
        std::fprintf(stderr, "resolved %lld of %lld\n", static_cast<long long>(resolved), static_cast<long long>(urls.size()));
    if (stalls.longestMs > 50)
        std::fprintf(stderr, "the GUI thread stalled for %.0f ms\n", stalls.longestMs);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const BenchServices services;

    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir scratch(base + QStringLiteral("/wf-bench-drop-XXXXXX"));
    if (!scratch.isValid())
        return 1;
    const QString folder = platform::canonicalPath(scratch.path()) + QStringLiteral("/dropped");
    const QList<QUrl> urls = makeFlatFiles(folder);
    if (urls.size() != kFiles) {
        std::fprintf(stderr, "could not make the files\n");
        return 1;
    }
    // One pass each to warm the caches both sides read.
    timeDrop(urls);
    timeShell(QStringLiteral("find %1 -maxdepth 1 -printf '%p\\n'").arg(shellQuoted(folder)));
    std::vector<double> ours, peer;
    for (int run = 0; run < 5; ++run) {
        ours.push_back(timeDrop(urls));
        peer.push_back(timeShell(QStringLiteral("find %1 -maxdepth 1 -printf '%p\\n'").arg(shellQuoted(folder))));
    }
    reportRatio("10,000 existing files", median(ours), median(peer), 3.0);
    return 0;
}
