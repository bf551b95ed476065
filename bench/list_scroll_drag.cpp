// Drags the list's vertical scroll bar handle from the top of a 100,000-row folder to its end
// and back, in 200 pointer moves each way, offscreen: every move is one GUI turn (the move, the
// scroll, the repaint of the viewport). In the same run a plain QTableView over a
// QStandardItemModel of as many rows takes the same drag, as the peer. Target: no turn of the
// list over 50 ms.
//
//   bench/bench_list_scroll_drag [files]

#include "BenchTiming.h"

#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "views/widgets/ContextMenuTableView.h"
#include "views/widgets/FileTableViewCoordinator.h"
#include "views/widgets/ListView.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QMouseEvent>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionSlider>
#include <QtWidgets/QTableView>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMoves = 200;

/// The turns of one drag of `table`'s vertical handle down to the end and up again: each move
/// is sent, then the table repaints before the next. Longest turn and turns over 50 ms.
wf::bench::GuiStalls drag(QTableView &table)
{
    QScrollBar *bar = table.verticalScrollBar();
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->value();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    const QPoint grab = handle.center();
    const int travel = bar->height() - handle.height();

    wf::bench::GuiStalls stalls;
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(bar->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        const double cpu = wf::bench::threadCpuMs();
        QElapsedTimer turn;
        turn.start();
        QApplication::sendEvent(bar, &event);
        table.viewport()->repaint();
        QCoreApplication::processEvents();
        stalls.note(wf::bench::msSince(turn), wf::bench::threadCpuMs() - cpu);
    };
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    for (int step = 1; step <= kMoves; ++step)
        send(QEvent::MouseMove, grab + QPoint(0, travel * step / kMoves), Qt::LeftButton);
    for (int step = kMoves - 1; step >= 0; --step)
        send(QEvent::MouseMove, grab + QPoint(0, travel * step / kMoves), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, grab, Qt::NoButton);
    return stalls;
}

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

    wf::BrowserState pane(wf::platform::fileUrl(folder));
    pane.setViewMode(wf::ViewMode::list);
    QWidget window;
    window.resize(900, 700);
    auto *list = new wf::ListView(&pane, &window);
    list->resize(900, 700);
    window.show();
    pane.load();
    while (pane.isLoading() || pane.listedURL() != pane.currentURL() || list->coordinator()->rowCount() < count)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    QTableView *table = list->table();
    if (!table->verticalScrollBar()->isVisible()) {
        std::fprintf(stderr, "the list shows no vertical scroll bar\n");
        return 1;
    }
    const wf::bench::GuiStalls listed = drag(*table);

    // The peer: Qt's own table over a plain model of as many rows, same size and row height.
    QStandardItemModel model(count, 4);
    for (int row = 0; row < count; ++row)
        model.setItem(row, 0, new QStandardItem(QStringLiteral("file-%1.txt").arg(row, 6, 10, QLatin1Char('0'))));
    QTableView peer;
    peer.setModel(&model);
    peer.verticalHeader()->hide();
    peer.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    peer.verticalHeader()->setDefaultSectionSize(table->rowHeight(0));
    peer.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    peer.resize(table->size());
    peer.show();
    QCoreApplication::processEvents();
    const wf::bench::GuiStalls plain = drag(peer);

    std::printf("rows: %d, %d handle moves each way\n", count, kMoves);
    std::printf("list:        longest turn %7.2f ms (cpu %7.2f ms), turns over 50 ms: %d\n", listed.longestMs,
                listed.longestCpuMs, listed.over50);
    std::printf("QTableView:  longest turn %7.2f ms (cpu %7.2f ms), turns over 50 ms: %d\n", plain.longestMs,
                plain.longestCpuMs, plain.over50);
    std::printf("target: no list turn over 50 ms: %s\n", listed.over50 == 0 ? "met" : "MISSED");
    delete list;
    return 0;
}
