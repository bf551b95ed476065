// Asks whether a folder of 200 000 files and no folder holds a folder, as the sidebar's tree
// does for each row it shows, against `find DIR -mindepth 1 -maxdepth 1 -type d -print -quit`
// in the same run. Each is run once to warm the caches, then the median of five runs is taken.
// Target: at most the time of find.
//
//   bench/bench_tree_probe   (the folder is made once, under the build tree)

#include "BenchFolders.h"
#include "BenchTiming.h"

#include "sidebar/TreeStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = wf::bench::makeFolder(QStringLiteral("tree-probe-200000"), 200000, false);
    const QString find = QStringLiteral("find %1 -mindepth 1 -maxdepth 1 -type d -print -quit").arg(wf::bench::shellQuoted(folder));

    bool answer = wf::TreeStore::hasSubfolder(folder);
    (void)wf::bench::timeShell(find);
    std::vector<double> ours, peer;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        clock.start();
        answer = wf::TreeStore::hasSubfolder(folder);
        ours.push_back(wf::bench::msSince(clock));
        peer.push_back(wf::bench::timeShell(find));
    }
    const double mine = wf::bench::median(ours), theirs = wf::bench::median(peer);
    std::printf("probe: %.1f ms (answer %s)   find: %.1f ms   ratio %.2f (target at most 1.00) %s\n", mine,
                answer ? "yes" : "no", theirs, mine / theirs, mine <= theirs ? "met" : "MISSED");
    return 0;
}
