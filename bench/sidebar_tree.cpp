// Unfolds a folder of 20 000 subfolders in the sidebar's folder tree until the view has drawn
// its first screen of lines, against `find DIR -mindepth 1 -maxdepth 1 -type d` over the same
// folder in the same run. Each is run once to warm the caches, then the median of five runs is
// taken. Target: at most three times the time of find (the tree also sorts by the collation
// and draws).
//
//   bench/bench_sidebar_tree   (the folder is made once, under the build tree)

#include "BenchTiming.h"

#include "platform/Paths.h"
#include "sidebar/FolderTreeModel.h"
#include "sidebar/TreeStore.h"
#include "sidebar/widgets/SidebarTree.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <vector>

#include <sys/stat.h>

namespace {

QString makeSubfolders(int count)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/sidebar-tree-20000");
    if (QFile::exists(dir + QStringLiteral("/.made")))
        return dir;
    std::printf("making %d folders in %s …\n", count, qPrintable(dir));
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i)
        ::mkdir(QFile::encodeName(dir + QStringLiteral("/folder %1").arg(i)).constData(), 0755);
    QFile(dir + QStringLiteral("/.made")).open(QIODevice::WriteOnly);
    return dir;
}

double unfold(const QString &folder)
{
    wf::TreeStore store;
    const QUrl url = wf::TreeStore::canonicalURL(wf::platform::fileUrl(folder));
    wf::SidebarTree view(store, nullptr, std::nullopt, {url});
    view.resize(240, 900);
    view.show();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    store.toggleExpanded(url);
    while (!store.children().contains(url))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    view.repaint();
    return wf::bench::msSince(clock);
}

/// The store's listing alone, without a view: what the tree itself adds is the difference.
double listOnly(const QString &folder)
{
    wf::TreeStore store;
    const QUrl url = wf::TreeStore::canonicalURL(wf::platform::fileUrl(folder));
    QElapsedTimer clock;
    clock.start();
    store.toggleExpanded(url);
    while (!store.children().contains(url))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return wf::bench::msSince(clock);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = makeSubfolders(20000);
    const QString find = QStringLiteral("find %1 -mindepth 1 -maxdepth 1 -type d > /dev/null").arg(wf::bench::shellQuoted(folder));
    (void)unfold(folder);
    (void)wf::bench::timeShell(find);
    std::vector<double> ours, peer, store;
    for (int round = 0; round < 5; ++round) {
        ours.push_back(unfold(folder));
        store.push_back(listOnly(folder));
        peer.push_back(wf::bench::timeShell(find));
    }
    const double mine = wf::bench::median(ours), theirs = wf::bench::median(peer);
    std::printf("unfold 20000 and draw: %.1f ms (the store's listing alone %.1f ms)   find: %.1f ms   ratio %.2f (target at "
                "most 3.00) %s\n",
                mine, wf::bench::median(store), theirs, mine / theirs, mine <= 3 * theirs ? "met" : "MISSED");
    return 0;
}
