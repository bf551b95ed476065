// Shows a folder of 100,000 entries (10,000 of them folders) in the Drawer, through
// loadFolder() until folderItems is set, and times it against `ls -1 --group-directories-first`
// on the same folder, which also reads every entry's kind and sorts folders first. Each runs
// once to warm the caches, then the median of five runs counts. Target: at most 2 times ls.
// The shared listing and the Drawer's sort are also timed alone, to show where the time goes.
//
//   bench_drawer_listing

#include "BenchTiming.h"
#include "drawer/DrawerService.h"
#include "model/FileItemReader.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wf;

namespace {

QString makeFolder()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/drawer-listing-100k");
    const QString done = dir + QStringLiteral("/.made");
    if (QFile::exists(done))
        return dir;
    std::printf("making 100,000 entries (10,000 folders) in %s …\n", qPrintable(dir));
    std::fflush(stdout);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    for (int i = 0; i < 100000; ++i) {
        const QByteArray path = (dir + QStringLiteral("/entry %1").arg(i) + (i % 10 == 0 ? QString() : QStringLiteral(".txt"))).toUtf8();
        if (i % 10 == 0)
            ::mkdir(path.constData(), 0755);
        else if (const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644); fd >= 0)
            ::close(fd);
    }
    QFile(done).open(QIODevice::WriteOnly);
    return dir;
}

/// Shows `folder` in a fresh Drawer and waits for its listing; the time in ms.
double showOnce(const QUrl &folder, qsizetype &items)
{
    platform::MemoryDefaultsStore store;
    DrawerService drawer(store);
    QEventLoop loop;
    QObject::connect(&drawer, &DrawerService::folderItemsChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    drawer.showFolder(folder);
    loop.exec();
    const double ms = bench::msSince(timer);
    items = drawer.folderItems().size();
    return ms;
}

/// The two halves of a showing, each alone: the shared listing, then the Drawer's sort.
std::pair<double, double> halves(const QUrl &folder)
{
    QElapsedTimer timer;
    timer.start();
    FileItemReader::Listing listing = FileItemReader::listFolderNow(folder, false, false, platform::CancelToken());
    const double listed = bench::msSince(timer);
    timer.restart();
    const QList<FileItem> sorted = DrawerService::sortedForFolder(std::move(listing).value_or(QList<FileItem>()));
    return {listed, bench::msSince(timer)};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString dir = makeFolder();
    const QUrl folder = platform::fileUrl(dir);
    const QString command = QStringLiteral("ls -1 --group-directories-first %1").arg(bench::shellQuoted(dir));

    qsizetype items = 0;
    std::vector<double> ours;
    std::vector<double> ls;
    std::vector<double> listings;
    std::vector<double> sorts;
    showOnce(folder, items);
    bench::timeShell(command);
    for (int run = 0; run < 5; ++run) {
        ours.push_back(showOnce(folder, items));
        ls.push_back(bench::timeShell(command));
        const auto [listed, sorted] = halves(folder);
        listings.push_back(listed);
        sorts.push_back(sorted);
    }
    const double mine = bench::median(ours);
    const double peer = bench::median(ls);
    std::printf("%lld items in %s\n", static_cast<long long>(items), qPrintable(dir));
    std::printf("  loadFolder until folderItems   %8.1f ms\n", mine);
    std::printf("  ls -1 --group-directories-first %7.1f ms\n", peer);
    std::printf("    of ours: the listing alone    %8.1f ms, the sort alone %.1f ms\n", bench::median(listings), bench::median(sorts));
    std::printf("  ratio %.2f (target <= 2)\n", mine / peer);
    bench::verdict("at most 2x ls", mine <= 2 * peer);
    return 0;
}
