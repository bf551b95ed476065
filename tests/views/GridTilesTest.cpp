/*
 * Checks how grid tiles and section headers are measured, configured and painted, from fixed
 * rectangles up to whole rendered sheets. The first tests call the layout, naming and text
 * functions directly with plain values, so their expectations are exact numbers. The later ones
 * use a fixture that holds thumbnail deliveries back until a test runs them, and that swaps
 * process-wide state (grid options, theme, desktop colours, thumbnail loader) in its constructor
 * and puts it back in its destructor. Those tests set up the shared trackers and caches first,
 * then configure a tile, then read its text, opacity, frames or pixels. State that the fixture
 * does not restore, such as archive jobs and Git statuses, is undone by the test that set it.
 */
#include "model/CloudStateSupport.h"

#include "archives/ArchiveJobTracker.h"
#include "diskspace/PackageSizeCache.h"
#include "model/FileItem.h"
#include "model/icons/FolderItemCountCache.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DesktopColorScheme.h"
#include "terminal/GitStatusService.h"
#include "ui/AppTheme.h"
#include "ui/ThemeService.h"
#include "ui/ThemeTestSupport.h"
#include "views/CellThumbnails.h"
#include "views/FileGridSectionHeader.h"
#include "views/GridCellView.h"
#include "views/GridOptions.h"

#include "model/SystemColors.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

using Values = GridOptions::Values;
using Label = GridOptions::LabelPosition;

// Builds a record without touching the disk. The name comes from the last part of the URL and the
// size is left unset, so a test that depends on a size sets it afterwards. The fixed default time
// keeps thumbnail keys predictable.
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

// Label below: the icon is centred, (132 - 72) / 2 = 30, and the name starts 8 under it, 12 + 72 +
// 8 = 92, with 8 free on both sides. Label beside: the name starts at 22 + 72 + 10 = 104 and ends
// 22 before the edge, 253 - 104 - 22 = 127 wide. In the 100 wide tile that sum would be -26, so
// the width stops at 20.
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
    // Beside the icon, name and information line are centred as one block: (88 - 16 - 2 - 13) / 2
    // = 28.5, expected as 29. Without the information line the name alone gives (88 - 16) / 2 =
    // 36. The text size 16 case asks for a name 200 high and gets it cut to the limit for that
    // text size.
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
        // The rename field takes the name's place and width but is 22 high whatever the name's own
        // height is.
        EXPECT_EQ(frames.renameField, QRectF(c.nameFrame.x(), c.nameFrame.y(), c.nameFrame.width(), 22));
        EXPECT_EQ(frames.tagDots, c.tags);
        EXPECT_EQ(frames.busyBar, c.busy);
    }
    // The icon here covers 22 to 94 across and 12 to 84 down. The Git dot is 72 * 0.26 = 18.72
    // wide and ends exactly in that lower right corner, while the badge ends at 97 and 87.
    const GridCellView::Frames defaults = GridCellView::layout({{116, 140}, 72, below, 16, true, 0, false});
    EXPECT_EQ(defaults.gitDot, QRectF(94 - 18.72, 84 - 18.72, 18.72, 18.72));
    EXPECT_EQ(defaults.badge, QRectF(75, 65, 22, 22)) << "3 outside the icon's lower-right corner";
    EXPECT_EQ(defaults.info, QRectF(8, 110, 100, 13));
}

TEST(GridTileNames, TheParentFolderNamesTheSearchResult)
{
    // An item at the root has no folder name to show, so a remote URL falls back to its host and a
    // local one to "/". QUrl::host() returns an IPv6 address without brackets, which is why the
    // bracketed result has a case of its own.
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
    // The scripted loader only records what it was asked and reports the request as started. No
    // picture arrives until the test calls the stored delivery, which lets it choose the order and
    // the lateness of the answers.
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
    // The key joins path, modification time in seconds, size and bucket. 1,700,000,000,000 ms
    // becomes 1700000000.0, -1 stands where no size was set, and an icon size of 72 falls in
    // bucket 96.
    EXPECT_EQ(cell->lastKey(), QStringLiteral("/d/a.png#1700000000.0#-1#96"));
    asked[0].deliver(thumbnail);
    EXPECT_EQ(cell->image(), thumbnail);

    cell->requestThumbnail(photo, 72);
    cell->requestThumbnail(photo, 80);
    EXPECT_EQ(asked.size(), 1) << "the same key, and 72 to 80 (bucket 96), ask for nothing";

    // A bucket includes its upper end: 96 still belongs to bucket 96, and 104 is the first size
    // tried here that needs 128.
    cell->requestThumbnail(photo, 96);
    EXPECT_EQ(asked.size(), 1);
    cell->requestThumbnail(photo, 104);
    ASSERT_EQ(asked.size(), 2) << "bucket 128 asks";
    EXPECT_EQ(cell->image(), thumbnail) << "the current picture stays until the new one comes";
    // Running the first delivery a second time plays a slow loader: its key ends in 96 while the
    // cell now waits for 128, so the image must not replace the current one.
    asked[0].deliver(larger);
    EXPECT_EQ(cell->image(), thumbnail) << "a late image for an old key is dropped";
    asked[1].deliver(larger);
    EXPECT_EQ(cell->image(), larger);

    // Only the time differs, by 100 seconds, at an unchanged icon size. Unlike a mere change of
    // bucket, this clears the picture at once, because the old one shows contents the file no
    // longer has.
    cell->requestThumbnail(fileItem(QStringLiteral("file:///d/a.png"), QStringLiteral("image/png"), 1'700'000'100'000), 104);
    ASSERT_EQ(asked.size(), 3);
    EXPECT_TRUE(cell->image().isNull()) << "a modified file shows its icon at once";
    EXPECT_FALSE(cell->icon().isNull());
    asked[2].deliver(thumbnail);
    FileItem rewritten = fileItem(QStringLiteral("file:///d/a.png"), QStringLiteral("image/png"), 1'700'000'100'000);
    rewritten.size = 1700;
    cell->requestThumbnail(rewritten, 104);
    ASSERT_EQ(asked.size(), 4) << "another size under the same time is another file version";
    EXPECT_TRUE(cell->image().isNull());

    // Releasing the last reference the test holds, with a request still open, checks that a
    // delivery can outlive its cell.
    cell.reset();
    asked[3].deliver(thumbnail); // the cell went: nothing happens
    // The loader is shared by the whole process and its lambda refers to the local list, so it has
    // to be removed before this test returns.
    setCellThumbnailLoaderForTesting({});
}

TEST(GridTileRename, StartKeepAndStop)
{
    GridCellView cell;
    const FileItem file = fileItem(QStringLiteral("file:///d/report.final.pdf"), QStringLiteral("application/pdf"));
    const FileItem folder = fileItem(QStringLiteral("file:///d/Photos.2024"), QStringLiteral("inode/directory"), 0, true);
    // The extension is what follows the last dot, so "report.final" is selected, 12 characters.
    // For the folder below, ".2024" counts as part of the name and all 11 characters are selected.
    cell.setRenaming(true, file);
    EXPECT_TRUE(cell.isRenaming(file.url));
    EXPECT_EQ(cell.renameDraft, QStringLiteral("report.final.pdf"));
    EXPECT_EQ(cell.renameSelection, std::make_pair(0, 12)) << "the name without its extension";
    cell.renameDraft = QStringLiteral("typed so far");
    cell.setRenaming(true, file);
    EXPECT_EQ(cell.renameDraft, QStringLiteral("typed so far")) << "configuring again keeps what was typed";
    // Moving straight to another item, without stopping first, replaces the typed draft. A draft
    // is kept only while the same item is configured again.
    cell.setRenaming(true, folder);
    EXPECT_EQ(cell.renameDraft, QStringLiteral("Photos.2024"));
    EXPECT_EQ(cell.renameSelection, std::make_pair(0, 11)) << "a folder's whole name";
    cell.setRenaming(false, folder);
    EXPECT_FALSE(cell.isRenaming(folder.url));
    EXPECT_TRUE(cell.renameDraft.isEmpty());
}

// The row is laid out from left to right: the chevron at 24, 10 wide, then a gap of 6, the title
// at 40, another gap of 6 and the count. The title's width depends on the font, so the count is
// checked relative to the title's right edge.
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

    // The drawn headers are also saved as pictures in the temporary folder. They are not removed
    // afterwards, and the checks read the image in memory rather than the files.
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
            // The inner block ends the painter before the image is saved and its pixels are read.
            QPainter painter(&image);
            drawn.paint(painter, rect);
        }
        image.save(out + QStringLiteral("/header-%1.png").arg(index++));
        // Counts the pixels that are no longer pure white, so antialiased edges count as well. The
        // header without a kind has to give 0 even though it carries a count of "9", which matches
        // its height of 0.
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
    // Cut and busy do not multiply: the result is 0.45, not 0.45 * 0.55 = 0.2475.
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
    // The cases follow the order of precedence: download text first, then the setting that hides
    // the line, then the parent folder while searching, then a folder's count or a file's size. In
    // the search cases the size of 1000 is given but must not be shown. A folder whose count is
    // unknown gives no text at all rather than a zero.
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

namespace {

/// Where pictures of this run go, for a person to look at.
QString picturesFolder()
{
    // The environment variable overrides the default folder under the temporary path. The folder
    // is made if needed, and its pictures stay after the run.
    const QString folder = qEnvironmentVariable("WF_TEST_PICTURES", QDir::tempPath() + QStringLiteral("/wf-pictures"));
    QDir().mkpath(folder);
    return folder;
}

/// Tiles configured against the fake cloud probe, with thumbnails scripted and the grid
/// settings at their defaults; the theme at the light system look.
class GridTileRecords : public CloudStateTest
{
protected:
    // The options are saved before they are reset, so the destructor can put back what was there.
    // The fixed desktop colours are installed before the theme is applied, and applying no theme
    // selects the system look that the tests start from.
    GridTileRecords()
    {
        m_saved = GridCellView::sharedOptions();
        GridCellView::sharedOptions() = {};
        platform::DesktopColorScheme::setShared(&desktop);
        ThemeService::installFileModelHooks();
        ThemeService::shared().apply(std::nullopt);
        ThemeService::shared().applyAppearance();
        setCellThumbnailLoaderForTesting([this](const FileItem &item, double, CellThumbnailDelivery deliver) {
            deliveries.append({item.url, std::move(deliver)});
            CellThumbnailRequest request;
            request.started = true;
            return request;
        });
    }
    // The loader and the shared colour scheme both point into this object, so both are detached
    // here, before its members are destroyed. Clearing the theme undoes a test that applied one,
    // and clearing the package size responder undoes the one test that installs it.
    ~GridTileRecords() override
    {
        setCellThumbnailLoaderForTesting({});
        PackageSizeCache::shared().setResponderForTesting({});
        ThemeService::shared().apply(std::nullopt);
        platform::DesktopColorScheme::setShared(nullptr);
        GridCellView::sharedOptions() = m_saved;
    }

    // Writes a real file of the given size and returns a record that agrees with it on size. The
    // modification time is the fixed default of fileItem, not the one on disk. The content is just
    // repeated bytes, whatever the type says, which is enough because thumbnails are scripted.
    FileItem local(const QString &relative, const QString &type, qint64 size = 0)
    {
        const QString path = tree.file(relative, QByteArray(size, 'x'));
        FileItem item = fileItem(QUrl::fromLocalFile(path).toString(), type);
        item.size = size;
        return item;
    }

    std::shared_ptr<GridCellView> makeCell()
    {
        auto cell = std::make_shared<GridCellView>();
        cell->self = cell;
        return cell;
    }

    FixedColorScheme desktop;
    // Requests in the order they were made, each with its item's URL. Several tiles of one file
    // add several entries, so a test looks for the URL and runs all that match.
    QList<std::pair<QUrl, CellThumbnailDelivery>> deliveries;

private:
    GridOptions::Values m_saved;
};

} // namespace

TEST_F(GridTileRecords, OpacityFollowsCutAndArchiveJobs)
{
    struct Case {
        const char *name;
        bool dimmed;
        bool busy;
        double alpha;
    };
    const Case cases[] = {
        {"cut", true, false, 0.45},
        {"cut and busy", true, true, 0.45},
        {"busy alone", false, true, 0.55},
        {"neither", false, false, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FileItem file = local(QStringLiteral("%1.zip").arg(QString::fromLatin1(c.name)), QStringLiteral("application/zip"), 10);
        // The job begins before the tile is configured, so that configure already finds it
        // running.
        if (c.busy)
            ArchiveJobTracker::shared().begin(file.url);
        auto cell = makeCell();
        // The three flags after the record are selected, renaming and dimmed, and the last
        // argument says whether a search is shown. Only dimmed varies here, since busy comes from
        // the tracker.
        cell->configure(file, false, false, c.dimmed, {}, 72, false);
        EXPECT_EQ(cell->opacity(), c.alpha);
        EXPECT_EQ(cell->showsBusyBar(), c.busy) << "the bar shows whenever a job writes the file";
        EXPECT_EQ(cell->layout(QSizeF(116, 140)).busyBar.isEmpty(), !c.busy);
        // The tracker is shared with other tests, so a job left open would reach them. The checks
        // above do not leave the loop when they fail, so this line is still reached.
        if (c.busy)
            ArchiveJobTracker::shared().end(file.url);
    }
}

// At every width a tile's name may get, a word broken across its lines keeps three letters
// at least on each of them ("Téléchargement" over a lone "s" was the fault).
TEST_F(GridTileRecords, AWordBrokenAcrossTheNameLinesLeavesNoLetterAlone)
{
    // A line is stored as styled pieces. Joined again, they give the plain text that can be found
    // in the whole name.
    const auto text = [](const StyledLine &line) {
        QString joined;
        for (const StyledLine::Piece &piece : line.pieces)
            joined += piece.text;
        return joined;
    };
    for (const char *name : {"Téléchargements", "Aufzeichnungen", "Schreibtisch", "Bibliothèques 2024", "Área de Trabalho"}) {
        const QString whole = QString::fromUtf8(name);
        FileItem item = fileItem(QUrl::fromLocalFile(tree.dir(whole)).toString(), QStringLiteral("inode/directory"));
        item.isDirectory = true;
        auto cell = makeCell();
        cell->configure(item, false, false, false, {}, 72, false);
        // Steps through 121 widths, one unit apart, because an unlucky break may show at a single
        // width only.
        for (double width = 40; width <= 160; width += 1) {
            SCOPED_TRACE(testing::Message() << name << " at " << width);
            const QList<StyledLine> &lines = cell->nameLines(width);
            qsizetype from = 0;
            // Looks at the break after each line but the last. A name on one line, or no line at
            // all, has no break to check.
            for (qsizetype at = 0; at + 1 < lines.size(); ++at) {
                const QString line = text(lines[at]);
                // The search starts where the previous line ended, so a space dropped at a break
                // is skipped and a repeated piece of text is not matched too early.
                const qsizetype start = whole.indexOf(line, from);
                ASSERT_GE(start, 0) << line.toStdString();
                const qsizetype end = start + line.size();
                from = end;
                // Breaks at a space or at the end of the name split no word. A shortened next line
                // is passed over too, as it does not show the rest of the name in full.
                if (end >= whole.size() || whole.at(end).isSpace() || whole.at(end - 1).isSpace() || lines[at + 1].elided)
                    continue;
                // Broken inside a word: what each line holds of it.
                qsizetype wordStart = end, wordEnd = end;
                // The walk back stops at the start of this line, so for a word spread over three
                // lines only the letters on this line count. If "Bibliothèques 2024" broke after
                // "Bibliothè", end would be 9, wordStart 0 and wordEnd 13, leaving 9 letters
                // before the break and 4 after it.
                while (wordStart > start && !whole.at(wordStart - 1).isSpace())
                    --wordStart;
                while (wordEnd < whole.size() && !whole.at(wordEnd).isSpace())
                    ++wordEnd;
                EXPECT_GE(end - wordStart, 3) << line.toStdString() << " | " << text(lines[at + 1]).toStdString();
                EXPECT_GE(wordEnd - end, 3) << line.toStdString() << " | " << text(lines[at + 1]).toStdString();
            }
        }
    }
}

TEST_F(GridTileRecords, TheInformationLineSaysTheFirstThingThatApplies)
{
    // A download of another program, half way, through the fake cloud probe.
    const QString film = evictedFile(QStringLiteral("film.mov"), 1000);
    auto progress = std::make_shared<platform::PublishedProgress>(platform::PublishedProgress::Values{0.5, 1000, {}, {}});
    // The file is watched before the progress is published, and the wait lets the service take it
    // in. Without the wait the tile could be configured before the download is known.
    service.watch(url(film));
    probe.publish(film, progress);
    ASSERT_TRUE(waitUntil([&] { return service.externalDownloads().contains(ICloudStatusService::pathKey(url(film))); }));
    FileItem downloading = fileItem(url(film).toString(), QStringLiteral("video/quicktime"));
    downloading.isCloudEvicted = true;
    downloading.size = 1000;

    const FileItem file = local(QStringLiteral("notes.txt"), QStringLiteral("text/plain"), 2048);
    const FileItem entry = local(QStringLiteral("editor.desktop"), QStringLiteral("application/x-desktop"), 312);
    FileItem atRoot = fileItem(QStringLiteral("file:///a.txt"), QStringLiteral("text/plain"));
    atRoot.size = 5;
    FileItem remote = fileItem(QStringLiteral("sftp://host.example/a.txt"), QStringLiteral("text/plain"));
    remote.size = 5;

    struct Case {
        const char *name;
        FileItem item;
        bool showItemInfo;
        bool searching;
        std::optional<QString> text;
    };
    // Expected texts come from the same formatters the application uses, so the cases check which
    // text is chosen, not how it is worded. The second case turns the setting off and still
    // expects the download text.
    const Case cases[] = {
        {"a download with progress", downloading, true, false, CloudBadgeState::downloading(0.5, false).gridSubtitle(1000)},
        {"the cloud wins over the setting", downloading, false, false, CloudBadgeState::downloading(0.5, false).gridSubtitle(1000)},
        {"the setting off", file, false, false, std::nullopt},
        {"searching, a file at the root", atRoot, true, true, QStringLiteral("/")},
        {"searching, an sftp item", remote, true, true, QStringLiteral("host.example")},
        {"a file", file, true, false, platform::formattedByteCount(2048)},
        {"a desktop entry is a plain file", entry, true, false, platform::formattedByteCount(312)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GridCellView::sharedOptions().showItemInfo = c.showItemInfo;
        auto cell = makeCell();
        cell->configure(c.item, false, false, false, {}, 72, c.searching);
        EXPECT_EQ(cell->informationLine(), c.text);
        EXPECT_EQ(cell->layout(QSizeF(116, 140)).info.isEmpty(), !c.text.has_value()) << "no text hides the line";
    }
    GridCellView::sharedOptions().showItemInfo = true;

    // Installed only after the loop, because there the same desktop entry must show its own 312
    // bytes. With an answer from the cache, 9,000,000 replaces the file's size.
    PackageSizeCache::shared().setResponderForTesting([&](const QUrl &package, const std::optional<QDateTime> &) {
        return package == entry.url ? std::optional<qint64>(9'000'000) : std::nullopt;
    });
    auto app = makeCell();
    app->configure(entry, false, false, false, {}, 72, false);
    EXPECT_EQ(app->informationLine(), platform::formattedByteCount(9'000'000)) << "the package size cache is still asked";
}

TEST_F(GridTileRecords, AFolderShowsItsCountOnceItIsKnown)
{
    tree.file(QStringLiteral("Photos/a.jpg"));
    tree.file(QStringLiteral("Photos/b.jpg"));
    tree.file(QStringLiteral("Photos/.hidden"));
    FileItem folder = fileItem(QUrl::fromLocalFile(root + QStringLiteral("/Photos")).toString(), QStringLiteral("inode/directory"), 0, true);
    // Read from the disk after the three files are made, as adding entries changes a folder's
    // time. The count is looked up by URL and time together, so the wait below has to use the same
    // date as the tile.
    folder.modifiedDate = QFileInfo(root + QStringLiteral("/Photos")).lastModified();
    auto cell = makeCell();
    cell->configure(folder, false, false, false, {}, 72, false);
    EXPECT_FALSE(cell->informationLine().has_value()) << "while the folder is counted the line is hidden";
    ASSERT_TRUE(waitUntil([&] { return FolderItemCountCache::shared().count(folder.url, folder.modifiedDate).has_value(); }));
    // Configuring again picks up the finished count. It is 2 for three files, as the hidden one is
    // left out.
    cell->configure(folder, false, false, false, {}, 72, false);
    EXPECT_EQ(cell->informationLine(), FolderItemCountCache::label(2));

    // The copy keeps the URL and date whose count is already known, so the missing line comes from
    // the cloud flag and not from a count still on its way.
    FileItem evicted = folder;
    evicted.isCloudEvicted = true;
    cell->configure(evicted, false, false, false, {}, 72, false);
    EXPECT_FALSE(cell->informationLine().has_value()) << "a folder in the cloud is not counted";
}

TEST_F(GridTileRecords, ConfiguringAgainWhileRenamingKeepsTheDraft)
{
    const FileItem file = local(QStringLiteral("draft.txt"), QStringLiteral("text/plain"), 1);
    auto cell = makeCell();
    cell->configure(file, true, true, false, {}, 72, false);
    ASSERT_TRUE(cell->isRenaming(file.url));
    // "draft" without ".txt" is five characters, so configure selects the same part of the name as
    // setRenaming does.
    EXPECT_EQ(cell->renameSelection, std::make_pair(0, 5));
    cell->renameDraft = QStringLiteral("typed");
    cell->configure(file, true, true, false, {}, 72, false);
    EXPECT_EQ(cell->renameDraft, QStringLiteral("typed"));
    cell->configure(file, true, false, false, {}, 72, false);
    EXPECT_FALSE(cell->isRenaming());
}

TEST_F(GridTileRecords, PicturesOfTilesAndHeadersFollowTheTheme)
{
    // A photo whose thumbnail comes, and a file carrying every decoration.
    const FileItem photo = local(QStringLiteral("Beach at dusk, long exposure.jpg"), QStringLiteral("image/jpeg"), 204'800);
    const QString cloudy = evictedFile(QStringLiteral("Quarterly report.pdf"), 4096);
    FileItem decorated = fileItem(url(cloudy).toString(), QStringLiteral("application/pdf"));
    decorated.isCloudEvicted = true;
    decorated.size = 4096;
    decorated.tagNames = QStringList{QStringLiteral("Red"), QStringLiteral("Blue"), QStringLiteral("Green")};
    // The Git status and the archive job are set before any tile is configured, so the decorated
    // tile carries cloud, tags, Git and busy marks together.
    GitStatusService::shared().setStatusForTesting(decorated.url, GitStatusService::Status::modified);
    ArchiveJobTracker::shared().begin(decorated.url);

    QImage thumbnail(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            thumbnail.setPixel(x, y, qRgb(40 + x, 90 + y / 2, 200 - y));

    struct Tile {
        const char *name;
        FileItem item;
        bool selected;
        bool dimmed;
    };
    const Tile tiles[] = {
        {"plain", photo, false, false},
        {"selected", photo, true, false},
        {"dimmed", photo, false, true},
        {"decorated", decorated, true, false},
    };
    const QList<FileGridSectionHeader> headers{{GroupKind::image, false, true, QStringLiteral("12")},
                                                {GroupKind::pdf, true, true, QStringLiteral("3")},
                                                {GroupKind::folder, false, false, QStringLiteral("7")}};

    // One record per tile and label position, configured once: a theme switch must reach
    // them without a new configuration.
    std::vector<std::shared_ptr<GridCellView>> cells;
    // Fills the list with four tiles labelled below and then four labelled beside, in the order of
    // the table. The sheet relies on this: index 4 and up is drawn as beside, and index 1 is the
    // selected photo.
    for (const Label label : {Label::bottom, Label::right}) {
        GridCellView::sharedOptions().labelPosition = label;
        for (const Tile &tile : tiles) {
            auto cell = makeCell();
            cell->configure(tile.item, tile.selected, false, tile.dimmed, {}, 72, false);
            cells.push_back(cell);
        }
    }
    // Pictures are handed out after all tiles are configured, and only to requests for the photo,
    // so the decorated file never receives its gradient.
    for (const auto &[fileUrl, deliver] : deliveries)
        if (fileUrl == photo.url)
            deliver(thumbnail);

    const double ratio = 2;
    // Paints the existing tiles and headers anew on each call, over the background of the current
    // theme. The label position is a shared option and not an argument of paint, so it is set
    // again before each tile to match the way that tile was configured.
    const auto sheet = [&] {
        const QColor background = ThemeService::shared().colors() ? ThemeService::shared().colors()->content
                                                                   : SystemColors::textBackground.in(ThemeService::shared().colorScheme());
        // Eight tiles need nine gaps of 8: 464 + 1012 + 72 = 1548 wide. The height is 140 + 16 +
        // 90 = 246, with headers from 156 down. At ratio 2 that makes 3096 by 492 pixels, while
        // the painter goes on working in the smaller units.
        QImage image(int((4 * 116 + 4 * 253 + 9 * 8) * ratio), int((140 + 8 * 2 + 3 * 30) * ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(background);
        QPainter painter(&image);
        double x = 8;
        for (size_t at = 0; at < cells.size(); ++at) {
            const bool beside = at >= 4;
            GridCellView::sharedOptions().labelPosition = beside ? Label::right : Label::bottom;
            const QSizeF size = beside ? QSizeF(253, 88) : QSizeF(116, 140);
            cells[at]->paint(painter, QRectF(QPointF(x, 8), size), {ratio, 0.3});
            x += size.width() + 8;
        }
        for (qsizetype at = 0; at < headers.size(); ++at)
            headers[at].paint(painter, QRectF(0, 156 + double(at) * 30, 400, 30));
        // Painting must be finished before the image is returned.
        painter.end();
        return image;
    };
    // The selection's fill, accent at 0.14 over the background, seen inside the tile's corner.
    const auto fillAt = [&](const QImage &image) { return image.pixelColor(int((8 + 116 + 8 + 6) * ratio), int((8 + 70) * ratio)); };
    const auto expectedFill = [&](const QColor &background) {
        const std::optional<ThemeColors> theme = ThemeService::shared().colors();
        const QColor accent = theme ? theme->accent : SystemColors::accent.in(ThemeService::shared().colorScheme());
        // The accent's own alpha scales the 0.14. With an opaque accent, a channel of 0 over a
        // background of 255 gives 255 * 0.86 = 219.3, rounded to 219.
        const double a = 0.14 * accent.alphaF();
        return QColor(int(std::lround(accent.red() * a + background.red() * (1 - a))),
                      int(std::lround(accent.green() * a + background.green() * (1 - a))),
                      int(std::lround(accent.blue() * a + background.blue() * (1 - a))));
    };
    // Allows a difference of 2 per channel for rounding in the blend, which the painter does on
    // premultiplied pixels.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
    };

    const QImage light = sheet();
    light.save(picturesFolder() + QStringLiteral("/grid-tiles-system.png"));
    // The sample lies at 138, 78, which is 6 inside the selected tile that starts at 132. Its icon
    // begins 22 in and its name 8 in, so neither covers the spot. Pixels are read in device units,
    // hence 276, 156.
    EXPECT_PRED2(near, fillAt(light), expectedFill(SystemColors::textBackground.in(ColorScheme::light)));
    // Compares the middle of the first tile's icon with a spot 1 inside that tile's left edge,
    // where an unselected tile shows only the background.
    EXPECT_NE(light.pixelColor(int((8 + 58) * ratio), int((8 + 12 + 36) * ratio)),
              light.pixelColor(int(8 * ratio + 2), int(12 * ratio))) << "the thumbnail is drawn";

    // Only the theme changes between the two sheets. The tiles are not configured again, so
    // colours stored at configuration would show up as a wrong fill below.
    ThemeService::shared().apply(AppTheme::named(QStringLiteral("nightshade")));
    const QImage dark = sheet();
    dark.save(picturesFolder() + QStringLiteral("/grid-tiles-nightshade.png"));
    EXPECT_PRED2(near, fillAt(dark), expectedFill(ThemeService::shared().colors()->content))
        << "the selection follows the theme without a new configuration";
    // The header's title, drawn in the secondary colour, changes with the theme too.
    const FileGridSectionHeader::Frames title = headers[0].layout(QRectF(0, 156, 400, 30));
    const QPoint probeAt(int(title.title.center().x() * ratio), int(title.title.center().y() * ratio));
    bool differs = false;
    // Looks along up to 41 device pixels around the middle of the title, since a single spot could
    // fall between two letters, and stops at the first difference.
    for (int dx = -20; dx <= 20 && !differs; ++dx)
        differs = light.pixelColor(probeAt + QPoint(dx, 0)) != dark.pixelColor(probeAt + QPoint(dx, 0));
    EXPECT_TRUE(differs) << "headers read the theme at each paint";

    // The fixture's destructor does not reset the job tracker or the Git service, so the entries
    // for this file are removed here.
    ArchiveJobTracker::shared().end(decorated.url);
    GitStatusService::shared().setStatusForTesting(decorated.url, std::nullopt);
}
