// Makes a folder of 100,000 files and measures, offscreen, the time from navigate() to the first
// painted list table; in the same run it times `ls -l` on that folder and prints the ratio. Then
// the time of an update that has nothing to do and of one that changes only the selection, at
// 100,000 rows. Targets: at most 3 x `ls -l`; a no-op update under 0.1 ms; a selection-only
// update under 16 ms.
//
//   bench/bench_list_mode [files]

#include "BenchTiming.h"

#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "views/widgets/ContextMenuTableView.h"
#include "views/widgets/FileTableViewCoordinator.h"
#include "views/widgets/ListView.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRuns = 3;

/// Paints of the table's viewport, counted.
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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);

    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/many");
    ::mkdir(QFile::encodeName(folder).constData(), 0755);
    for (int at = 0; at < count; ++at) {
        const QByteArray path = QFile::encodeName(QStringLiteral("%1/file-%2.txt").arg(folder).arg(at, 6, 10, QLatin1Char('0')));
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    const QString start = root.path();

    std::vector<double> firstPaints, lsTimes, noops, selections;
    for (int run = 0; run < kRuns; ++run) {
        wf::BrowserState pane(wf::platform::fileUrl(start));
        pane.setViewMode(wf::ViewMode::list);
        QWidget window;
        window.resize(900, 700);
        auto *list = new wf::ListView(&pane, &window);
        list->resize(900, 700);
        window.show();
        pane.load();
        while (pane.isLoading() || pane.listedURL() != pane.currentURL())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::processEvents();

        PaintCounter counter;
        list->table()->viewport()->installEventFilter(&counter);
        const QUrl target = wf::platform::fileUrl(folder);
        QElapsedTimer timer;
        timer.start();
        pane.navigate(target);
        while (list->coordinator()->rowCount() < count || counter.paints == 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (list->coordinator()->rowCount() >= count && counter.paints == 0)
                list->table()->viewport()->repaint();
        }
        firstPaints.push_back(wf::bench::msSince(timer));
        lsTimes.push_back(wf::bench::timeShell(QStringLiteral("ls -l ") + wf::bench::shellQuoted(folder)));

        wf::FileTableView::Coordinator *coordinator = list->coordinator();
        const wf::FileTableView value = list->tableValue();
        coordinator->update(value);
        timer.restart();
        constexpr int kNoops = 1000;
        for (int at = 0; at < kNoops; ++at)
            coordinator->update(value);
        noops.push_back(wf::bench::msSince(timer) / kNoops);

        const wf::FileItem picked = pane.items().at(count / 2);
        pane.setSelection({picked.url});
        timer.restart();
        const auto path = coordinator->update(value);
        selections.push_back(wf::bench::msSince(timer));
        if (path != wf::FileTableView::Coordinator::UpdatePath::selectionOnly) {
            std::fprintf(stderr, "the selection change took another path\n");
            return 1;
        }
        delete list;
    }

    const double first = wf::bench::median(firstPaints);
    const double ls = wf::bench::median(lsTimes);
    std::printf("files: %d\n", count);
    std::printf("navigate to first paint: %9.2f ms\n", first);
    std::printf("ls -l:                   %9.2f ms\n", ls);
    std::printf("ratio:                   %9.2f x (target <= 3 x)\n", first / std::max(ls, 0.001));
    std::printf("no-op update:            %9.4f ms (target < 0.1 ms)\n", wf::bench::median(noops));
    std::printf("selection-only update:   %9.2f ms (target < 16 ms)\n", wf::bench::median(selections));
    wf::platform::DefaultsStore::setShared(nullptr);
    return 0;
}
