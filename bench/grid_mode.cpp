// The icon grid on big folders, offscreen, in two measures.
//
// 1. A folder of 100,000 files: the time from navigate() to the first painted grid, beside
//    `ls -l` of the folder and beside the list view on it, and the peak memory of a process
//    showing each view. Targets: at most 3 x `ls -l`; peak memory at most 1.1 x the list's.
// 2. Scrolling while thumbnails come: 10,000 JPEGs of 1600 x 1200 (made once with ImageMagick
//    and kept under /tmp), an empty thumbnail folder, the grid at 1440 x 900 scrolled from top
//    to bottom by a thirtieth of the viewport per 16.7 ms tick, every GUI-thread turn timed;
//    then a stock QListView in icon mode over a QStandardItemModel of the same names and type
//    icons, scrolled the same way. Target: no turn longer than 16 ms.
//
//   bench/bench_grid_mode [files] [photos]

#include "BenchFolders.h"
#include "BenchTiming.h"

#include "browser/BrowserState.h"
#include "model/icons/FileIcons.h"
#include "platform/ContentTypes.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "views/widgets/BackgroundContextCollectionView.h"
#include "views/widgets/ContextMenuTableView.h"
#include "views/widgets/FileCollectionView.h"
#include "views/widgets/FileCollectionViewCoordinator.h"
#include "views/widgets/FileTableViewCoordinator.h"
#include "views/widgets/GridView.h"
#include "views/widgets/ListView.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>
#include <QtWidgets/QScrollBar>

#include <cstdio>

namespace {

/// Paints of a viewport, counted.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void waitForListing(wf::BrowserState &pane)
{
    while (pane.isLoading() || pane.listedURL() != pane.currentURL())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

/// One process shows one view on the folder and prints "<ms to first paint> <peak KiB>".
int showOne(const QString &mode, const QString &folder)
{
    wf::BrowserState pane(wf::platform::fileUrl(QFileInfo(folder).path()));
    pane.setViewMode(mode == QLatin1String("grid") ? wf::ViewMode::grid : wf::ViewMode::list);
    QWidget window;
    window.resize(1440, 900);
    QWidget *view = mode == QLatin1String("grid") ? static_cast<QWidget *>(new wf::GridView(&pane, &window))
                                                  : static_cast<QWidget *>(new wf::ListView(&pane, &window));
    view->resize(1440, 900);
    window.show();
    pane.load();
    waitForListing(pane);
    QCoreApplication::processEvents();

    QWidget *viewport = mode == QLatin1String("grid")
                            ? static_cast<wf::GridView *>(view)->collection()->collectionView()->viewport()
                            : static_cast<wf::ListView *>(view)->table()->viewport();
    const auto shown = [&] {
        if (mode == QLatin1String("grid"))
            return static_cast<wf::GridView *>(view)->collection()->coordinator()->items.size();
        return qsizetype(static_cast<wf::ListView *>(view)->coordinator()->rowCount());
    };
    const qsizetype before = shown();
    PaintCounter counter;
    viewport->installEventFilter(&counter);
    QElapsedTimer timer;
    timer.start();
    pane.navigate(wf::platform::fileUrl(folder));
    while (shown() <= before || counter.paints == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (shown() > before && counter.paints == 0)
            viewport->repaint();
    }
    std::printf("%.2f %ld\n", wf::bench::msSince(timer), peakKiB());
    return 0;
}

std::pair<double, long> runChild(const QString &mode, const QString &folder)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--show"), mode, folder});
    child.waitForFinished(-1);
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    if (words.size() < 2)
        return {-1, -1};
    return {words[0].toDouble(), words[1].toLong()};
}

/// Scrolls `bar` from top to bottom, a thirtieth of `page` per 16.7 ms tick, timing every turn.
wf::bench::GuiStalls scrollThrough(QScrollBar *bar, int page)
{
    wf::bench::GuiStalls stalls;
    bar->setValue(0);
    QTimer tick;
    tick.setInterval(17);
    QObject::connect(&tick, &QTimer::timeout, [&] { bar->setValue(bar->value() + std::max(1, page / 30)); });
    tick.start();
    wf::bench::runEventsUntil([&] { return bar->value() >= bar->maximum(); }, stalls);
    return stalls;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 4 && QByteArray(argv[1]) == "--show") {
        QApplication app(argc, argv);
        wf::platform::MemoryDefaultsStore defaults;
        wf::platform::DefaultsStore::setShared(&defaults);
        return showOne(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    // An empty thumbnail folder: the cache goes to a home of this run.
    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + QStringLiteral("/cache")));
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int photos = argc > 2 ? std::atoi(argv[2]) : 10000;
    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);

    // 1. The big folder.
    const QString folder = wf::bench::makeFolder(QStringLiteral("grid-mode-%1").arg(count), count, false);
    std::vector<double> grids, lists, lsTimes;
    long gridPeak = 0;
    long listPeak = 0;
    for (int run = 0; run < 3; ++run) {
        const auto [gridMs, gridKiB] = runChild(QStringLiteral("grid"), folder);
        const auto [listMs, listKiB] = runChild(QStringLiteral("list"), folder);
        grids.push_back(gridMs);
        lists.push_back(listMs);
        gridPeak = std::max(gridPeak, gridKiB);
        listPeak = std::max(listPeak, listKiB);
        lsTimes.push_back(wf::bench::timeShell(QStringLiteral("ls -l ") + wf::bench::shellQuoted(folder)));
    }
    const double grid = wf::bench::median(grids);
    const double list = wf::bench::median(lists);
    const double ls = wf::bench::median(lsTimes);
    std::printf("%d files, median of 3\n", count);
    std::printf("  grid: navigate to first paint %9.2f ms, peak %ld KiB\n", grid, gridPeak);
    std::printf("  list: navigate to first paint %9.2f ms, peak %ld KiB\n", list, listPeak);
    std::printf("  ls -l:                        %9.2f ms\n", ls);
    std::printf("  grid / ls -l: %.2f (target <= 3); grid / list: %.2f; peak grid / list: %.2f (target <= 1.1)\n",
                grid / std::max(ls, 0.001), grid / std::max(list, 0.001), double(gridPeak) / std::max(listPeak, 1L));

    // 2. Scrolling while thumbnails come.
    const QString jpegs = QDir::tempPath() + QStringLiteral("/wrenfold-bench-jpegs-%1").arg(photos);
    // The marker lives beside the folder, so that the folder holds the photos alone.
    if (!QFile::exists(jpegs + QStringLiteral(".done"))) {
        QDir().mkpath(jpegs);
        wf::bench::timeShell(QStringLiteral("cd %1 && convert -size 1600x1200 plasma:fractal seed.jpg && "
                                            "for i in $(seq -w 1 %2); do cp seed.jpg photo-$i.jpg; done && rm seed.jpg && touch ../$(basename $PWD).done")
                                 .arg(wf::bench::shellQuoted(jpegs))
                                 .arg(photos));
    }
    {
        wf::BrowserState pane(wf::platform::fileUrl(jpegs));
        pane.setViewMode(wf::ViewMode::grid);
        pane.load();
        waitForListing(pane);
        QWidget window;
        window.resize(1440, 900);
        auto *view = new wf::GridView(&pane, &window);
        view->resize(1440, 900);
        window.show();
        QCoreApplication::processEvents();
        wf::BackgroundContextCollectionView *grid = view->collection()->collectionView();
        const wf::bench::GuiStalls ours = scrollThrough(grid->verticalScrollBar(), grid->viewport()->height());

        QStandardItemModel model;
        const QIcon icon = wf::FileIcons::icon(QStringLiteral("image/jpeg"), false).toIcon();
        for (const wf::FileItem &item : pane.items())
            model.appendRow(new QStandardItem(icon, item.name));
        QListView stock(&window);
        stock.setViewMode(QListView::IconMode);
        stock.setIconSize(QSize(72, 72));
        stock.setGridSize(QSize(134, 158));
        stock.setUniformItemSizes(true);
        stock.setModel(&model);
        stock.resize(1440, 900);
        view->hide();
        stock.show();
        QCoreApplication::processEvents();
        const wf::bench::GuiStalls theirs = scrollThrough(stock.verticalScrollBar(), stock.viewport()->height());
        std::printf("%lld JPEGs of 1600x1200 scrolled top to bottom at 1440x900, empty thumbnail folder\n",
                    qlonglong(pane.items().size()));
        std::printf("  grid:           longest turn %7.2f ms (cpu %7.2f), turns over 16 ms: %d\n", ours.longestMs,
                    ours.longestCpuMs, ours.over16);
        std::printf("  stock QListView: longest turn %7.2f ms (cpu %7.2f), turns over 16 ms: %d\n", theirs.longestMs,
                    theirs.longestCpuMs, theirs.over16);
        std::printf("  target: no turn of the grid over 16 ms\n");
    }
    wf::platform::DefaultsStore::setShared(nullptr);
    return 0;
}
