// The index crawler and the index file, on /usr and on a generated tree of a million entries
// (50,000 folders, five levels), warm, in the same run as the peers:
// - our walk with 1, 2, 4 and 8 threads against `updatedb.plocate` (pruning turned off) and
//   `find ROOT -xdev -printf '%s %T@ %p\n'`; goal: the walk with min(processors, 8) threads no
//   slower than either;
// - the index file's bytes per row against plocate's database per entry; goal: at most 2.2×;
// - the memory a loaded index holds against its file's bytes; goal: at most 1.2×;
// - reading the file against `cat FILE > /dev/null` and writing it against `cp FILE COPY`;
//   goal: at most 2× each.
// Prints every ratio and the thread count at which the walk stops getting faster.

#include "BenchTiming.h"
#include "IndexBench.h"

#include "search/FileIndexFile.h"
#include "search/IndexCrawler.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>

#include <cstdio>
#include <vector>

using namespace wf;

namespace {

constexpr int kRuns = 3;

double medianOf(const std::function<double()> &run)
{
    std::vector<double> times;
    run(); // warm
    for (int i = 0; i < kRuns; ++i)
        times.push_back(run());
    return bench::median(times);
}

bool report(const char *what, double ours, double theirs, double most)
{
    const double ratio = ours / theirs;
    std::printf("  %-34s %9.1f ms vs %9.1f ms   ratio %.2f (goal ≤ %.1f) %s\n", what, ours, theirs, ratio, most,
                ratio <= most ? "met" : "MISSED");
    return ratio <= most;
}

bool benchTree(const QString &root)
{
    std::printf("%s\n", qPrintable(root));
    const IndexScope scope{{root}, true};
    const QString folder = QCoreApplication::applicationDirPath();
    bool met = true;

    FileIndex index;
    double best = 1e18;
    int fastest = 1;
    double previous = 1e18;
    int stopsAt = 0;
    const int processors = std::clamp(QThread::idealThreadCount(), 1, 8);
    double atProcessors = 0;
    for (const int threads : {1, 2, 4, 8}) {
        const double ms = medianOf([&] {
            QElapsedTimer timer;
            timer.start();
            index = IndexCrawler::walk(scope, threads, {}, 0.4, {}, IndexCrawler::Priority::utility);
            return bench::msSince(timer);
        });
        std::printf("  walk, %d threads: %9.1f ms (%u rows)\n", threads, ms, index.count());
        if (ms < best) {
            best = ms;
            fastest = threads;
        }
        if (!stopsAt && ms > previous * 0.95)
            stopsAt = threads;
        previous = ms;
        if (threads <= processors)
            atProcessors = ms;
    }
    std::printf("  the walk stops getting faster at %d threads (fastest: %d)\n", stopsAt ? stopsAt : 8, fastest);

    const QString plocateDb = folder + QStringLiteral("/index_crawl.plocate.db");
    const double updatedb = medianOf([&] {
        return bench::timeShell(QStringLiteral("updatedb.plocate -l 0 -U %1 -o %2 --prunepaths '' --prunefs '' --prunenames ''")
                                    .arg(bench::shellQuoted(root), bench::shellQuoted(plocateDb)));
    });
    const double find = medianOf([&] {
        return bench::timeShell(QStringLiteral("find %1 -xdev -printf '%s %T@ %p\\n' > /dev/null").arg(bench::shellQuoted(root)));
    });
    met = report("walk vs updatedb.plocate", atProcessors, updatedb, 1.0) && met;
    met = report("walk vs find", atProcessors, find, 1.0) && met;

    const QString file = folder + QStringLiteral("/index_crawl.wfindex");
    FileIndexFile::Metadata metadata;
    metadata.scope = scope;
    metadata.savedAt = QDateTime::currentDateTimeUtc();
    metadata.walkedAt = metadata.savedAt;
    metadata.eventIDs.insert(QStringLiteral("host"), 0);
    metadata.fold = FileIndexFile::currentFoldVersion();
    const double write = medianOf([&] {
        QElapsedTimer timer;
        timer.start();
        if (!FileIndexFile::write(index, metadata, file))
            std::printf("  the write failed\n");
        return bench::msSince(timer);
    });
    const QString copy = file + QStringLiteral(".copy");
    const double cp = medianOf([&] {
        return bench::timeShell(QStringLiteral("cp %1 %2").arg(bench::shellQuoted(file), bench::shellQuoted(copy)));
    });
    qint64 loadedBytes = 0;
    const double read = medianOf([&] {
        QElapsedTimer timer;
        timer.start();
        const auto contents = FileIndexFile::read(file);
        const double ms = bench::msSince(timer);
        loadedBytes = contents ? bench::indexBytes(contents->index) : 0;
        return ms;
    });
    const double cat = medianOf([&] { return bench::timeShell(QStringLiteral("cat %1 > /dev/null").arg(bench::shellQuoted(file))); });
    met = report("read vs cat", read, cat, 2.0) && met;
    met = report("write vs cp", write, cp, 2.0) && met;

    const qint64 fileBytes = QFileInfo(file).size();
    const qint64 plocateBytes = QFileInfo(plocateDb).size();
    const double ours = double(fileBytes) / index.count();
    const double theirs = double(plocateBytes) / index.count();
    std::printf("  file: %.1f bytes per row; plocate: %.1f bytes per entry   ratio %.2f (goal ≤ 2.2) %s\n", ours, theirs,
                ours / theirs, ours / theirs <= 2.2 ? "met" : "MISSED");
    met = ours / theirs <= 2.2 && met;
    const double memory = double(loadedBytes) / double(fileBytes);
    std::printf("  loaded index: %.1f MB for a %.1f MB file   ratio %.2f (goal ≤ 1.2) %s\n", loadedBytes / 1e6,
                fileBytes / 1e6, memory, memory <= 1.2 ? "met" : "MISSED");
    met = memory <= 1.2 && met;
    QFile::remove(copy);
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const QStringList roots = arguments.isEmpty() ? QStringList{QStringLiteral("/usr"), bench::generatedTree()} : arguments;
    bool met = true;
    for (const QString &root : roots)
        met = benchTree(platform::resolvingSymlinks(root)) && met;
    std::printf("goals: %s\n", met ? "all met" : "some missed");
    return 0;
}
