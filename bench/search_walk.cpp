// A search of a folder the index does not hold: 200,000 files in 10,000 folders (made once in
// the build tree), a word in 1% of the names, warm, median of 5, against
// `find ROOT -xdev -printf '%s %T@ %p\n'` in the same run. Goals: the final update at most
// 1.2 × find; the first update within 0.35 s; the walk with its progress steps at most 1.1 ×
// the same walk without them.

#include "BenchServices.h"
#include "BenchTiming.h"

#include "platform/Paths.h"
#include "search/SearchIndex.h"
#include "search/SearchRun.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace wf;

namespace {

// Counts only the timed rounds; medianWalk and the find loop each add one untimed warm-up, and the
// odd number gives the median a middle value.
constexpr int kRuns = 5;

// Returns the tree's root, building it only when the marker file is absent. The marker is written
// last, so a build that was interrupted leaves none and the next start begins again from an empty
// folder.
QString madeTree()
{
    const QString root = QCoreApplication::applicationDirPath() + QStringLiteral("/search_walk_tree");
    // The marker sits beside the tree, not in it, so neither the search nor find meets it as an
    // extra entry.
    const QString done = root + QStringLiteral(".complete");
    if (QFile::exists(done))
        return root;
    std::printf("making %s …\n", qPrintable(root));
    QDir(root).removeRecursively();
    for (int folder = 0; folder < 10'000; ++folder) {
        // Spreads the folders as 100 groups of 100: folder 4217 becomes g42/f4217.
        const QString path = root + QStringLiteral("/g%1/f%2").arg(folder / 100).arg(folder);
        QDir().mkpath(path);
        for (int file = 0; file < 20; ++file) {
            // Numbers the files through the whole tree, so every hundredth is a match. Folder 5,
            // file 0 gives 100 and the name quasar-100.dat; file 1 gives 101 and item-101.dat.
            // That makes 2,000 matches, one in every fifth folder.
            const int i = folder * 20 + file;
            const QString name = i % 100 == 0 ? QStringLiteral("/quasar-%1.dat").arg(i) : QStringLiteral("/item-%1.dat").arg(i);
            const int fd = ::open(platform::nativePath(path + name)->constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close(fd);
        }
    }
    QFile marker(done);
    marker.open(QIODevice::WriteOnly);
    return root;
}

struct Timing {
    double first = 0;
    double last = 0;
    int total = 0;
};

// Runs one search to its finished update. The callback stamps the first update as it arrives; the
// last is stamped when the event loop turn that delivered the finished update returns.
Timing timeWalk(const QString &root)
{
    Timing timing;
    QList<SearchRun::Update> received;
    auto run = std::make_shared<SearchRun>();
    run->text = QStringLiteral("quasar");
    run->scope = platform::fileUrl(root);
    run->memory = std::make_shared<SearchWalkMemory>();
    // The order counts here: the query is built from the text, and the route from the query and
    // the scope.
    run->query = SearchRun::makeQuery(run->text, run->options);
    run->route = SearchRun::routeFor(run->query, run->options, run->scope);
    QElapsedTimer timer;
    run->onUpdate = [&](const SearchRun::Update &update) {
        if (received.isEmpty())
            timing.first = bench::msSince(timer);
        received.append(update);
    };
    timer.start();
    run->start();
    while (received.isEmpty() || !received.last().isFinished)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    timing.last = bench::msSince(timer);
    timing.total = received.last().total;
    return timing;
}

Timing medianWalk(const QString &root)
{
    // This result is dropped; the walk only warms the file system caches for the timed ones.
    timeWalk(root);
    std::vector<double> first;
    std::vector<double> last;
    Timing timing;
    for (int i = 0; i < kRuns; ++i) {
        timing = timeWalk(root);
        first.push_back(timing.first);
        last.push_back(timing.last);
    }
    // The two medians are taken separately, so they may come from different rounds. The total is
    // that of the last round.
    timing.first = bench::median(first);
    timing.last = bench::median(last);
    return timing;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::BenchServices services;
    // By default find does not follow a symlink given as its starting point, so both sides get the
    // resolved path.
    const QString root = platform::resolvingSymlinks(madeTree());
    // An index that holds nothing of the tree: the search walks it.
    SearchIndex::shared().setSnapshotForTesting(std::make_shared<const FileIndex>());

    const QString find = QStringLiteral("find %1 -xdev -printf '%s %T@ %p\\n' > /dev/null").arg(bench::shellQuoted(root));
    bench::timeShell(find);
    std::vector<double> finds;
    for (int i = 0; i < kRuns; ++i)
        finds.push_back(bench::timeShell(find));
    const double peer = bench::median(finds);

    const Timing on = medianWalk(root);
    // The plain walks above must be measured before this, as the setting is static and holds for
    // later runs until the next call.
    SearchRun::setLocalWalkLimitsForTesting(-1, 1e9);
    const Timing off = medianWalk(root);
    SearchRun::setLocalWalkLimitsForTesting(-1, -1);

    // With find at 400 ms the final update may take 480 ms.
    const bool lastMet = on.last <= 1.2 * peer;
    const bool firstMet = on.first <= 350;
    const bool progressMet = on.last <= 1.1 * off.last;
    std::printf("%d matches; find %.1f ms\n", on.total, peer);
    std::printf("final update %.1f ms, ratio %.2f (goal 1.2) %s\n", on.last, on.last / peer, lastMet ? "met" : "MISSED");
    std::printf("first update %.1f ms (goal 350 ms) %s\n", on.first, firstMet ? "met" : "MISSED");
    std::printf("without progress %.1f ms: with it %.2f × (goal 1.1) %s\n", off.last, on.last / off.last,
                progressMet ? "met" : "MISSED");
    SearchIndex::shared().setSnapshotForTesting(nullptr);
    return 0;
}
