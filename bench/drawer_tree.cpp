// Lists the subfolders of a folder holding 50,000 folders and 50,000 files, as the Drawer's
// tree of places unfolds it (names only, sorted as people read them), and times it against
// `find DIR -mindepth 1 -maxdepth 1 -type d ! -name '.*'` on the same folder. Each runs once to
// warm the caches, then the median of five runs counts. Target: at most 2 times find, which
// does not sort.
//
//   bench_drawer_tree

#include "BenchTiming.h"
#include "drawer/DrawerTree.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wf;

namespace {

QString makeTree()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/drawer-tree-100k");
    const QString done = dir + QStringLiteral("/.made");
    if (QFile::exists(done))
        return dir;
    std::printf("making 50,000 folders and 50,000 files in %s …\n", qPrintable(dir));
    std::fflush(stdout);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    for (int i = 0; i < 50000; ++i) {
        ::mkdir((dir + QStringLiteral("/Folder %1").arg(i)).toUtf8().constData(), 0755);
        if (const int fd = ::open((dir + QStringLiteral("/file %1.txt").arg(i)).toUtf8().constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644); fd >= 0)
            ::close(fd);
    }
    QFile(done).open(QIODevice::WriteOnly);
    return dir;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = makeTree();
    const QUrl folder = platform::fileUrl(dir);

    qsizetype found = 0;
    std::vector<double> ours;
    std::vector<double> find;
    const QString command = QStringLiteral("find %1 -mindepth 1 -maxdepth 1 -type d ! -name '.*'").arg(bench::shellQuoted(dir));
    DrawerTree::subfolders(folder);
    bench::timeShell(command);
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        found = DrawerTree::subfolders(folder).size();
        ours.push_back(bench::msSince(timer));
        find.push_back(bench::timeShell(command));
    }
    const double mine = bench::median(ours);
    const double peer = bench::median(find);
    std::printf("%lld subfolders of %s\n", static_cast<long long>(found), qPrintable(dir));
    std::printf("  DrawerTree::subfolders %8.1f ms\n", mine);
    std::printf("  find -type d           %8.1f ms\n", peer);
    std::printf("  ratio %.2f (target <= 2)\n", mine / peer);
    bench::verdict("at most 2x find", mine <= 2 * peer);
    return 0;
}
