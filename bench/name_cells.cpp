// Paints 10,000 list Name cells (icon, name, two tag dots, an outline up to 6 levels deep with
// its guides, the git dot) into an image, and in the same run the same rows' icon and name
// with Qt's stock QStyledItemDelegate; prints both medians and the ratio per row. Target: at
// most 2.5 x the stock delegate, and the guide paths built once per (outline, height, ratio).
//
//   bench/bench_name_cells [rows]

#include "BenchTiming.h"

#include "model/icons/FileIcons.h"
#include "terminal/GitStatusService.h"
#include "views/FileTableNameCell.h"
#include "views/GuidePaths.h"
#include "views/OutlineGuides.h"

#include <QtCore/QSet>
#include <QtGui/QPainter>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyledItemDelegate>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr int kRowHeight = 20;
constexpr int kWidth = 320;
constexpr double kRatio = 2;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;

    // A tree that goes down to depth 6 and back, folders and files mixed.
    QList<int> depths;
    // Fourteen rows make one cycle: phases 0 to 6 give depths 0 to 6, phases 7 to 13 give 6 back
    // down to 0. Each step changes the depth by at most one.
    for (int row = 0; row < rows; ++row) {
        const int phase = row % 14;
        depths << (phase <= 6 ? phase : 13 - phase);
    }
    const QList<QList<wf::FileTableNameCell::Guide>> guides = wf::buildOutlineGuides(depths, rows / 2);

    // The cells are configured ahead of the timed loops, so only painting is measured. The stock
    // model gets the same names and icons, row for row.
    std::vector<std::unique_ptr<wf::FileTableNameCell>> cells;
    QStandardItemModel stock(rows, 1);
    const QIcon folderIcon = wf::FileIcons::icon(std::nullopt, true).toIcon();
    const QIcon fileIcon = wf::FileIcons::icon(QStringLiteral("text/plain"), false).toIcon();
    for (int row = 0; row < rows; ++row) {
        // A row is a folder when the next one lies deeper, which holds for phases 0 to 5. The last
        // row has no successor and is a file: with 10,000 rows, row 9999 is in phase 3 and still a
        // file.
        const bool isFolder = row + 1 < rows && depths[row + 1] > depths[row];
        wf::FileItem item;
        item.name = isFolder ? QStringLiteral("Folder %1").arg(row) : QStringLiteral("document-%1.txt").arg(row);
        item.url = QUrl::fromLocalFile(QStringLiteral("/bench/") + item.name);
        item.isDirectory = isFolder;
        item.utType = isFolder ? QStringLiteral("inode/directory") : QStringLiteral("text/plain");
        wf::GitStatusService::shared().setStatusForTesting(item.url, wf::GitStatusService::Status::modified);
        auto cell = std::make_unique<wf::FileTableNameCell>();
        // Folders carry an open disclosure state, files none at all.
        cell->configure({.item = item, .iconSize = 16, .fontSize = 12,
                         .outline = wf::FileTableNameCell::Outline{depths[row], isFolder ? std::optional(true) : std::nullopt,
                                                                   guides[row]}});
        cells.push_back(std::move(cell));
        stock.setData(stock.index(row, 0), item.name, Qt::DisplayRole);
        stock.setData(stock.index(row, 0), isFolder ? folderIcon : fileIcon, Qt::DecorationRole);
    }
    // The tag colours come from a stand-in that knows none yet: the dots are painted here.
    const wf::TagDotsLayerView twoTags{{QColor(0xff3b30), QColor(0x007aff)}};

    // 640 x 40 real pixels, addressed as 320 x 20 once the ratio is set. That has to happen before
    // a painter is opened, so that its coordinates are logical ones.
    QImage canvas(int(kWidth * kRatio), int(kRowHeight * kRatio), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(kRatio);
    QStyledItemDelegate delegate;
    QStyleOptionViewItem option;
    // The one rectangle serves all rows: on both sides each row is painted over the same spot, at
    // the same size as our cells.
    option.rect = QRect(0, 0, kWidth, kRowHeight);
    option.decorationSize = QSize(16, 16);
    option.state = QStyle::State_Enabled;

    // Works out how many different outlines the rows hold, as the figure to compare the number of
    // path builds with.
    QSet<QByteArray> distinctOutlines;
    for (int row = 0; row < rows; ++row) {
        if (guides[row].isEmpty())
            continue; // a top-level row draws no lines
        // The key joins depth, disclosure text and one character per guide. The three lit flags
        // fill the values 0 to 7 and the shape counts in eights, so no two combinations share a
        // character: shape 1 with litAbove and litStub is 8 + 4 + 1 = 13, which gives '='.
        QByteArray key = QByteArray::number(depths[row]) + cells[size_t(row)]->disclosureAccessibleValue().toLatin1() + '/';
        for (const wf::FileTableNameCell::Guide &g : guides[row])
            key += char('0' + int(g.shape) * 8 + g.litAbove * 4 + g.litBelow * 2 + g.litStub);
        distinctOutlines.insert(key);
    }

    std::vector<double> ours, theirs;
    // Only the difference across all the runs counts, so builds made before painting are left out.
    // Paths that are kept are built in the first run and add nothing in the later four.
    const int buildsBefore = wf::GuidePaths::buildCount();
    for (int run = 0; run < kRuns; ++run) {
        {
            // The block ends this painter before the next one opens, since an image takes one
            // active painter at a time.
            QPainter painter(&canvas);
            QElapsedTimer timer;
            timer.start();
            for (int row = 0; row < rows; ++row) {
                // Cleared inside the timed part here and in the stock loop, so both sides bear the
                // same cost.
                canvas.fill(Qt::white);
                const wf::FileTableNameCell &cell = *cells[size_t(row)];
                cell.paint(painter, QRectF(0, 0, kWidth, kRowHeight), {.devicePixelRatio = kRatio});
                // The dots are painted apart from the cell but within its time. They end 4 short
                // of the right edge, and 5.5 is (20 - 9) / 2, which centres their height of 9 in
                // the row.
                twoTags.paint(painter, QRectF(kWidth - 4 - wf::NameCellLayout::tagDotsWidth(2), 5.5,
                                              wf::NameCellLayout::tagDotsWidth(2), 9));
            }
            ours.push_back(wf::bench::msSince(timer));
        }
        {
            QPainter painter(&canvas);
            QElapsedTimer timer;
            timer.start();
            for (int row = 0; row < rows; ++row) {
                canvas.fill(Qt::white);
                // The index changes with each row, so the delegate fetches a new text and icon
                // every time, as a list would make it do.
                delegate.paint(&painter, option, stock.index(row, 0));
            }
            theirs.push_back(wf::bench::msSince(timer));
        }
    }
    const int builds = wf::GuidePaths::buildCount() - buildsBefore;
    const double a = wf::bench::median(ours);
    const double b = wf::bench::median(theirs);
    std::printf("%d rows at ratio %.0f, median of %d runs (each row also clears a %dx%d canvas)\n", rows, kRatio, kRuns,
                kWidth, kRowHeight);
    // Milliseconds times 1000 over the rows gives microseconds per row: 50 ms for 10,000 rows is 5
    // us.
    std::printf("  Name cells (icon, name, 2 tags, guides, git dot): %8.1f ms  %6.2f us/row\n", a, a * 1000 / rows);
    std::printf("  stock QStyledItemDelegate (icon, name):           %8.1f ms  %6.2f us/row\n", b, b * 1000 / rows);
    std::printf("  ratio: %.2f (target at most 2.5)\n", a / b);
    std::printf("  guide paths built: %d for %lld distinct outlines with lines in %d runs (target: once each)\n", builds,
                qlonglong(distinctOutlines.size()), kRuns);
    return 0;
}
