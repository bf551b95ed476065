// The gallery's pictures. Decoding: 20 JPEGs of 6000 × 4000 made with ImageMagick, each
// decoded to 1,600 px through GalleryPreviewCache one after the other, against
// `gdk-pixbuf-thumbnailer -s 1600` doing the same files in the same run (target ≤ 1.0×).
// Stepping: 200 photos stepped through with Right at 10 a second while the filmstrip shows,
// every GUI turn timed (target: none over 16 ms).
//
//   QT_QPA_PLATFORM=offscreen bench_gallery_preview [folder for the temp files]

#include "BenchTiming.h"
#include "browser/BrowserState.h"
#include "platform/Paths.h"
#include "views/GalleryPreviewCache.h"
#include "views/widgets/GalleryView.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>

#include <QCoro/QCoroTask>

#include <cstdio>

using namespace wf;
using namespace wf::bench;

namespace {

/// `count` copies of one ImageMagick photo of `size` in `folder`.
bool makePhotos(const QString &folder, const QString &size, int count)
{
    QDir().mkpath(folder);
    // The zeros that seq -w adds keep the names in numeric order: photo-001 to photo-200 for 200,
    // photo-01 to photo-20 for 20. The seed is removed so that the folder holds nothing but the
    // copies.
    const double ms = timeShell(QStringLiteral("cd %1 && convert -size %2 plasma:fractal -quality 90 seed.jpg && "
                                               "for i in $(seq -w 1 %3); do cp seed.jpg photo-$i.jpg; done && rm seed.jpg")
                                    .arg(shellQuoted(folder), size)
                                    .arg(count));
    (void)ms;
    // Counting the files is the check on the whole command: if convert fails, no copies are made
    // and the count does not match.
    return QDir(folder).entryList({QStringLiteral("photo-*.jpg")}).size() == count;
}

// Expects load() to have been called. Both conditions matter, because a pane that is not loading
// may still show the listing of another folder. There is no time limit.
void waitForListing(BrowserState &pane)
{
    while (pane.isLoading() || pane.listedURL() != pane.currentURL())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// The total time for all items, each asked for only after the one before is done. A failed picture
// is reported on stderr, but its time still counts.
double decodeThroughCache(const QList<FileItem> &items)
{
    QElapsedTimer timer;
    timer.start();
    GuiStalls stalls;
    for (const FileItem &item : items) {
        bool done = false;
        bool ok = false;
        // The item is passed by value, so the coroutine keeps its own copy across the co_await.
        // The two flags are references to locals, which stay alive because the loop body waits for
        // done before it ends.
        [](FileItem item, bool &done, bool &ok) -> QCoro::Task<> {
            QCoro::Task<std::optional<QImage>> asking = GalleryPreviewCache::shared().image(item);
            const std::optional<QImage> picture = co_await asking;
            // The longer side must match exactly: 6000 × 4000 comes down to 1600 × about 1067, so
            // a picture left at full size, or made too small, counts as a failure.
            ok = picture && std::max(picture->width(), picture->height()) == GalleryPreviewCache::kMaxPixelSize;
            done = true;
        }(item, done, ok);
        runEventsUntil([&done] { return done; }, stalls);
        if (!ok)
            std::fprintf(stderr, "no 1600 px picture for %s\n", qPrintable(item.name));
    }
    return msSince(timer);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // Declared before the panes and the view, so the folder is deleted only after they are gone.
    QTemporaryDir scratch(base + QStringLiteral("/wf-bench-gallery-XXXXXX"));
    if (!scratch.isValid())
        return 1;

    const QString large = scratch.path() + QStringLiteral("/large");
    if (!makePhotos(large, QStringLiteral("6000x4000"), 20)) {
        std::fprintf(stderr, "could not make the photos (ImageMagick)\n");
        return 1;
    }
    BrowserState pane(platform::fileUrl(large));
    pane.load();
    waitForListing(pane);
    const QList<FileItem> items = pane.items();
    const double ours = decodeThroughCache(items);
    const QString out = scratch.path() + QStringLiteral("/peer.png");
    // Only the folder is quoted, which leaves photo-*.jpg for the shell to expand. One process
    // starts per file, so its startup is part of the peer's time, and each picture overwrites the
    // last.
    const double peer = timeShell(QStringLiteral("for f in %1/photo-*.jpg; do gdk-pixbuf-thumbnailer -s 1600 \"$f\" %2; done")
                                      .arg(shellQuoted(large), shellQuoted(out)));
    std::printf("decoding 20 JPEGs of 6000 x 4000 to 1600 px: GalleryPreviewCache %.0f ms, gdk-pixbuf-thumbnailer %.0f ms, "
                "ratio %.2fx (target <= 1.0x)\n",
                ours, peer, ours / peer);

    const QString many = scratch.path() + QStringLiteral("/many");
    if (!makePhotos(many, QStringLiteral("3000x2000"), 200)) {
        std::fprintf(stderr, "could not make the photos (ImageMagick)\n");
        return 1;
    }
    // Drops the cache used for decoding before the second pane and view exist, so that stepping
    // does not begin with it.
    GalleryPreviewCache::setShared(nullptr);
    BrowserState stepping(platform::fileUrl(many));
    stepping.setViewMode(ViewMode::gallery);
    stepping.load();
    waitForListing(stepping);
    QWidget window;
    window.resize(1440, 900);
    // The window owns the view and is declared after the pane, so the view is destroyed before the
    // pane it points to. With no layout in the window, the view is given its size by hand.
    auto *view = new GalleryView(&stepping, &window);
    view->resize(1440, 900);
    window.show();
    // Handles the events of showing the window now, before the stalls are counted.
    QCoreApplication::processEvents();

    int steps = 0;
    QTimer ticks;
    ticks.setInterval(100);
    QObject::connect(&ticks, &QTimer::timeout, view, [&] {
        // Handed straight to the view, so the steps do not depend on keyboard focus.
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        view->handleKeyPress(&right);
        ++steps;
    });
    GuiStalls stalls;
    ticks.start();
    // From the first of 200 photos to the last there are 199 steps, which at 100 ms each take
    // about 20 seconds.
    runEventsUntil([&] { return steps >= 199; }, stalls);
    ticks.stop();
    std::printf("stepping through 200 photos at 10 a second: longest GUI turn %.1f ms (CPU %.1f ms), %d over 16 ms, "
                "%d over 50 ms (target: none over 16 ms)\n",
                stalls.longestMs, stalls.longestCpuMs, stalls.over16, stalls.over50);
    // The exit code does not reflect the targets; both results are only printed.
    return 0;
}
