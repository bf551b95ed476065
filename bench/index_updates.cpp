// Keeping the file-name index current, warm, in the same run as the peers:
// - the sweep of a tree of 100,000 folders (made once in the build tree) against
//   `find ROOT -xdev -type d -newermt @T > /dev/null`; goal: no slower than find;
// - a burst: `cp -r` of a 10,000-file tree into a watched folder, with `inotifywait -m -r` on
//   the same folder; prints our batches against inotifywait's events (about one batch per
//   second of copying); goal: every copied name searchable at most 2.5 s after cp returns;
// - the idle cost: CPU and wall time of one sweep of the generated million-entry tree with
//   nothing changed, what the app spends every 10 minutes.

#include "BenchTiming.h"
#include "IndexBench.h"

#include "search/IndexStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>

#include <sys/resource.h>

#include <cstdio>

using namespace wf;

namespace {


void runUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

double cpuMs()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

/// A started, caught-up store of `root` (walked now, saved beside the build).
std::unique_ptr<IndexStore> storeOf(const QString &root, const QString &name, bool wholeDisks = true)
{
    const QString file = QCoreApplication::applicationDirPath() + QStringLiteral("/index_updates_%1.wfindex").arg(name);
    QFile::remove(file);
    IndexStore::Options options;
    options.wholeDisks = wholeDisks;
    auto store = std::make_unique<IndexStore>(IndexScope{{root}, true}, file, IndexStore::StatusCallback(), options);
    bench::runTask(store->start());
    runUntil([&] { return store->status().state == IndexStore::State::ready; });
    return store;
}

/// Times one sweep of the store to its end: wall and CPU.
std::pair<double, double> timeSweep(IndexStore &store)
{
    const int before = store.sweepsEnded();
    const double cpu = cpuMs();
    QElapsedTimer timer;
    timer.start();
    store.sweepNow();
    runUntil([&] { return store.sweepsEnded() > before; });
    return {bench::msSince(timer), cpuMs() - cpu};
}

QString foldersTree()
{
    const QString root = QCoreApplication::applicationDirPath() + QStringLiteral("/index_folders_tree");
    if (QFile::exists(root + QStringLiteral(".complete")))
        return root;
    std::printf("making 100,000 folders in %s …\n", qPrintable(root));
    std::fflush(stdout);
    QDir().mkpath(root);
    for (int i = 0; i < 100; ++i) {
        for (int k = 0; k < 1000; ++k)
            QDir().mkpath(root + QStringLiteral("/d%1/e%2").arg(i).arg(k));
    }
    QFile(root + QStringLiteral(".complete")).open(QIODevice::WriteOnly);
    return root;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath();

    // The sweep against find over the same folders.
    {
        const QString root = platform::resolvingSymlinks(foldersTree());
        const auto store = storeOf(root, QStringLiteral("folders"));
        timeSweep(*store); // warm
        std::vector<double> ours;
        for (int i = 0; i < 5; ++i)
            ours.push_back(timeSweep(*store).first);
        const qint64 since = QDateTime::currentSecsSinceEpoch() - 3600;
        std::vector<double> theirs;
        for (int i = 0; i < 5; ++i)
            theirs.push_back(bench::timeShell(
                QStringLiteral("find %1 -xdev -type d -newermt @%2 > /dev/null").arg(bench::shellQuoted(root)).arg(since)));
        const double o = bench::median(ours);
        const double t = bench::median(theirs);
        std::printf("sweep of %u rows: %.1f ms; find -type d -newermt: %.1f ms; ratio %.2f (goal ≤ 1) %s\n",
                    store->snapshot()->count(), o, t, o / t, o <= t ? "met" : "MISSED");
    }

    // A burst of 10,000 files copied into a watched folder.
    {
        const QString root = folder + QStringLiteral("/index_burst");
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        const QString source = folder + QStringLiteral("/index_burst_source");
        if (!QFile::exists(source + QStringLiteral("/f9999.txt"))) {
            QDir().mkpath(source);
            for (int i = 0; i < 10'000; ++i)
                QFile(source + QStringLiteral("/f%1.txt").arg(i)).open(QIODevice::WriteOnly);
        }
        // The watched folders (the root is one), as an ordinary user's app has them.
        const auto store = storeOf(platform::resolvingSymlinks(root), QStringLiteral("burst"), false);
        QProcess peer;
        peer.start(QStringLiteral("inotifywait"), {QStringLiteral("-m"), QStringLiteral("-r"), QStringLiteral("-q"),
                                                   QStringLiteral("--format"), QStringLiteral("%e"), root});
        peer.waitForStarted();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 500);
        const int batches = store->batchesApplied();
        QElapsedTimer copying;
        copying.start();
        QProcess cp;
        cp.start(QStringLiteral("cp"), {QStringLiteral("-r"), source, root + QStringLiteral("/copy")});
        while (cp.state() != QProcess::NotRunning)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const double copyMs = bench::msSince(copying);
        QElapsedTimer after;
        after.start();
        const QString last = platform::resolvingSymlinks(root) + QStringLiteral("/copy/f%1.txt");
        runUntil([&] {
            const std::shared_ptr<const FileIndex> index = store->snapshot();
            if (!index)
                return false;
            for (int i = 0; i < 10'000; i += 97) {
                if (!index->row(last.arg(i)))
                    return false;
            }
            return index->row(last.arg(9999)).has_value() || after.elapsed() > 30'000;
        });
        const double searchable = bench::msSince(after);
        peer.terminate();
        peer.waitForFinished();
        const qsizetype events = peer.readAllStandardOutput().count('\n');
        std::printf("burst: cp %.0f ms; %d batches, inotifywait %lld events; all searchable %.0f ms after cp (goal ≤ 2500) %s\n",
                    copyMs, store->batchesApplied() - batches, qlonglong(events), searchable, searchable <= 2500 ? "met" : "MISSED");
    }

    // What a sweep with nothing changed costs on the million-entry tree.
    {
        const auto store = storeOf(platform::resolvingSymlinks(bench::generatedTree()), QStringLiteral("idle"));
        timeSweep(*store);
        const auto [wall, cpu] = timeSweep(*store);
        std::printf("idle sweep of %u rows: %.1f ms wall, %.1f ms CPU\n", store->snapshot()->count(), wall, cpu);
    }
    return 0;
}
