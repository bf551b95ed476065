#include "model/FileItem.h"
#include "platform/ByteCountFormatter.h"
#include "views/CellThumbnails.h"
#include "views/FileGridSectionHeader.h"
#include "views/GridCellView.h"
#include "views/GridOptions.h"

#include <QtCore/QDir>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

using namespace wf;

namespace {

using Values = GridOptions::Values;
using Label = GridOptions::LabelPosition;

FileItem fileItem(const QString &url, const QString &type, qint64 mtime = 1'700'000'000'000, bool folder = false)
{
    FileItem record;
    record.url = QUrl(url);
    record.name = record.url.fileName();
    record.utType = type;
    record.isDirectory = folder;
    record.modifiedDate = QDateTime::fromMSecsSinceEpoch(mtime, Qt::UTC);
    return record;
}

} // namespace

TEST(GridTileFrames, FollowTheLabelPositionAndTheParts)
{
    const Values below;
    const Values beside{true, Label::right, 18, 11.5};
    const double limit16 = GridCellView::nameLimit(16);
    EXPECT_GT(limit16, 34) << "a larger text size raises the name's limit";
    struct Case {
        const char *name;
        GridCellView::LayoutInput input;
        QRectF icon;
        QRectF nameFrame;
        QRectF tags;
        QRectF busy;
    };
    const Case cases[] = {
        {"label below, icon 72, 132 wide", {{132, 140}, 72, below, 16, true, 0, false}, {30, 12, 72, 72}, {8, 92, 116, 16}, {}, {}},
        {"label beside in 253 x 88", {{253, 88}, 72, beside, 16, true, 0, false}, {22, 8, 72, 72}, {104, 29, 127, 16}, {}, {}},
        {"narrow tile beside", {{100, 88}, 72, beside, 16, false, 0, false}, {22, 8, 72, 72}, {104, 36, 20, 16}, {}, {}},
        {"three tag dots below", {{116, 140}, 72, below, 16, true, 3, false}, {22, 12, 72, 72}, {8, 92, 100, 16},
         {(116 - 18.9) / 2, 92 + 16 + 2 + 13 + 2, 18.9, 9}, {}},
        {"busy bar below", {{116, 140}, 72, below, 16, true, 0, true}, {22, 12, 72, 72}, {8, 92, 100, 16}, {}, {22, 125, 72, 12}},
        {"busy bar beside", {{253, 88}, 72, beside, 16, true, 0, true}, {22, 8, 72, 72}, {104, 29, 127, 16}, {}, {104, 62, 72, 12}},
        {"text size 16", {{116, 160}, 72, {true, Label::bottom, 18, 16}, 200, true, 0, false}, {22, 12, 72, 72},
         {8, 92, 100, limit16}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const GridCellView::Frames frames = GridCellView::layout(c.input);
        EXPECT_EQ(frames.icon, c.icon);
        EXPECT_EQ(frames.name, c.nameFrame);
        EXPECT_EQ(frames.renameField, QRectF(c.nameFrame.x(), c.nameFrame.y(), c.nameFrame.width(), 22));
        EXPECT_EQ(frames.tagDots, c.tags);
        EXPECT_EQ(frames.busyBar, c.busy);
    }
    const GridCellView::Frames defaults = GridCellView::layout({{116, 140}, 72, below, 16, true, 0, false});
    EXPECT_EQ(defaults.gitDot, QRectF(94 - 18.72, 84 - 18.72, 18.72, 18.72));
    EXPECT_EQ(defaults.badge, QRectF(75, 65, 22, 22)) << "3 outside the icon's lower-right corner";
    EXPECT_EQ(defaults.info, QRectF(8, 110, 100, 13));
}

TEST(GridTileNames, TheParentFolderNamesTheSearchResult)
{
    const std::pair<const char *, const char *> cases[] = {
        {"file:///a.txt", "/"},
        {"file:///home/ann/a.txt", "ann"},
        {"sftp://host.example/a.txt", "host.example"},
        {"sftp://[::1]/a.txt", "[::1]"},
        {"sftp://host.example/dir/a.txt", "dir"},
    };
    for (const auto &[url, name] : cases)
        EXPECT_EQ(GridCellView::parentFolderName(QUrl(QString::fromLatin1(url))), QString::fromUtf8(name)) << url;
}

TEST(GridTileThumbnails, AskOnlyForANewKeyAndDropLateImages)
{
    struct Asked {
        double size;
        CellThumbnailDelivery deliver;
    };
    QList<Asked> asked;
    setCellThumbnailLoaderForTesting([&](const FileItem &, double size, CellThumbnailDelivery deliver) {
        asked.append({size, std::move(deliver)});
        CellThumbnailRequest request;
        request.started = true;
        return request;
    });
    QImage thumbnail(64, 64, QImage::Format_RGB32);
    thumbnail.fill(Qt::green);
    QImage larger(128, 128, QImage::Format_RGB32);
    larger.fill(Qt::blue);

    auto cell = std::make_shared<GridCellView>();
    cell->self = cell;
    const FileItem photo = fileItem(QStringLiteral("file:///d/a.png"), QStringLiteral("image/png"));
    cell->requestThumbnail(photo, 72);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(cell->lastKey(), QStringLiteral("/d/a.png#1700000000.0#96"));
    asked[0].deliver(thumbnail);
    EXPECT_EQ(cell->image(), thumbnail);

    cell->requestThumbnail(photo, 72);
    cell->requestThumbnail(photo, 80);
    EXPECT_EQ(asked.size(), 1) << "the same key, and 72 to 80 (bucket 96), ask for nothing";

    cell->requestThumbnail(photo, 96);
    EXPECT_EQ(asked.size(), 1);
    cell->requestThumbnail(photo, 104);
    ASSERT_EQ(asked.size(), 2) << "bucket 128 asks";
    EXPECT_EQ(cell->image(), thumbnail) << "the current picture stays until the new one comes";
    asked[0].deliver(larger);
    EXPECT_EQ(cell->image(), thumbnail) << "a late image for an old key is dropped";
    asked[1].deliver(larger);
    EXPECT_EQ(cell->image(), larger);

    cell->requestThumbnail(fileItem(QStringLiteral("file:///d/a.png"), QStringLiteral("image/png"), 1'700'000'100'000), 104);
    ASSERT_EQ(asked.size(), 3);
    EXPECT_NE(cell->image(), larger) << "a modified file shows its icon at once";

    cell.reset();
    asked[2].deliver(thumbnail); // the cell went: nothing happens
    setCellThumbnailLoaderForTesting({});
}

TEST(GridTileRename, StartKeepAndStop)
{
    GridCellView cell;
    const FileItem file = fileItem(QStringLiteral("file:///d/report.final.pdf"), QStringLiteral("application/pdf"));
    const FileItem folder = fileItem(QStringLiteral("file:///d/Photos.2024"), QStringLiteral("inode/directory"), 0, true);
    cell.setRenaming(true, file);
    EXPECT_TRUE(cell.isRenaming(file.url));
    EXPECT_EQ(cell.renameDraft, QStringLiteral("report.final.pdf"));
    EXPECT_EQ(cell.renameSelection, std::make_pair(0, 12)) << "the name without its extension";
    cell.renameDraft = QStringLiteral("typed so far");
    cell.setRenaming(true, file);
    EXPECT_EQ(cell.renameDraft, QStringLiteral("typed so far")) << "configuring again keeps what was typed";
    cell.setRenaming(true, folder);
    EXPECT_EQ(cell.renameDraft, QStringLiteral("Photos.2024"));
    EXPECT_EQ(cell.renameSelection, std::make_pair(0, 11)) << "a folder's whole name";
    cell.setRenaming(false, folder);
    EXPECT_FALSE(cell.isRenaming(folder.url));
    EXPECT_TRUE(cell.renameDraft.isEmpty());
}

TEST(GridSectionHeaders, DrawChevronTitleAndCountOnOneRow)
{
    const QRectF rect(0, 0, 400, 30);
    FileGridSectionHeader header{GroupKind::image, false, true, QStringLiteral("12")};
    const FileGridSectionHeader::Frames expanded = header.layout(rect);
    EXPECT_EQ(expanded.chevron.x(), 24);
    EXPECT_EQ(expanded.title.x(), 24 + 10 + 6);
    EXPECT_NEAR(expanded.count.x(), expanded.title.right() + 6, 1e-9);
    EXPECT_LE(expanded.baseline, 30 - 6);

    header.showCounts = false;
    EXPECT_TRUE(header.layout(rect).count.isEmpty()) << "counts off: the row ends after the title";
    EXPECT_EQ(FileGridSectionHeader::height(std::nullopt), 0);
    EXPECT_EQ(FileGridSectionHeader::height(GroupKind::folder), 30);

    const QString out = QDir::tempPath() + QStringLiteral("/wrenfold-grid-headers");
    QDir().mkpath(out);
    int index = 0;
    for (const FileGridSectionHeader &drawn : {FileGridSectionHeader{GroupKind::image, false, true, QStringLiteral("12")},
                                               FileGridSectionHeader{GroupKind::pdf, true, true, QStringLiteral("3")},
                                               FileGridSectionHeader{GroupKind::folder, false, false, QStringLiteral("7")},
                                               FileGridSectionHeader{std::nullopt, false, true, QStringLiteral("9")}}) {
        QImage image(400, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            drawn.paint(painter, rect);
        }
        image.save(out + QStringLiteral("/header-%1.png").arg(index++));
        int inked = 0;
        for (int x = 0; x < 400; ++x)
            for (int y = 0; y < 30; ++y)
                inked += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
        if (drawn.kind)
            EXPECT_GT(inked, 20) << "the title is drawn";
        else
            EXPECT_EQ(inked, 0) << "the ungrouped header draws nothing";
    }
}

TEST(GridTileConfiguration, AlphaAndTheInformationLine)
{
    EXPECT_EQ(GridCellView::alpha(true, false), 0.45) << "cut";
    EXPECT_EQ(GridCellView::alpha(true, true), 0.45) << "cut and busy";
    EXPECT_EQ(GridCellView::alpha(false, true), 0.55) << "busy alone";
    EXPECT_EQ(GridCellView::alpha(false, false), 1.0);

    using Info = GridCellView::InfoInputs;
    const QUrl file(QStringLiteral("file:///a.txt"));
    const QUrl remote(QStringLiteral("sftp://host.example/a.txt"));
    const QUrl folder(QStringLiteral("file:///home/ann/Photos"));
    struct Case {
        const char *name;
        Info inputs;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {"downloading", {QStringLiteral("Downloading 40%"), true, false, file, false, false, 1000}, QStringLiteral("Downloading 40%")},
        {"the setting off", {std::nullopt, false, false, file, false, false, 1000}, std::nullopt},
        {"searching, a file at the root", {std::nullopt, true, true, file, false, false, 1000}, QStringLiteral("/")},
        {"searching, an sftp item", {std::nullopt, true, true, remote, false, false, 1000}, QStringLiteral("host.example")},
        {"a file", {std::nullopt, true, false, file, false, false, 2048}, platform::formattedByteCount(2048)},
        {"a desktop entry", {std::nullopt, true, false, QUrl(QStringLiteral("file:///apps/x.desktop")), false, false, 312},
         platform::formattedByteCount(312)},
        {"a folder of known count", {std::nullopt, true, false, folder, true, false, std::nullopt, std::nullopt, QStringLiteral("12 items")},
         QStringLiteral("12 items")},
        {"a folder of unknown count", {std::nullopt, true, false, folder, true, false}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GridCellView::informationText(c.inputs), c.text) << c.name;
}
