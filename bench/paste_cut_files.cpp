// Cutting 10,000 small files and pasting them into another folder of the same file system
// through FileOperations::paste (the clipboard read, the filter with links resolved, the
// locked-items and collision looks, the renames off the GUI thread, the activity entry and the
// undo step) against `mv src/* dst/` on a copy of the same tree, in the same run (median of
// three runs each):
//   10,000 small files   (target ≤ 2×)
//
//   bench_paste_cut_files [folder for the temp tree]   (default: the current folder)

#include "BenchServices.h"
#include "BenchTiming.h"
#include "CopyTrees.h"
#include "activity/ActivityLog.h"
#include "operations/FileClipboard.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "platform/UndoManager.h"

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

QCoro::Task<> pasteAll(QUrl destination, platform::UndoManager *undo, bool *done)
{
    QCoro::Task<QList<QUrl>> pasting = FileOperations::paste(&FileClipboard::shared(), destination, undo);
    const QList<QUrl> pasted = co_await std::move(pasting);
    if (pasted.size() != kFiles)
        std::fprintf(stderr, "pasted %lld of %d\n", static_cast<long long>(pasted.size()), kFiles);
    *done = true;
}

/// Cuts every file of `source` and pastes them into `destination`, the GUI thread in its event
/// loop; the cut is part of the time, as the person's Cut is.
double timeCutAndPaste(const QString &source, const QString &destination)
{
    QElapsedTimer timer;
    timer.start();
    QList<QUrl> sources;
    for (const QString &name : QDir(source).entryList(QDir::Files))
        sources.append(platform::fileUrl(source + u'/' + name));
    FileClipboard::shared().cut(sources);
    platform::UndoManager undo;
    bool done = false;
    GuiStalls stalls;
    QCoro::Task<> running = pasteAll(platform::fileUrl(destination), &undo, &done);
    runEventsUntil([&done] { return done; }, stalls);
    if (stalls.longestMs > 100)
        std::fprintf(stderr, "the GUI thread stalled for %.0f ms\n", stalls.longestMs);
    return msSince(timer);
}

} // namespace

int main(int argc, char **argv)
{
    // The clipboard needs a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const BenchServices services;

    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir scratch(base + QStringLiteral("/wf-bench-paste-XXXXXX"));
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
        ours.push_back(timeCutAndPaste(tree + QStringLiteral("/ours/src"), tree + QStringLiteral("/ours/dst")));
        peer.push_back(timeShell(QStringLiteral("cd %1 && mv src/* dst/").arg(shellQuoted(tree + QStringLiteral("/peer")))));
        if (!QDir(tree + QStringLiteral("/ours/src")).isEmpty())
            std::fprintf(stderr, "run %d left files behind\n", run);
        ActivityLog::clearEntries();
    }
    reportRatio("10,000 files cut and pasted", median(ours), median(peer), 2.0);
    return 0;
}
