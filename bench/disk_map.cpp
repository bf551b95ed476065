// The disk map of a tree of a million files, in an offscreen view of 1280 x 800, for the blocks
// and the rings: 600 pointer moves across the map, each painted at once; then 50 drill-downs
// and 50 crumb clicks, the 200,000-child folder among them, while a 5 ms timer watches for the
// GUI thread's longest stall. Also the items drawn per layout and the tree's memory.
// Goals: hover p99 at most 16.7 ms and max at most 33 ms; no stall above 16.7 ms; a new layout
// painted within 100 ms of the click. No other tool draws this map, so there is no peer.
//
//   bench_disk_map

#include "BenchTiming.h"
#include "TerminalBench.h"
#include "diskspace/DiskMapLayout.h"
#include "diskspace/DiskNode.h"
#include "diskspace/DiskSpaceService.h"
#include "diskspace/widgets/DiskMapCanvas.h"
#include "diskspace/widgets/DiskMapView.h"
#include "platform/DefaultsStore.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QtMath>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

using namespace wf;

namespace {

// Nearest rank, with no interpolation: the result is a value that was measured. For the 600 hover
// times a fraction of 0.99 gives ceil(594) - 1 = index 593, which leaves the six slowest above it.
// `values` is taken by copy because it is sorted here, and it must not be empty, since size() - 1
// would wrap around.
double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, std::size_t(std::ceil(fraction * double(values.size()))) - 1);
    return values[index];
}

// Needs at least one value: the minimum and maximum are dereferenced unchecked, so main() tests
// for an empty list before it prints the click figures.
void printSpread(const char *what, const std::vector<double> &values)
{
    std::printf("  %s: min %.2f, p50 %.2f, p99 %.2f, max %.2f ms (n=%zu)\n", what,
                *std::min_element(values.begin(), values.end()), percentile(values, 0.5), percentile(values, 0.99),
                *std::max_element(values.begin(), values.end()), values.size());
}

/// Runs the event loop until `done`, or 20 s.
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer deadline;
    deadline.start();
    // The condition is asked before the loop is turned, so one that already holds returns at once,
    // such as a layout that arrived during the click itself.
    while (!done()) {
        if (deadline.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Delivers the event synchronously: the widget's handler has run by the time this returns, which
// lets callers time it and read the new focus straight after.
void send(QWidget *target, QEvent::Type type, QPointF at)
{
    // `buttons` is the state after the event and `button` the one that caused it. A press has left
    // in both, a release has left as the cause with nothing held any more, and a move has neither,
    // which makes it a hover and not a drag.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

void click(QWidget *target, QPointF at)
{
    send(target, QEvent::MouseButtonPress, at);
    send(target, QEvent::MouseButtonRelease, at);
}

/// Where to click a folder so that the folder itself opens: a block's title strip (its nested
/// tiles lie below), or the middle of an inner-ring sector.
std::optional<QPointF> pointOf(DiskMapView &view, DiskNode *folder)
{
    if (view.style() == DiskMapStyle::treemap) {
        // Depth 0 holds the tiles directly under the focus, so a folder deeper down is not found.
        // The offset of 10 pixels shrinks to half of a small tile: a tile of 100 x 60 is hit at
        // (10, 10) from its corner, one of 12 x 8 at (6, 4).
        for (const TreemapCanvas::Placed &placed : view.treemap()->placed()) {
            if (placed.depth == 0 && placed.tile.node == folder)
                return placed.frame.topLeft() + QPointF(std::min(10.0, placed.frame.width() / 2), std::min(10.0, placed.frame.height() / 2));
        }
        return std::nullopt;
    }
    const SunburstView *rings = view.sunburst();
    const Sunburst::Geometry geometry = Sunburst::Geometry::of(rings->size());
    for (const Sunburst::Arc &arc : rings->arcs()) {
        if (arc.ring != 0 || arc.node != folder)
            continue;
        // Angles start at twelve o'clock and run clockwise, while y grows downwards, hence the
        // sine for x and the subtracted cosine for y. Angle 0 lies straight above the centre and a
        // quarter turn straight to its right.
        const double angle = (arc.start + arc.end) / 2;
        const double radius = (geometry.rings[0].first + geometry.rings[0].second) / 2;
        return QPointF(rings->width() / 2.0 + radius * std::sin(angle), rings->height() / 2.0 - radius * std::cos(angle));
    }
    return std::nullopt;
}

DiskMapCanvas *shownCanvas(DiskMapView &view)
{
    // The cast gives both branches one type; the sunburst pointer then converts to the base class
    // by itself.
    return view.style() == DiskMapStyle::treemap ? static_cast<DiskMapCanvas *>(view.treemap()) : view.sunburst();
}

qsizetype drawnCount(DiskMapView &view)
{
    return view.style() == DiskMapStyle::treemap ? view.treemap()->placed().size() : view.sunburst()->arcs().size();
}

/// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        // False lets the event go on to the widget; true would swallow the paint that is being
        // timed.
        return false;
    }
};

// What measure() gathers for one style, times in milliseconds. `clickCpu` gets an entry for a
// failed click too, whereas `paintCpu`, `clickToPainted` and `drawn` grow together once a change
// is painted, so the lists can differ in length. Once `complete` is false it stays so, and main()
// then skips the style's goals.
struct StyleFigures {
    std::vector<double> hover;
    std::vector<double> hoverCpu;
    std::vector<double> clickCpu;
    std::vector<double> paintCpu;
    std::vector<double> clickToPainted;
    std::vector<double> drawn;
    double longestStall = 0;
    int hoverPaints = 0;
    bool complete = true;
};

// Hovers first, then changes the focus, with the root in focus before and after each round of
// clicks. `root` must be the tree's root with more than 28 children, and `wide` one of its direct
// children.
StyleFigures measure(DiskMapView &view, DiskMapStyle style, DiskNode *root, DiskNode *wide)
{
    StyleFigures figures;
    // The style comes first because shownCanvas() picks the canvas by it.
    view.setStyle(style);
    view.focusOn(root);
    DiskMapCanvas *canvas = shownCanvas(view);
    waitFor([&] { return drawnCount(view) > 0 && canvas->focusNode() == root && !canvas->isLayingOut(); });
    // Handles what the first layout left pending, so that it is not charged to the first move.
    QCoreApplication::processEvents();

    // Hover: a zigzag across the whole map, every move painted before the next.
    PaintCounter paints;
    canvas->installEventFilter(&paints);
    for (int move = 0; move < 600; ++move) {
        // x advances 37 pixels a move and wraps, y creeps from 4 pixels below the top to 4 above
        // the bottom. On a canvas 1280 wide, move 34 is at x = 1262 and move 35 at 4 + (1295 -
        // 1272) = 27.
        const double x = 4 + std::fmod(move * 37.0, double(canvas->width() - 8));
        const double y = 4 + (canvas->height() - 8) * double(move) / 599.0;
        QElapsedTimer frame;
        frame.start();
        const double cpu = bench::threadCpuMs();
        send(canvas, QEvent::MouseMove, QPointF(x, y));
        // The repaint the move asked for, now: only what it marked is drawn again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        figures.hover.push_back(bench::msSince(frame));
        figures.hoverCpu.push_back(bench::threadCpuMs() - cpu);
    }
    // Removed before the clicks, so that the count covers the hover alone.
    canvas->removeEventFilter(&paints);
    figures.hoverPaints = paints.count;
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(canvas, &leave);

    // Focus changes under a 5 ms timer that notes the longest gap between its ticks.
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    watch.setInterval(5);
    // A blocked thread delivers its tick late, so the gap shows the stall plus whatever part of
    // the 5 ms had already passed: 12 ms of work begun 4 ms after a tick reads as about 16. Ticks
    // arrive while waitFor() turns the loop, so the click and the repaint between turns count
    // towards a gap.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        figures.longestStall = std::max(figures.longestStall, bench::msSince(sinceTick));
        sinceTick.restart();
    });
    bool laidOut = false;
    const QMetaObject::Connection noted = QObject::connect(canvas, &DiskMapCanvas::laidOut, [&] { laidOut = true; });
    // One focus change, from the click until the new layout is painted.
    auto timed = [&](const std::function<bool()> &act) {
        // Cleared before the click, not after it: a layout finished inside the click would
        // otherwise be forgotten and the wait would run to its time limit.
        laidOut = false;
        QElapsedTimer clicked;
        clicked.start();
        const double cpu = bench::threadCpuMs();
        const bool acted = act();
        figures.clickCpu.push_back(bench::threadCpuMs() - cpu);
        if (!acted) {
            std::printf("  a click did not change the focus (focus %s)\n", view.focusNode() ? view.focusNode()->path().toUtf8().constData() : "none");
            figures.complete = false;
            return;
        }
        if (!waitFor([&] { return laidOut; })) {
            std::printf("  no new layout came\n");
            figures.complete = false;
            return;
        }
        const double paintCpu = bench::threadCpuMs();
        // Paints before it returns, where update() would leave the paint to a later turn of the
        // loop and outside the time taken below.
        canvas->repaint();
        figures.paintCpu.push_back(bench::threadCpuMs() - paintCpu);
        figures.clickToPainted.push_back(bench::msSince(clicked));
        figures.drawn.push_back(double(drawnCount(view)));
    };
    // The folder must be a direct child of the current focus, or pointOf() finds no place for it.
    // Finding the place is part of the timed action, and the focus must have changed by the time
    // the click returns.
    auto drill = [&](DiskNode *folder) {
        timed([&] {
            const std::optional<QPointF> at = pointOf(view, folder);
            if (!at) {
                std::printf("  no place to click for %s among %lld items\n", folder->path().toUtf8().constData(), (long long)drawnCount(view));
                return false;
            }
            click(canvas, *at);
            return view.focusNode() == folder;
        });
    };
    auto crumb = [&](DiskNode *target) {
        timed([&] {
            // The steps up to the root are the crumb's index: 0 for the root, 1 for a project
            // folder, 2 for a part inside it.
            int depth = 0;
            for (DiskNode *node = target; node->parent; node = node->parent)
                ++depth;
            // Crumbs are the view's buttons, the root's first.
            QList<QPushButton *> crumbs;
            for (QPushButton *button : view.findChildren<QPushButton *>()) {
                // The view may own other buttons; a crumb is flat and carries one of the crumb
                // titles.
                if (button->isFlat() && view.crumbTitles().contains(button->text()))
                    crumbs << button;
            }
            if (depth >= crumbs.size())
                return false;
            crumbs[depth]->click();
            return view.focusNode() == target;
        });
    };
    watch.start();
    // Restarted so that the hover and the setup above do not count as the first gap.
    sinceTick.restart();
    int drills = 0;
    int crumbClicks = 0;
    // Five rounds make 1 + 4 x 2 = 9 drill-downs. Rounds 0 to 24 give 45, and rounds 25, 26 and 27
    // add 1, 2 and 2, which ends at exactly 50 with as many crumb clicks. The wide folder is
    // opened six times.
    for (int round = 0; drills < 50; ++round) {
        if (round % 5 == 0) {
            drill(wide);
            crumb(root);
            drills += 1;
            crumbClicks += 1;
            continue;
        }
        DiskNode *first = root->children[std::size_t(round % 100) + 1];
        // Down two levels and back up by crumbs. The order matters: each drill-down needs its
        // folder directly under the focus, and the next round expects the root there.
        drill(first);
        drill(first->children[std::size_t(round % 50)]);
        crumb(first);
        crumb(root);
        drills += 2;
        crumbClicks += 2;
    }
    watch.stop();
    // The canvas outlives this call, and the connected lambda writes to a local variable.
    QObject::disconnect(noted);
    std::printf("  %d drill-downs, %d crumb clicks\n", drills, crumbClicks);
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the application is constructed, since that is when Qt chooses its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    // From the click until the new layout is painted, without a change that runs on after it.
    DiskMapMotion::setEnabled(false);

    // 100 folders of 100 folders of 100 files of 1 MB and more, and one folder of 200,000.
    malloc_trim(0);
    // Free heap pages are handed back before both readings, so that the difference is close to
    // what the tree keeps.
    const qint64 before = bench::statusKiB("VmRSS");
    QElapsedTimer building;
    building.start();
    // A fixed seed, so that runs of the same build get the same file sizes.
    std::mt19937_64 random(327);
    std::uniform_int_distribution<qint64> extra(0, 64 * 1024 * 1024);
    DiskTreeBuilder builder(QStringLiteral("/srv/disk-map-bench"));
    // Starts at 1 for the root. The total is 1 + 100 + 10,000 + 1,000,000 files, then the wide
    // folder and its 200,000: 1,210,102 nodes.
    qint64 nodes = 1;
    for (int a = 0; a < 100; ++a) {
        DiskNode *outer = builder.folder(builder.root(), QStringLiteral("project-%1").arg(a));
        ++nodes;
        for (int b = 0; b < 100; ++b) {
            DiskNode *inner = builder.folder(outer, QStringLiteral("part-%1").arg(b));
            ++nodes;
            for (int c = 0; c < 100; ++c, ++nodes)
                builder.file(inner, QStringLiteral("file-%1.bin").arg(c), 1024 * 1024 + extra(random));
        }
    }
    DiskNode *wide = builder.folder(builder.root(), QStringLiteral("wide"));
    ++nodes;
    for (int c = 0; c < 200000; ++c, ++nodes)
        builder.file(wide, QStringLiteral("item-%1.dat").arg(c), 1024 * 1024 + extra(random));
    std::shared_ptr<DiskScanResult> result = builder.finish();
    const double buildMs = bench::msSince(building);
    malloc_trim(0);
    const qint64 after = bench::statusKiB("VmRSS");
    DiskNode *root = result->root;

    DiskSpaceService::VolumeState state;
    state.result = result;
    // Published before the view exists: the view is handed no tree when it is made, and the wait
    // after show() lasts until its placeholder is gone.
    DiskSpaceService::shared().setCurrentState(state);

    std::printf("bench_disk_map: %lld nodes built in %.0f ms; %.1f MiB per million nodes (resident)\n", nodes, buildMs,
                double(after - before) / 1024.0 / (double(nodes) / 1e6));

    // The snapshot the GUI thread takes of the widest folder, alone.
    std::vector<double> snapshots;
    for (int run = 0; run < 20; ++run) {
        QElapsedTimer timer;
        timer.start();
        const MapItem blocks = MapItem::blocksOf(wide, DiskMapPlaces::current());
        const MapItem rings = MapItem::ringsOf(wide, DiskMapPlaces::current());
        // Read while both snapshots are still alive, so freeing them is not timed.
        snapshots.push_back(bench::msSince(timer));
    }
    std::printf("  snapshot of the 200,000-child folder (blocks and rings): min %.3f, median %.3f, max %.3f ms\n",
                *std::min_element(snapshots.begin(), snapshots.end()), bench::median(snapshots),
                *std::max_element(snapshots.begin(), snapshots.end()));

    DiskMapView view(nullptr);
    view.resize(1280, 800);
    view.show();
    waitFor([&] { return !view.showsPlaceholder(); });

    bool allMet = true;
    for (DiskMapStyle style : {DiskMapStyle::treemap, DiskMapStyle::sunburst}) {
        const char *name = style == DiskMapStyle::treemap ? "blocks" : "rings";
        std::printf("%s:\n", name);
        const StyleFigures figures = measure(view, style, root, wide);
        const QSize canvas = shownCanvas(view)->size();
        std::printf("  canvas %dx%d\n", canvas.width(), canvas.height());
        printSpread("hover frame", figures.hover);
        printSpread("hover frame, GUI thread CPU", figures.hoverCpu);
        std::printf("  painted %d of the moves\n", figures.hoverPaints);
        // Checked before the spreads below, which need at least one value. A style that fails
        // still lets the next one be measured, but the exit code will be 1.
        if (!figures.complete || figures.clickToPainted.empty()) {
            std::printf("  a focus change did not finish\n");
            allMet = false;
            continue;
        }
        printSpread("click to painted", figures.clickToPainted);
        printSpread("the click's own GUI thread CPU", figures.clickCpu);
        printSpread("painting the new layout, GUI thread CPU", figures.paintCpu);
        std::printf("  items drawn per layout: min %.0f, median %.0f, max %.0f\n",
                    *std::min_element(figures.drawn.begin(), figures.drawn.end()), bench::median(figures.drawn),
                    *std::max_element(figures.drawn.begin(), figures.drawn.end()));
        std::printf("  longest gap between 5 ms ticks: %.2f ms\n", figures.longestStall);
        // The p99 ignores the six slowest of the 600 moves; the second limit holds those to 33 ms.
        const bool hoverMet = percentile(figures.hover, 0.99) <= 16.7 && *std::max_element(figures.hover.begin(), figures.hover.end()) <= 33;
        const bool stallMet = figures.longestStall <= 16.7;
        const bool paintedMet = *std::max_element(figures.clickToPainted.begin(), figures.clickToPainted.end()) <= 100;
        bench::verdict("hover p99 <= 16.7 ms, max <= 33 ms", hoverMet);
        bench::verdict("no GUI stall above 16.7 ms", stallMet);
        bench::verdict("new layout painted within 100 ms", paintedMet);
        allMet = allMet && hoverMet && stallMet && paintedMet;
    }
    // The shared pointer refers to a local of this function, so it is cleared before that local
    // goes away.
    platform::DefaultsStore::setShared(nullptr);
    return allMet ? 0 : 1;
}
