// Renaming 10,000 empty files in a fresh folder as one batch (FileOperations::applyRenames: the
// names checked, the order worked out, one job on the pool, the panes told and one entry) against
// Perl's rename doing the same renames on a second copy of the tree, in the same run (median of
// three runs each). Our engine also shifts a numbering by one (every plan a chain) and reverses
// the names (5,000 swaps, each through a temporary name).
//   plain batch ≤ 1.5 × rename;   chains ≤ 2 × our plain batch;   swaps ≤ 3 × our plain batch
//
//   bench_batch_rename [--with-mv-loop] [folder for the temp trees]   (default: the current folder)
// --with-mv-loop also times a shell loop of `mv -n` over 1,000 of the files, for scale.

#include "BenchServices.h"
#include "BenchTiming.h"
#include "CopyTrees.h"
#include "activity/ActivityLog.h"
#include "operations/FileOperations.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace wf;
using namespace wf::bench;

namespace {

constexpr int kFiles = 10000;

QString numbered(int i) { return QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QChar(u'0')); }

bool writeEmptyFiles(const QString &folder)
{
    return wf::bench::writeEmptyFiles(folder, kFiles, numbered);
}

QCoro::Task<> applying(QList<FileOperations::RenamePlan> plans, bool *done)
{
    QCoro::Task<FileOperations::BatchRenameOutcome> renaming = FileOperations::applyRenames(plans);
    const FileOperations::BatchRenameOutcome outcome = co_await std::move(renaming);
    if (outcome.failure || outcome.applied.size() != plans.size())
        std::fprintf(stderr, "renamed %lld of %lld\n", qint64(outcome.applied.size()), qint64(plans.size()));
    *done = true;
}

/// One batch of the plans `newName` gives for each file of `folder`, the GUI thread in its loop.
double timeBatch(const QString &folder, const std::function<QString(int)> &newName)
{
    QList<FileOperations::RenamePlan> plans;
    for (int i = 0; i < kFiles; ++i)
        plans.append({platform::fileUrl(folder + u'/' + numbered(i)), newName(i)});
    QElapsedTimer timer;
    timer.start();
    bool done = false;
    GuiStalls stalls;
    QCoro::Task<> running = applying(plans, &done);
    runEventsUntil([&done] { return done; }, stalls);
    const double ms = msSince(timer);
    if (stalls.longestMs > 100)
        std::fprintf(stderr, "the GUI thread stalled for %.0f ms\n", stalls.longestMs);
    ActivityLog::clearEntries();
    return ms;
}

void report(const char *name, double ours, double base, double target, const char *baseName)
{
    std::printf("%-28s wrenfold %9.1f ms   %s %9.1f ms   ratio %.2f (target ≤ %.2f) %s\n", name, ours, baseName, base,
                ours / base, target, ours / base <= target ? "ok" : "OVER");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchServices services;
    bool withMvLoop = false;
    QString base = QDir::currentPath();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--with-mv-loop") == 0)
            withMvLoop = true;
        else
            base = QString::fromLocal8Bit(argv[i]);
    }
    if (QStandardPaths::findExecutable(QStringLiteral("rename")).isEmpty()) {
        std::fprintf(stderr, "needs Perl's rename (Debian package rename)\n");
        return 1;
    }
    QTemporaryDir scratch(base + QStringLiteral("/wf-bench-batch-rename-XXXXXX"));
    if (!scratch.isValid())
        return 1;
    const QString root = platform::canonicalPath(scratch.path());
    std::vector<double> plain, peer, chains, swaps, mvLoop;
    for (int run = 0; run < 3; ++run) {
        const QString tree = root + QStringLiteral("/run%1").arg(run);
        const QString ours = tree + QStringLiteral("/ours"), theirs = tree + QStringLiteral("/peer");
        const QString shifted = tree + QStringLiteral("/shift"), reversed = tree + QStringLiteral("/reverse");
        if (!writeEmptyFiles(ours) || !writeEmptyFiles(theirs) || !writeEmptyFiles(shifted) || !writeEmptyFiles(reversed)) {
            std::fprintf(stderr, "could not make the trees\n");
            return 1;
        }
        ::sync();
        plain.push_back(timeBatch(ours, [](int i) { return QStringLiteral("IMG_%1_edited.jpg").arg(i, 5, 10, QChar(u'0')); }));
        peer.push_back(timeShell(QStringLiteral("cd %1 && rename 's/\\.jpg\\z/_edited.jpg/' -- *").arg(shellQuoted(theirs))));
        chains.push_back(timeBatch(shifted, [](int i) { return numbered(i + 1); }));
        swaps.push_back(timeBatch(reversed, [](int i) { return numbered(kFiles - 1 - i); }));
        if (withMvLoop) {
            const QString loop = tree + QStringLiteral("/loop");
            if (!writeEmptyFiles(loop))
                return 1;
            mvLoop.push_back(timeShell(QStringLiteral("cd %1 && for f in IMG_00[0-9][0-9][0-9].jpg; do mv -n -- \"$f\" \"${f%.jpg}_edited.jpg\"; done")
                                           .arg(shellQuoted(loop))));
        }
    }
    const double ourPlain = median(plain);
    report("10,000 suffixed", ourPlain, median(peer), 1.5, "rename");
    report("10,000 shifted (chains)", median(chains), ourPlain, 2.0, "plain  ");
    report("5,000 swaps", median(swaps), ourPlain, 3.0, "plain  ");
    if (withMvLoop)
        std::printf("%-28s mv -n loop %9.1f ms (1,000 files; rename does 10,000 in %.1f ms)\n", "shell loop", median(mvLoop),
                    median(peer));
    return 0;
}
