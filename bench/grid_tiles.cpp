// Paints a 3840 x 2160 viewport full of icon grid tiles (thumbnail, two-line name, size line)
// with their thumbnails delivered, 100 times, and in the same run a stock QListView in icon
// mode over a QStandardItemModel with the same number of items, pixmaps and names. Prints both
// medians and the ratio. Target: at most 2 x the stock view.
//
//   bench/bench_grid_tiles [paints]

#include "BenchTiming.h"

#include "platform/ByteCountFormatter.h"
#include "views/CellThumbnails.h"
#include "views/DeferredReflowFlowLayout.h"
#include "views/GridCellView.h"
#include "views/GridOptions.h"

#include <QtGui/QPainter>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Lays out enough tiles to cover one viewport, then configures one cell and one stock row for
// each, so that both sides hold the same names and pictures. The thumbnail loader has to be in
// place before the cells are configured, because each stock icon is taken from its finished cell.
// Setup, layout and the lookup of visible tiles happen before the clocks start, so the timed
// passes hold only clearing and painting.
constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

// The hues step by 37 and 53 degrees and wrap at 360: index 10 gives a background hue of 370 % 360
// = 10 and an ellipse hue of 530 % 360 = 170.
QImage photo(int index)
{
    QImage image(256, 192, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 37) % 360, 120, 220));
    QPainter painter(&image);
    painter.setBrush(QColor::fromHsv((index * 53) % 360, 200, 120));
    painter.drawEllipse(QRect(40, 30, 160, 120));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int paints = argc > 1 ? std::atoi(argv[1]) : 100;
    const double iconSize = 72;
    const wf::GridOptions::Values options;
    wf::GridCellView::sharedOptions() = options;
    const QSizeF tile = wf::GridOptions::itemSize(iconSize, options);

    wf::DeferredReflowFlowLayout layout;
    layout.setTileSize(tile);
    layout.setSpacing(options.spacing);
    layout.setWidth(kWidth);
    // The extra row covers the strip at the bottom: if 11.6 rows fit, int() gives 11 and the sum
    // is 12. The column count below depends on the tile size, spacing and width set above.
    const int rows = int((kHeight - wf::DeferredReflowFlowLayout::kTopInset) / (tile.height() + options.spacing)) + 1;
    const int count = layout.columns() * rows;
    layout.setSections({{0, count}});

    // Every request is answered at once with the tile's photo, as the memo would.
    QList<QImage> photos;
    for (int at = 0; at < 24; ++at)
        photos << photo(at);
    // Delivers before returning, so no event loop turn is needed for a picture to arrive. The hash
    // modulo the list size keeps the index within 0 to 23, and a path gets the same photo each
    // time in a run. The lambda holds `photos` by reference.
    wf::setCellThumbnailLoaderForTesting([&](const wf::FileItem &item, double, wf::CellThumbnailDelivery deliver) {
        deliver(photos[int(qHash(item.url.path()) % photos.size())]);
        return wf::CellThumbnailRequest{};
    });

    std::vector<std::shared_ptr<wf::GridCellView>> cells;
    QStandardItemModel stock;
    for (int at = 0; at < count; ++at) {
        wf::FileItem item;
        item.name = QStringLiteral("Holiday photo %1 at the lake.jpg").arg(at);
        item.url = QUrl::fromLocalFile(QStringLiteral("/bench/") + item.name);
        item.utType = QStringLiteral("image/jpeg");
        item.size = 1'200'000 + at;
        item.modifiedDate = QDateTime::fromSecsSinceEpoch(1'700'000'000 + at);
        auto cell = std::make_shared<wf::GridCellView>();
        cell->self = cell;
        cell->configure(item, at % 17 == 0, false, false, {}, iconSize, false);
        cells.push_back(cell);
        // Takes the picture the cell holds after configure(), so both sides draw the same one. The
        // model owns the row once it is appended.
        auto *row = new QStandardItem(QIcon(QPixmap::fromImage(cell->image())), item.name);
        row->setData(wf::platform::formattedByteCount(*item.size), Qt::ToolTipRole);
        stock.appendRow(row);
    }

    QListView list;
    list.setViewMode(QListView::IconMode);
    list.setIconSize(QSize(int(iconSize), int(iconSize)));
    // The stock grid size includes the gap between items, so the spacing is added to the tile to
    // get about the same pitch.
    list.setGridSize(tile.toSize() + QSize(int(options.spacing), int(options.spacing)));
    list.setWordWrap(true);
    list.setUniformItemSizes(true);
    list.setFrameShape(QFrame::NoFrame);
    list.setModel(&stock);
    list.resize(kWidth, kHeight);
    list.show();
    // Lets the show and its pending layout run before any paint is timed.
    QCoreApplication::processEvents();

    QImage canvas(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    const QList<wf::DeferredReflowFlowLayout::Hit> visible = layout.tilesIn(QRectF(0, 0, kWidth, kHeight));
    std::vector<double> ours, theirs;
    // The two sides alternate within each run, so a slow spell of the machine tends to touch both.
    for (int run = 0; run < paints; ++run) {
        {
            QElapsedTimer timer;
            timer.start();
            // Clearing the canvas is timed on both sides.
            canvas.fill(Qt::white);
            QPainter painter(&canvas);
            for (const wf::DeferredReflowFlowLayout::Hit &hit : visible)
                cells[size_t(hit.item)]->paint(painter, layout.tileFrame(hit.section, hit.item), {1, 0});
            // Ends the painter before the clock is read, so that finishing the painting counts
            // too.
            painter.end();
            ours.push_back(wf::bench::msSince(timer));
        }
        {
            QElapsedTimer timer;
            timer.start();
            canvas.fill(Qt::white);
            // Renders synchronously into the same canvas, without the scroll bars.
            list.viewport()->render(&canvas);
            theirs.push_back(wf::bench::msSince(timer));
        }
    }
    const double a = wf::bench::median(ours);
    const double b = wf::bench::median(theirs);
    std::printf("%lld tiles of %.0fx%.0f in a %dx%d viewport, median of %d paints\n", qlonglong(visible.size()),
                tile.width(), tile.height(), kWidth, kHeight, paints);
    std::printf("  grid tiles (thumbnail, two-line name, size line): %8.2f ms\n", a);
    std::printf("  stock QListView in icon mode (pixmap, name):      %8.2f ms\n", b);
    std::printf("  ratio: %.2f (target at most 2)\n", a / b);
    // Drops the loader while `photos`, which it refers to, is still alive.
    wf::setCellThumbnailLoaderForTesting({});
    return 0;
}
