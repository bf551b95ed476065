// The grid's update pass on real folders: which way each change goes, the selection in both
// directions, scroll memory, reveals and focus, drag masks, the refreshes of tiles on screen
// and the floating selection pill.

#include "GridTestSupport.h"

#include "app/AppState.h"
#include "archives/ArchiveJobTracker.h"
#include "browser/ScrollMemory.h"
#include "model/DeviceImportIndex.h"
#include "model/icons/FolderItemCountCache.h"
#include "platform/ByteCountFormatter.h"
#include "platform/LiveResizeTracker.h"
#include "platform/NotificationCenter.h"
#include "platform/TimeSource.h"
#include "settings/ActionPillSetting.h"
#include "terminal/GitStatusService.h"
#include "operations/widgets/RenameTextField.h"
#include "ui/AppTheme.h"
#include "ui/ThemeService.h"
#include "views/CellThumbnails.h"
#include "views/GridPillPlacement.h"
#include "window/FolderContextMenuModel.h"
#include "window/widgets/SelectionActionPillView.h"
#include "support/AccessibleTree.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtGui/QResizeEvent>
#include <QtGui/QWheelEvent>
#include <QtGui/QWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>

using namespace wf;
using namespace wf::test;
using Path = FileCollectionView::UpdatePath;

namespace {

// Shared setup for the update-pass tests: a temporary folder tree to list, and a thumbnail loader
// that draws nothing and notes which URLs asked for a picture. A test can therefore tell a tile
// that kept its picture from one that asked again, by clearing `thumbnailRequests` before a change
// and reading it after.
class GridUpdates : public ListTest
{
protected:
    // The base setup runs first and TearDown undoes things in the opposite order. The loader holds
    // `this`, so it may not outlive the fixture object.
    void SetUp() override
    {
        ListTest::SetUp();
        // The delivery callback is dropped and a default-constructed request returned, so no
        // picture ever comes back through this loader; the recorded URL is its one effect.
        setCellThumbnailLoaderForTesting([this](const FileItem &item, double, CellThumbnailDelivery) {
            thumbnailRequests.append(item.url);
            return CellThumbnailRequest{};
        });
    }
    void TearDown() override
    {
        // An empty function brings the real loader back. It has to happen here, since the
        // installed lambda would otherwise go on appending to a list that dies with this fixture.
        setCellThumbnailLoaderForTesting({});
        ListTest::TearDown();
    }

    /// `count` files file-000.txt… in a folder of the tree.
    QString files(const QString &name, int count, const QString &suffix = QStringLiteral(".txt"))
    {
        // The number is padded to three digits, so 7 gives file-007.txt and name order equals
        // number order up to 999. Tests lean on that when they pick names by position.
        for (int at = 0; at < count; ++at)
            tree.file(QStringLiteral("%1/file-%2%3").arg(name).arg(at, 3, 10, QLatin1Char('0')).arg(suffix));
        // The path inside the tree, not a URL; callers wrap it with platform::fileUrl where the
        // pane wants one.
        return tree(name);
    }

    TempTree tree;
    // In order of asking, with repeats kept. It fills from the first paint on, so a test has to
    // clear it just before the change it measures.
    QList<QUrl> thumbnailRequests;
};

/// Waits until the pane shows `count` items, letting passes run.
bool showsCount(GridPane &grid, qsizetype count)
{
    // Looks at the items the grid's coordinator holds, not at the pane's, so a true result means
    // the listing has also gone through an update pass. It returns false when the time runs out,
    // which is why callers wrap it in ASSERT_TRUE.
    return waitUntil([&] { return grid.coordinator()->items.size() == count && !grid.pane->isLoading(); }, 20000);
}

} // namespace

// ---- Paths ---------------------------------------------------------------------------------------

TEST_F(GridUpdates, EachChangeTakesOneWayAndTilesThatStayKeepTheirPictures)
{
    const QString folder = files(QStringLiteral("u"), 200);
    // Pictures, because by the last case grouping is on and the document group is collapsed: 120
    // text files would sit in that collapsed group and leave nothing to scroll to 500.
    const QString other = files(QStringLiteral("other"), 120, QStringLiteral(".png")); // a group left expanded
    GridPane grid(folder, 700, 700);
    FileCollectionView *collection = grid.collection();
    // A reload shows up as a model reset, a batch as row removals and insertions. The three spies
    // check from the model's side what passes() reports from the view's.
    QSignalSpy resets(grid.coordinator(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(grid.coordinator(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(grid.coordinator(), &QAbstractItemModel::rowsInserted);
    // The number of the next file to delete, shared by the removing cases. It goes up by two: the
    // first case takes 010, 012 and 014, the sixty run from 016 to 134, and the grouped case takes
    // 136. That never meets 001, 003, 005, 150 or 199, which other cases use.
    int next = 10;
    // Taking every second file leaves a row between any two removed, so each removal is a range of
    // its own and three files make three rowsRemoved signals. A failed ASSERT in here leaves just
    // this lambda; the loop below still goes on to its checks.
    const auto removeFiles = [&](int count) {
        // Read on each call, since the earlier cases have already changed how many files there
        // are.
        const qsizetype before = grid.coordinator()->items.size();
        for (int at = 0; at < count; ++at, next += 2)
            QFile::remove(tree(QStringLiteral("u/file-%1.txt").arg(next, 3, 10, QLatin1Char('0'))));
        // The pane's watcher reloads the folder.
        ASSERT_TRUE(showsCount(grid, before - count));
    };
    const auto removeAndAdd = [&] {
        // Two out and two in leave the count as it was, so the count alone would be satisfied
        // before anything happened. The wait also looks for file-120a.txt, the last file made.
        const qsizetype before = grid.coordinator()->items.size();
        QFile::remove(tree(QStringLiteral("u/file-003.txt")));
        QFile::remove(tree(QStringLiteral("u/file-150.txt")));
        tree.file(QStringLiteral("u/file-000a.txt"));
        tree.file(QStringLiteral("u/file-120a.txt"));
        ASSERT_TRUE(waitUntil([&] {
            return grid.coordinator()->items.size() == before && grid.path(QStringLiteral("file-120a.txt")).has_value()
                && !grid.pane->isLoading();
        }, 20000));
    };
    const auto removeAndGrow = [&] {
        const qsizetype before = grid.coordinator()->items.size();
        // Both changes reach the pane in one listing: it holds changes back while a name is
        // edited in place.
        grid.pane->setRenamingURL(grid.url(QStringLiteral("file-199.txt")));
        // Lets the rename state reach the view before the files change; a change noticed earlier
        // would be listed at once and not held back.
        grid.settle();
        // One row goes while another keeps its name and place and gains a new size. The batch must
        // remove the first and still refresh the second, which no insertion or removal points at.
        QFile::remove(tree(QStringLiteral("u/file-005.txt")));
        tree.file(QStringLiteral("u/file-001.txt"), QByteArray(5000, 'x'));
        // The watcher's one report of both (its events come in before the loop turns) is held
        // back while the name is edited.
        ASSERT_TRUE(waitUntil([&] { return grid.pane->deferredChangeTask().has_value(); }));
        // Ending the edit releases the held change, so the removal and the new size arrive
        // together.
        grid.pane->setRenamingURL(std::nullopt);
        // The count proves the removal and nothing about file-001.txt, hence the second wait, for
        // its 5000 bytes.
        ASSERT_TRUE(showsCount(grid, before - 1));
        ASSERT_TRUE(waitUntil([&] {
            const std::optional<GridIndexPath> path = grid.path(QStringLiteral("file-001.txt"));
            return path && grid.coordinator()->item(*path)->size == 5000;
        }, 20000));
    };
    // `removals` and `insertions` count signals, not rows. They are compared for batches alone; a
    // reload is recognised by its model reset, so its numbers stay at 0.
    struct Case {
        const char *name;
        std::function<void()> change;
        Path path;
        int removals;
        int insertions = 0;
    };
    // The cases share one grid and run in this order, each starting from what the one before left:
    // 200 files, then 197, 197, 196, 136 and 135. Grouping switched on in the fifth is still on in
    // the sixth and seventh, so moving a case changes what it tests.
    const Case cases[] = {
        {"three files removed from an ungrouped folder", [&] { removeFiles(3); }, Path::batch, 3},
        {"two removed and two added", removeAndAdd, Path::batch, 2, 2},
        {"one removed while a file on screen grew", removeAndGrow, Path::batch, 1},
        {"sixty removed", [&] { removeFiles(60); }, Path::reload, 0},
        {"grouped, one removed",
         [&] {
             // Switching grouping on resets the model by itself. That has to be over, and both
             // records cleared, before the file goes, or the reset counted below could be the one
             // from grouping.
             grid.pane->setGroupByKind(true);
             grid.settle();
             collection->passes().clear();
             resets.clear();
             removeFiles(1);
         },
         Path::reload, 0},
        {"a group collapsed", [&] { grid.pane->toggleGroupCollapsed(GroupKind::document); }, Path::reload, 0},
        {"another folder, scrolled where it was",
         [&] {
             // The offset is planted before the first visit, tagged with the grid's own view mode,
             // so the folder has a place to return to without having been scrolled.
             grid.pane->scrollOffsets().insert(platform::fileUrl(other), {QPointF(0, 500), ViewMode::grid});
             grid.pane->navigate(platform::fileUrl(other));
             ASSERT_TRUE(grid.loaded());
             ASSERT_TRUE(showsCount(grid, 120));
         },
         Path::reload, 0},
    };
    (void)grid.viewport()->grab();
    // Every record is emptied before the change, so the numbers checked afterwards belong to this
    // case and not to the one before or to the first paint.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        collection->passes().clear();
        resets.clear();
        removed.clear();
        inserted.clear();
        thumbnailRequests.clear();
        grid.coordinator()->comparedListings = 0;
        // URLs, not index paths, since rows shift when files go and the question is whether the
        // same file asked again.
        QSet<QUrl> shownBefore;
        for (const GridIndexPath &path : grid.grid()->visibleTiles())
            shownBefore.insert(grid.coordinator()->item(path)->url);
        c.change();
        grid.settle();
        (void)grid.viewport()->grab();
        // An empty list would mean the change never reached the view, and last() may not be called
        // on one.
        ASSERT_FALSE(collection->passes().isEmpty());
        // The last pass is the one compared, because a change may be preceded by passes for other
        // reasons.
        EXPECT_EQ(collection->passes().last(), c.path);
        // Checked in both directions: a reload must reset the model, and a batch must not, as a
        // reset would drop the tiles it is meant to keep.
        EXPECT_EQ(resets.count() > 0, c.path == Path::reload);
        // The case is recognised by the start of its name, so rewording that name in the table
        // would quietly skip this check.
        if (QLatin1String(c.name).startsWith(QLatin1String("another folder"))) {
            EXPECT_EQ(grid.grid()->verticalScrollBar()->value(), 500);
        }
        // The batch cases all come before grouping is switched on, so section 0 holds the whole
        // listing and its row count can be compared with the pane's directly.
        if (c.path == Path::batch) {
            EXPECT_EQ(removed.count(), c.removals);
            EXPECT_EQ(inserted.count(), c.insertions);
            // A file that changed asks again for its picture; one that stayed as it was never.
            for (const QUrl &asked : thumbnailRequests)
                EXPECT_FALSE(shownBefore.contains(asked) && asked.fileName() != QLatin1String("file-001.txt"))
                    << "a tile that stayed asked for a picture: " << qPrintable(asked.fileName());
            // The load handed over what changed: the grid compared no listings itself, and
            // every row reads the pane's displayed file at its place.
            EXPECT_EQ(grid.coordinator()->comparedListings, 0);
            const DisplayedListing displayed = grid.pane->filteredItems();
            // The sizes have to agree before the rows are compared, or at() could run past the end
            // of the shorter list.
            ASSERT_EQ(grid.coordinator()->rowCount(grid.coordinator()->index(0, 0)), displayed.size());
            for (int row = 0; row < displayed.size(); ++row)
                ASSERT_EQ(grid.coordinator()->item({0, row})->url, displayed.at(row).url) << row;
            // A tile that stayed while its file changed shows the file as it is now.
            FileCollectionItem *grown = grid.grid()->recordFor(grid.url(QStringLiteral("file-001.txt")));
            // file-001.txt is in the first row and no case deletes it, so it keeps a tile on
            // screen throughout the batch cases.
            ASSERT_NE(grown, nullptr);
            EXPECT_EQ(grown->fileItem->size, grid.coordinator()->item(*grid.path(QStringLiteral("file-001.txt")))->size);
            // True from the third case on. The first two see the original small file, for which
            // the comparison of sizes above is enough.
            if (grown->fileItem->size == 5000) {
                EXPECT_EQ(grown->cell().informationLine(), platform::formattedByteCount(5000));
            }
        }
    }
}

// Guards the case where one URL is both removed and inserted in a single batch: the tile is found
// again by URL, and must not go on showing the record it had before the move.
TEST_F(GridUpdates, AFileThatMovesInABatchShowsItsNewRecordOnTheTileItKeeps)
{
    // Sorted by date, a file written again leaves its place and comes in again at the end: the
    // same URL, so the same tile, which must read the file as it is now.
    const QDateTime base = QDateTime::currentDateTime().addDays(-10);
    // Modification times are one minute apart and ten days back: file-002 gets base + 120 s and
    // file-011 base + 660 s. Anything written during the test is therefore newer than all twelve.
    for (int at = 0; at < 12; ++at) {
        const QString name = QStringLiteral("s/file-%1.txt").arg(at, 3, 10, QLatin1Char('0'));
        tree.file(name, QByteArray(10, 'x'));
        QFile file(tree(name));
        // The time can only be set through an open file, and it is set after the content, as
        // writing would move it to now.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(base.addSecs(60 * at), QFileDevice::FileModificationTime));
    }
    GridPane grid(tree(QStringLiteral("s")), 700, 700);
    // Ascending by date puts file-N at place N, which makes the places checked below easy to
    // follow.
    grid.pane->setSortKey(SortKey::modified);
    grid.pane->setSortAscending(true);
    grid.settle();
    ASSERT_EQ(grid.path(QStringLiteral("file-002.txt"))->item, 2);
    (void)grid.viewport()->grab();
    const QUrl grown = grid.url(QStringLiteral("file-002.txt"));
    // The tile must exist before the change; without it there would be nothing for the batch to
    // keep and the final checks would prove little.
    ASSERT_NE(grid.grid()->recordFor(grown), nullptr);
    FileCollectionView *collection = grid.collection();
    // Drops the passes made by loading and sorting, so that a reload found below can only come
    // from the rewrite.
    collection->passes().clear();

    // Writing again sets the time to now, which sends the file from place 2 to the end, and the
    // size from 10 to 5000, which the wait looks for since the count stays at 12.
    tree.file(QStringLiteral("s/file-002.txt"), QByteArray(5000, 'x'));
    grid.pane->reload();
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<GridIndexPath> path = grid.path(QStringLiteral("file-002.txt"));
        return path && grid.coordinator()->item(*path)->size == 5000 && !grid.pane->isLoading();
    }, 20000));
    grid.settle();
    (void)grid.viewport()->grab();
    // The whole list is searched, not just its last entry: a single reload anywhere would have
    // thrown the tiles away, even with a batch after it.
    EXPECT_TRUE(collection->passes().contains(Path::batch));
    EXPECT_FALSE(collection->passes().contains(Path::reload));
    EXPECT_EQ(grid.coordinator()->comparedListings, 0) << "the pane handed the changes over";
    // The nine files behind it move up one, file-003 to place 2 and file-011 to place 10, which
    // leaves 11 free.
    EXPECT_EQ(grid.path(QStringLiteral("file-002.txt"))->item, 11) << "the newest last";
    // Looked up with the URL taken before the rewrite, as the URL is the identity that survives
    // the move.
    FileCollectionItem *record = grid.grid()->recordFor(grown);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->fileItem->size, 5000);
    EXPECT_EQ(record->cell().informationLine(), platform::formattedByteCount(5000));
}

// Runs the whole way from a change on disk to the pixels in a tile. The colour shows which content
// the picture was made from and the information line shows which size the record holds, so a stale
// picture and a stale record can be told apart.
TEST_F(GridUpdates, AFileAnotherProgramRewritesShowsItsNewPictureAndSize)
{
    // The real pictures: the shared thumbnail folder and the cache behind the tiles.
    setCellThumbnailLoaderForTesting({});
    // Makes a square of one flat colour, encodes it in memory and writes it into the tree,
    // returning its path. The different sides also give files of different length.
    const auto png = [&](const QString &name, const QColor &color, int side) {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG", 0);
        return tree.file(name, bytes);
    };
    png(QStringLiteral("o/shown.png"), Qt::red, 900);
    tree.file(QStringLiteral("o/other.txt"));
    GridPane grid(tree(QStringLiteral("o")), 700, 700);
    const QUrl shown = grid.url(QStringLiteral("shown.png"));
    // Looked up afresh on each call, because an update may replace the record or its cell. Null as
    // long as the file has no tile or the tile has no cell.
    const auto cell = [&]() -> GridCellView * {
        FileCollectionItem *record = grid.grid()->recordFor(shown);
        return record && record->gridCell ? record->gridCell.get() : nullptr;
    };
    // With no cell or no picture yet it gives an invalid colour, which equals none of the colours
    // waited for, so the waits simply go on.
    const auto picture = [&] {
        GridCellView *view = cell();
        const QImage &image = view ? view->image() : QImage();
        // The picture is one flat colour, so its centre stands for the whole and keeps clear of
        // edges that scaling may have blended.
        return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
    };
    // The old picture has to be on screen first; otherwise the new one could appear as a first
    // load and show nothing about replacing it.
    ASSERT_TRUE(waitUntil([&] {
        (void)grid.viewport()->grab();
        return picture() == QColor(Qt::red);
    }, 20000));

    struct Case {
        const char *name;
        const char *script; ///< run in the shown folder; $1 is the new content
        QColor color;
        int side;
    };
    // Three ways a file gets new content. The first keeps the file and changes its time, the
    // second puts a different file under the same name, and the third keeps the file and puts its
    // old time back, so that the modification time gives no hint of the change.
    const Case cases[] = {
        {"written in place", "cat \"$1\" > shown.png", Qt::blue, 40},
        {"replaced through a rename", "cp \"$1\" .new && mv .new shown.png", Qt::green, 120},
        {"written in place under its old time", "touch -r shown.png ../stamp && cat \"$1\" > shown.png && touch -r ../stamp shown.png",
         Qt::yellow, 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tree(QStringLiteral("o/shown.png"));
        // Measured before the script runs, for comparison with the size it leaves behind.
        const qint64 before = QFileInfo(path).size();
        // The new content is prepared in a sibling folder, so making it causes no change in the
        // folder on screen.
        const QString content = png(QStringLiteral("new/%1.png").arg(c.side), c.color, c.side);
        // After `-c` and the script, the next argument is $0, then $1 is the new content and $2
        // the shown folder. The cd comes first, so the scripts can use bare names, and the &&
        // chain makes any failing step the exit code.
        const ProcessResult written =
            run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$2\" && ") + QLatin1String(c.script),
                                            QStringLiteral("sh"), content, tree(QStringLiteral("o"))});
        ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
        const qint64 after = QFileInfo(path).size();
        // The information line is half of the check, so the new file has to differ in size from
        // the old.
        ASSERT_NE(after, before);
        // Picture and size must be right at the same moment. The colour is compared first: it can
        // match only if there is a cell, so the cell is not asked for its text while it is
        // missing.
        EXPECT_TRUE(waitUntil([&] {
            (void)grid.viewport()->grab();
            return picture() == c.color && cell()->informationLine() == platform::formattedByteCount(after);
        }, 30000)) << "shows " << qPrintable(cell()->informationLine().value_or(QString())) << " in " << qPrintable(picture().name());
    }
}

// Covers three cheap updates and measures what each costs: the kind of pass for a keystroke, the
// number of tiles configured for a click, and the number of layouts for a new icon scale.
TEST_F(GridUpdates, AKeystrokeInPlaceAClickForTheSelectionAndAScaleStepForOneLayout)
{
    const QString folder = files(QStringLiteral("k"), 12);
    GridPane grid(folder, 700, 700);
    FileCollectionView *collection = grid.collection();
    (void)grid.viewport()->grab();

    // A keystroke whose results keep the same files: the tiles on screen mark the new text.
    grid.pane->setIsSearching(true);
    // All twelve names contain both "file" and "file-", so the longer query changes the highlight
    // and not the results.
    grid.pane->setSearchQuery(QStringLiteral("file"));
    grid.settle();
    const QStringList before = grid.shownNames();
    collection->passes().clear();
    grid.pane->setSearchQuery(QStringLiteral("file-"));
    grid.settle();
    // The in-place way is expected only if the names shown are the same before and after; with
    // another list of files a different pass would be right.
    if (grid.shownNames() == before) {
        ASSERT_FALSE(collection->passes().isEmpty());
        EXPECT_EQ(collection->passes().last(), Path::inPlace);
        FileCollectionItem *record = grid.grid()->recordFor(grid.url(QStringLiteral("file-003.txt")));
        ASSERT_NE(record, nullptr);
        // Checked before first() is called on it. The length then tells the queries apart: "file"
        // would mark 4 characters, "file-" marks 5.
        ASSERT_FALSE(record->gridCell->name().formats.isEmpty());
        EXPECT_EQ(record->gridCell->name().formats.first().length, 5) << "the highlight follows the query";
    }
    // Leaves the search completely, so that the passes counted for the click are not mixed with
    // those of the query.
    grid.pane->setIsSearching(false);
    grid.pane->setSearchQuery(QString());
    grid.settle();
    (void)grid.viewport()->grab();

    // A click: the selection alone, and only the tiles whose selection changed.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.iconPoint(QStringLiteral("file-002.txt")));
    grid.settle();
    // Cleared after the first click has settled: the measured click starts with file-002 selected,
    // so there is one tile to leave and one to enter.
    collection->passes().clear();
    const int configures = grid.coordinator()->configureCount();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.iconPoint(QStringLiteral("file-007.txt")));
    grid.settle();
    // Compared as a whole list, so one extra pass fails the test, even one of the same kind.
    EXPECT_EQ(collection->passes(), QList<Path>{Path::selectionOnly});
    EXPECT_EQ(grid.coordinator()->configureCount() - configures, 2) << "the tile left and the tile clicked";

    // The icon scale from 72 to 80 lays the grid out once.
    const int layouts = grid.grid()->flowLayout().reflowCount();
    // Written to the stored option and not to the view, so the change takes the way a change of
    // setting takes.
    defaults.setDouble(GridOptions::kIconScaleKey, 80);
    grid.settle();
    EXPECT_EQ(grid.grid()->flowLayout().reflowCount() - layouts, 1);
    // Shows that the one layout counted above already used the new scale, rather than coming
    // before it.
    EXPECT_EQ(grid.grid()->flowLayout().tileSize().width(), 124);
}

// ---- Selection ----------------------------------------------------------------------------------

TEST_F(GridUpdates, TheSelectionTravelsBothWaysWithoutAnEcho)
{
    const QString folder = files(QStringLiteral("s"), 30);
    tree.file("s/pic.png");
    GridPane grid(folder, 700, 700);
    // Grouping and collapsing come before the spy and the selection, so the picture is already out
    // of view when everything is selected.
    grid.pane->setGroupByKind(true);
    grid.pane->toggleGroupCollapsed(GroupKind::image);
    grid.settle();
    QSignalSpy announced(grid.pane, &BrowserState::selectionChanged);
    // Taken from the coordinator's items, which include the file of the collapsed group: 31 URLs,
    // 30 text files and the picture.
    QSet<QUrl> all;
    for (const FileItem &item : grid.coordinator()->items)
        all.insert(item.url);
    grid.pane->setSelection(all);
    grid.settle();
    EXPECT_EQ(announced.count(), 1) << "the pane announces its selection once";
    // The names shown leave out the collapsed group, so this set is one smaller than `all`.
    QSet<QUrl> expanded;
    for (const QString &name : grid.shownNames())
        expanded.insert(grid.url(name));
    EXPECT_EQ(grid.shownSelected(), expanded) << "every tile of the expanded sections";
    EXPECT_EQ(grid.pane->selection(), all) << "the collapsed image stays selected in the pane";

    // Now the other way, from view to pane. If the view answered the pane's change with another of
    // its own, the count would be 2.
    announced.clear();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.iconPoint(QStringLiteral("file-004.txt")));
    grid.settle();
    EXPECT_EQ(announced.count(), 1);
    // The collapsed picture has to go as well: a plain click replaces the whole selection,
    // including what has no tile.
    EXPECT_EQ(grid.pane->selection(), QSet<QUrl>{grid.url(QStringLiteral("file-004.txt"))});
    EXPECT_EQ(grid.shownSelected(), grid.pane->selection());
}

// ---- Scroll memory -------------------------------------------------------------------------------

TEST_F(GridUpdates, FoldersReopenWhereTheyWereScrolled)
{
    // 300 files make the scroll range long enough for 1200; a scroll bar cuts off a value beyond
    // its maximum.
    const QString a = files(QStringLiteral("a"), 300);
    const QString b = files(QStringLiteral("b"), 300);
    tree.dir("e1");
    tree.dir("e2");
    GridPane grid(a, 700, 600);
    QScrollBar *bar = grid.grid()->verticalScrollBar();
    // Waits for the listing, the pass and finally the layout. The scroll range follows from the
    // layout, so a position read earlier could be one that is still to be restored or cut short.
    const auto go = [&](const QString &folder) {
        grid.pane->navigate(platform::fileUrl(folder));
        ASSERT_TRUE(grid.loaded());
        grid.settle();
        ASSERT_TRUE(waitUntil([&] { return grid.laidOut(); }, 20000)) << "the grid's layout settles";
    };

    bar->setValue(1200);
    go(b);
    EXPECT_EQ(bar->value(), 0) << "B was never scrolled";
    go(a);
    EXPECT_EQ(bar->value(), 1200) << "A where it was";

    // Shorter now: at its end.
    for (int at = 20; at < 300; ++at)
        QFile::remove(tree(QStringLiteral("a/file-%1.txt").arg(at, 3, 10, QLatin1Char('0'))));
    // A now has 20 files, so the remembered 1200 lies past its end and has to be cut to the new
    // maximum.
    go(b);
    go(a);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_LT(bar->maximum(), 1200);

    // A folder remembered only by the list opens at the top.
    grid.pane->scrollOffsets().insert(platform::fileUrl(b), {QPointF(0, 900), ViewMode::list});
    // The stored 900 is not used, because the entry carries the list's mode: the same distance
    // means other rows in a list than in a grid.
    go(b);
    EXPECT_EQ(bar->value(), 0);

    // With 256 remembered, leaving a folder empties the memory first.
    for (int at = 0; at < ScrollMemory::kMaxFolders; ++at)
        grid.pane->scrollOffsets().insert(QUrl(QStringLiteral("file:///elsewhere/%1").arg(at)), {});
    // The loop has filled the memory beside the entries already there. Leaving B now has to empty
    // it and then store B's 400, in that order, which leaves exactly one entry.
    bar->setValue(400);
    go(a);
    EXPECT_EQ(grid.pane->scrollOffsets().size(), 1);
    EXPECT_EQ(grid.pane->scrollOffsets().value(platform::fileUrl(b)).fromTop.y(), 400);

    // Two empty folders in a row: the second's restore waits for a reload of that folder.
    go(tree("e1"));
    // Going from one empty folder to another gives the view no rows to reload, so the restore for
    // the second stays pending.
    go(tree("e2"));
    EXPECT_EQ(grid.coordinator()->pendingScrollRestore, std::optional(platform::fileUrl(tree("e2"))));
    tree.file("e2/new.txt");
    ASSERT_TRUE(showsCount(grid, 1));
    grid.settle();
    EXPECT_TRUE(grid.coordinator()->pendingScrollRestore.has_value()) << "a file added is a batch, not a reload";
    // Grouping forces a reload even though the files are the same, which makes it the simplest way
    // to let the pending restore be taken.
    grid.pane->setGroupByKind(true);
    grid.settle();
    EXPECT_FALSE(grid.coordinator()->pendingScrollRestore.has_value()) << "consumed by the reload";
}

// ---- Reveal and focus ----------------------------------------------------------------------------

TEST_F(GridUpdates, RevealsScrollAndTakeTheKeyboardButNotFromAField)
{
    const QString folder = files(QStringLiteral("r"), 100);
    tree.file("r/pic.png");
    GridPane grid(folder, 700, 500);
    // The field belongs to the host widget, which deletes it. Made after the host is up, it has to
    // be shown explicitly, since a hidden widget cannot take the keyboard.
    auto *field = new QLineEdit(&grid.host);
    field->show();
    const QUrl target = grid.url(QStringLiteral("file-090.txt"));

    grid.grid()->setFocus();
    grid.pane->setRevealTarget(target);
    // Runs the pass at once, without the event loop, which makes it possible to see the scroll
    // done and the target still set.
    grid.collection()->updateNow();
    EXPECT_TRUE(grid.viewport()->rect().contains(grid.grid()->visualRect(grid.grid()->indexOf(*grid.path(QStringLiteral("file-090.txt"))))));
    EXPECT_EQ(grid.pane->revealTarget(), std::optional(target)) << "cleared a turn later";
    grid.settle();
    EXPECT_FALSE(grid.pane->revealTarget().has_value());

    // A field being typed in keeps the keyboard.
    field->setFocus();
    grid.pane->setRevealTarget(grid.url(QStringLiteral("file-010.txt")));
    grid.settle();
    EXPECT_EQ(QApplication::focusWidget(), field);

    // A target in a collapsed group stays.
    grid.pane->setGroupByKind(true);
    grid.pane->toggleGroupCollapsed(GroupKind::image);
    grid.settle();
    const QUrl picture = grid.url(QStringLiteral("pic.png"));
    grid.pane->setRevealTarget(picture);
    grid.settle();
    // There is no tile to scroll to, so the request is kept and not dropped as done.
    EXPECT_EQ(grid.pane->revealTarget(), std::optional(picture));
    // Cleared by hand, as nothing else would do it, so that it plays no part in the rename below.
    grid.pane->setRevealTarget(std::nullopt);

    // After a rename ends, the grid has the keyboard.
    const QUrl renamed = grid.url(QStringLiteral("file-001.txt"));
    grid.pane->setRenamingURL(renamed);
    grid.settle();
    ASSERT_NE(grid.grid()->renameField(), nullptr);
    // Puts the keyboard in the name field, so the focus found on the grid afterwards has to have
    // been handed back.
    grid.grid()->renameField()->setFocus();
    grid.pane->cancelInlineRename();
    grid.settle();
    grid.settle();
    EXPECT_EQ(QApplication::focusWidget(), grid.grid());
}

// `wrenfold FILE`: the file is revealed while the window is still taking its size. The
// window's first sizes count as one live resize, which holds the grid's columns; when it ends
// the tiles flow into the real width, and the grid keeps the revealed tile in view through
// that, until the person scrolls.
TEST_F(GridUpdates, ARevealMadeWhileTheWindowTakesItsSizeStaysInView)
{
    const QString folder = files(QStringLiteral("late"), 300);
    // Time stands still until the test moves it, so the live resize ends exactly where advanceBy
    // is called and not during a slow settle.
    const auto clock = std::make_shared<platform::ManualTimeSource>();
    platform::LiveResizeTracker tracker{clock};
    platform::LiveResizeTracker::setSharedForTesting(&tracker);
    // Declared before the grid and so run after the grid is gone, but while the tracker still
    // exists. The shared pointer never outlives what it points to, even if an ASSERT leaves the
    // test early.
    const auto restore = qScopeGuard([] { platform::LiveResizeTracker::setSharedForTesting(nullptr); });
    GridPane grid(folder, 260, 340);
    // The whole tile has to be inside the viewport, not just a part of it; a file not listed
    // counts as not shown.
    const auto shown = [&](const QString &name) {
        const std::optional<GridIndexPath> path = grid.path(name);
        return path && grid.viewport()->rect().contains(grid.grid()->visualRect(grid.grid()->indexOf(*path)));
    };
    // The column count at the first width. The later wait for a different number is what shows
    // that the columns had been held until the resize ended.
    const int narrow = grid.grid()->flowLayout().columns();

    // Host and view are both resized by hand, here and below, so the new width reaches the grid
    // while the clock has not moved.
    grid.host.resize(1000, 700);
    grid.view->resize(1000, 700);
    grid.settle();
    grid.pane->setRevealTarget(grid.url(QStringLiteral("file-150.txt")));
    grid.collection()->updateNow();
    grid.settle();
    EXPECT_TRUE(shown(QStringLiteral("file-150.txt"))) << "while the columns are held";
    EXPECT_FALSE(grid.pane->revealTarget().has_value());

    // The resize ends: the tiles re-flow into the real width, and the file is still in view.
    clock->advanceBy(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return grid.grid()->flowLayout().columns() != narrow; }));
    grid.settle();
    EXPECT_TRUE(shown(QStringLiteral("file-150.txt")));

    // Once the person scrolls, a later re-flow leaves the scroll where it is.
    QWheelEvent wheel(QPointF(20, 20), grid.viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 1200), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // An angle of 1200 is ten wheel steps of 120, upwards, away from the revealed file. sendEvent
    // delivers it before returning, so the position read next is already the person's.
    QCoreApplication::sendEvent(grid.viewport(), &wheel);
    const int scrolled = grid.grid()->verticalScrollBar()->value();
    const int columns = grid.grid()->flowLayout().columns();
    grid.host.resize(700, 700);
    grid.view->resize(700, 700);
    clock->advanceBy(std::chrono::seconds(1));
    // Without a real re-flow the unchanged scroll position would prove nothing, so the test
    // insists on a new column count first.
    ASSERT_TRUE(waitUntil([&] { return grid.grid()->flowLayout().columns() != columns; }));
    grid.settle();
    EXPECT_EQ(grid.grid()->verticalScrollBar()->value(), scrolled);
}

// ---- Drag masks ----------------------------------------------------------------------------------

TEST(GridDragMasks, FollowTheListedFolder)
{
    // The full set, from which the expected masks below leave actions out.
    const Qt::DropActions all = Qt::CopyAction | Qt::LinkAction | Qt::MoveAction;
    struct Case {
        const char *name;
        std::optional<QUrl> listed;
        FileViewDragMasks masks;
    };
    // In each pair the second mask is the narrower or the same. The two remote folders lose the
    // move there and keep it in the first, the attachments folder allows copies alone in both, and
    // no listing at all is treated like a local folder.
    const Case cases[] = {
        {"Mail Attachments", QUrl(QStringLiteral("file:///__wrenfold__/Mail Attachments")), {Qt::CopyAction, Qt::CopyAction}},
        {"an sftp folder", QUrl(QStringLiteral("sftp://ann@host.example/home")), {all, Qt::CopyAction | Qt::LinkAction}},
        {"a phone folder", QUrl(QStringLiteral("wrenfold-device://phone-1/DCIM")), {all, Qt::CopyAction | Qt::LinkAction}},
        {"a local folder", QUrl(QStringLiteral("file:///home/ann")), {all, all}},
        {"nothing listed", std::nullopt, {all, all}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileViewDragMasks::forListing(c.listed), c.masks) << c.name;
}

// ---- Refreshes -----------------------------------------------------------------------------------

TEST_F(GridUpdates, ServicesReachTheTilesOnScreenOncePerTurn)
{
    // Different kinds of entry on purpose: some notices concern one kind of tile and should
    // configure one, others concern every tile on screen.
    tree.file("t/a.txt");
    tree.file("t/b.txt");
    tree.file("t/editor.desktop", "[Desktop Entry]\nType=Application\nName=E\nExec=e\n");
    tree.dir("t/Inner");
    GridPane grid(tree("t"), 700, 700);
    (void)grid.viewport()->grab();
    const int tiles = int(grid.shownNames().size());
    // `configures` is the exact number of tiles set up again. Notices that come in one turn must
    // be gathered: two index changes cost `tiles`, not twice `tiles`.
    struct Case {
        const char *name;
        std::function<void()> notice;
        int configures;
    };
    const QUrl a = grid.url(QStringLiteral("a.txt"));
    const Case cases[] = {
        {"a package size", [] { platform::NotificationCenter::shared().post(QStringLiteral("wrenfoldPackageSizeResolved")); }, 1},
        {"item counts", [] { platform::NotificationCenter::shared().post(FolderItemCountCache::kResolvedNotification); }, 1},
        {"the device index, twice in a turn",
         [] {
             Q_EMIT DeviceImportIndex::shared().importedChanged();
             Q_EMIT DeviceImportIndex::shared().importedChanged();
         },
         tiles},
        {"git statuses, three in a turn",
         [&] {
             // b.txt gets two statuses in the same turn, so the one refresh must come after the
             // last of them.
             GitStatusService::shared().setStatusForTesting(a, GitStatusService::Status::modified);
             GitStatusService::shared().setStatusForTesting(grid.url(QStringLiteral("b.txt")), GitStatusService::Status::untracked);
             GitStatusService::shared().setStatusForTesting(grid.url(QStringLiteral("b.txt")), GitStatusService::Status::modified);
         },
         tiles},
        {"an archive job", [&] { ArchiveJobTracker::shared().begin(a); }, tiles},
    };
    // Settling before the count is read keeps work left over from the previous notice out of this
    // case's number.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid.settle();
        const int before = grid.coordinator()->configureCount();
        c.notice();
        grid.settle();
        EXPECT_EQ(grid.coordinator()->configureCount() - before, c.configures);
    }
    // The statuses and the archive job set in the loop are still in force, so their marks can be
    // read from the tile now.
    EXPECT_EQ(grid.grid()->recordFor(a)->gridCell->gitStatus(), GitStatusService::Status::modified) << "the dot appears";
    EXPECT_TRUE(grid.grid()->recordFor(a)->gridCell->showsBusyBar());
    // These services are shared by the whole process; what was set has to be taken back or later
    // tests would see it.
    ArchiveJobTracker::shared().end(a);
    GitStatusService::shared().setStatusForTesting(a, std::nullopt);
    GitStatusService::shared().setStatusForTesting(grid.url(QStringLiteral("b.txt")), std::nullopt);

    // A theme switch repaints the tiles, in its colours.
    const QImage light = grid.viewport()->grab().toImage();
    ThemeService::shared().apply(AppTheme::named(QStringLiteral("nightshade")));
    grid.settle();
    const QImage dark = grid.viewport()->grab().toImage();
    // The theme is shared too, and is put back before the comparison so the result cannot affect
    // other tests.
    ThemeService::shared().apply(std::nullopt);
    EXPECT_NE(light, dark);
}

// ---- The pill ------------------------------------------------------------------------------------

TEST(GridPillPlacement, CentredUnderTheSelectionInsideTheEdges)
{
    const QRectF bounds(0, 0, 600, 400);
    const QSizeF pill(120, 40);
    // Positions follow from the selection. For the first case the middle is 200 + 116 / 2 = 258,
    // less half the pill's 120 gives x = 198, and the bottom 50 + 140 = 190 plus a gap of 6 gives
    // y = 196.
    struct Case {
        const char *name;
        QRectF selection;
        QRectF bounds;
        QRectF frame;
    };
    // At the right edge, 575 - 60 = 515 is cut to 600 - 120 - 8 = 472. Without room below, 390 + 6
    // + 40 = 436 passes 400, so the pill goes to 250 - 6 - 40 = 204. In bounds 100 wide the right
    // limit would be -28, so the left limit of 8 is applied last and wins.
    const Case cases[] = {
        {"centred below", {200, 50, 116, 140}, bounds, {198, 196, 120, 40}},
        {"kept 8 inside the left edge", {0, 50, 60, 140}, bounds, {8, 196, 120, 40}},
        {"kept 8 inside the right edge", {550, 50, 50, 140}, bounds, {472, 196, 120, 40}},
        {"above when no room below", {200, 250, 116, 140}, bounds, {198, 204, 120, 40}},
        {"narrower than the pill: the left edge wins", {10, 50, 80, 140}, {0, 0, 100, 400}, {8, 196, 120, 40}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gridPillFrame(c.selection, c.bounds, pill), c.frame) << c.name;
}

namespace {

/// A window with one pane in icon mode, its grid shown, and the pill's delay at zero.
struct PillGrid {
    // Members are built in the order they are declared, not in the order listed here. The comma
    // expression makes the tracker the shared one and then yields true, before the app and the
    // grid come into being and can ask for it.
    explicit PillGrid(const QString &folder)
        : installed((platform::LiveResizeTracker::setSharedForTesting(&tracker), true))
        , app(platform::fileUrl(folder))
        , grid(app.activeBrowser(), 700, 600)
    {
        // The pill is still refreshed through the event loop, just without a wait, so settle() is
        // enough to see it.
        grid.coordinator()->pillRefreshDelay = 0;
        grid.host.activateWindow();
        // The window's first sizes are no live resize of the person's.
        clock->advanceBy(std::chrono::seconds(1));
    }
    // The body runs before any member is destroyed, so the shared pointer is withdrawn while the
    // tracker still exists.
    ~PillGrid() { platform::LiveResizeTracker::setSharedForTesting(nullptr); }
    // Null until the first pill is built, which is why showing() tests it before asking whether it
    // is visible.
    QWidget *pill() const { return grid.coordinator()->floatingPill; }
    bool showing() const { return pill() && pill()->isVisible(); }
    void click(const QString &name, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, grid.iconPoint(name));
        settle();
    }
    void settle()
    {
        // Several turns, because a selection can queue a refresh that in turn queues more work.
        // The manual clock does not move here, so settling never ends a live resize.
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::processEvents();
    }
    /// The selected tiles' frame in the grid's own coordinates.
    QRectF selection() const
    {
        // The coordinator gives the rectangle in viewport coordinates while the pill's geometry is
        // relative to the grid. The optional is dereferenced unchecked, so call this only while a
        // selected tile is on screen.
        return grid.coordinator()->selectionRect()->translated(QPointF(grid.viewport()->mapTo(grid.grid(), QPoint(0, 0))));
    }

    // The order of these members matters: the tracker needs the clock, `installed` needs the
    // tracker, and the grid takes its pane from the app.
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    platform::LiveResizeTracker tracker{clock};
    // Its value is never read; it gives the installing step a fixed place between the tracker and
    // the app.
    bool installed;
    AppState app;
    GridPane grid;
};

} // namespace

// The pill is a child widget laid over the grid, so it has to be added to the accessible children
// without moving the tiles: three files keep children 0 to 2 and the pill becomes child 3.
TEST_F(GridUpdates, ThePillsButtonsComeAfterTheTilesInTheScreenReadersTree)
{
    const QString folder = files(QStringLiteral("r"), 3);
    PillGrid w(folder);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(w.grid.grid());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->childCount(), 3);
    w.click(QStringLiteral("file-001.txt"));
    ASSERT_TRUE(w.showing());
    ASSERT_EQ(list->childCount(), 4);
    QAccessibleInterface *bar = list->child(3);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->object(), w.pill());
    EXPECT_EQ(describeAccessible(bar), QStringLiteral("ToolBar Selection actions"));
    EXPECT_EQ(bar->parent(), list);
    // child() and indexOfChild() must agree, as a screen reader uses both to step between
    // neighbours.
    EXPECT_EQ(list->indexOfChild(bar), 3);
    const QStringList buttons = describeChildren(bar);
    ASSERT_FALSE(buttons.isEmpty());
    // "Button " is 7 characters with its space, so a longer text means that a name follows.
    for (const QString &button : buttons)
        EXPECT_TRUE((button.startsWith(QStringLiteral("Button ")) && button.size() > 7) || button == u"Separator ")
            << qPrintable(button) << ": each button has a name, each divider is a separator";
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("file-000.txt")) << "the tiles come first";
}

TEST_F(GridUpdates, ThePillComesWithPointerSelectionsAndStepsAsideForScrollsAndMenus)
{
    const QString folder = files(QStringLiteral("p"), 40);
    {
        // Each block has a PillGrid of its own, destroyed before the next is built, since they
        // take turns at being the shared live-resize tracker.
        PillGrid w(folder);
        // Read from a fresh coordinator, because PillGrid sets the delay of its own to zero.
        EXPECT_EQ(FileCollectionView::Coordinator(nullptr).pillRefreshDelay, 50) << "0.05 s after the last call";

        // A click: the pill, centred under the tile.
        w.click(QStringLiteral("file-006.txt"));
        ASSERT_TRUE(w.showing());
        const QRectF tile = w.selection();
        // A tolerance of one, since the pill sits on whole pixels and the tile's frame need not.
        EXPECT_NEAR(w.pill()->geometry().center().x(), tile.center().x(), 1);
        EXPECT_EQ(w.pill()->geometry().top(), int(tile.bottom() + 6));
        EXPECT_EQ(w.grid.coordinator()->pillsBuilt(), 1);

        // Shift+arrow with the pill showing moves it; the same panel serves.
        QTest::keyClick(w.grid.grid(), Qt::Key_Right, Qt::ShiftModifier);
        w.settle();
        EXPECT_TRUE(w.showing());
        EXPECT_NEAR(w.pill()->geometry().center().x(), w.selection().center().x(), 1);
        // Still one: the panel is moved and not rebuilt.
        EXPECT_EQ(w.grid.coordinator()->pillsBuilt(), 1);

        // Scrolling hides it at once.
        w.grid.grid()->verticalScrollBar()->setValue(30);
        // Checked without letting the event loop run, so the hiding has to happen within the
        // scroll itself.
        EXPECT_FALSE(w.showing());
        w.grid.grid()->verticalScrollBar()->setValue(0);

        // An arrow-key selection with no pill showing brings none.
        w.grid.grid()->setLastPointerInteractionForTesting(0);
        QTest::keyClick(w.grid.grid(), Qt::Key_Right);
        w.settle();
        EXPECT_FALSE(w.showing());

        // The selection scrolled out of view: hidden.
        w.click(QStringLiteral("file-001.txt"));
        ASSERT_TRUE(w.showing());
        // Set through the pane, so the grid does not scroll to the file as it would for a reveal.
        w.grid.pane->setSelection({w.grid.url(QStringLiteral("file-039.txt"))});
        w.settle();
        EXPECT_FALSE(w.showing()) << "its tile is not on screen";

        // The last visible row: above.
        const QStringList names = w.grid.shownNames();
        // Looks for a tile that is fully visible but has less than 60 below it, too little for the
        // pill and its gap. Whether a row falls there depends on the layout; if none does, the
        // name stays empty and the check is left out.
        QString low;
        for (const QString &name : names) {
            const QRect rect = w.grid.grid()->visualRect(w.grid.grid()->indexOf(*w.grid.path(name)));
            if (rect.bottom() < w.grid.viewport()->height() && rect.bottom() + 60 > w.grid.viewport()->height())
                low = name;
        }
        if (!low.isEmpty()) {
            w.click(low);
            ASSERT_TRUE(w.showing());
            // QRect's bottom is the last pixel inside, hence the + 1. A pill at 204 and 40 high
            // has bottom 243, and 244 is 6 above a selection that starts at 250.
            EXPECT_EQ(w.pill()->geometry().bottom() + 1, int(w.selection().top() - 6));
        }

        // A context menu hides it; it comes back after the menu only within 0.3 s of a click.
        w.click(QStringLiteral("file-002.txt"));
        ASSERT_TRUE(w.showing());
        const auto openMenu = [&w] {
            ContextMenuPanel::shared().show(FolderContextMenuModel{w.app.activeBrowser(), &w.app, [] {}}, QPoint(400, 300));
            ASSERT_TRUE(ContextMenuPanel::shared().isShowing());
        };
        openMenu();
        EXPECT_FALSE(w.showing());
        // Ages the click before the menu closes, so the dismissal falls outside the 0.3 s. The
        // click before the second menu sets the time anew.
        w.grid.grid()->setLastPointerInteractionForTesting(0);
        ContextMenuPanel::shared().dismiss();
        EXPECT_FALSE(w.showing()) << "long after the last pointer action";
        w.click(QStringLiteral("file-003.txt"));
        openMenu();
        ContextMenuPanel::shared().dismiss();
        EXPECT_TRUE(w.showing()) << "right after a click";

        // A live resize of another window leaves it alone; one of the grid's own hides it
        // until it ends.
        ASSERT_TRUE(w.showing());
        // Stands in for a person dragging the window's edge: the tracker takes a size change of a
        // window as the start of a live resize, without the window really changing.
        const auto resizeWindow = [](QWindow *window) {
            QResizeEvent resize(window->size() + QSize(10, 0), window->size());
            QCoreApplication::sendEvent(window, &resize);
        };
        // The same size twice: it makes the grid look at the resize state again and leaves its
        // layout alone.
        const auto resizeGrid = [&] {
            QResizeEvent resize(w.grid.grid()->size(), w.grid.grid()->size());
            QCoreApplication::sendEvent(w.grid.grid(), &resize);
        };
        QWindow other;
        resizeWindow(&other);
        // Makes sure that a resize is really under way, or the pill staying put would mean
        // nothing.
        ASSERT_TRUE(w.tracker.isInLiveResize(&other));
        resizeGrid();
        EXPECT_TRUE(w.showing()) << "another window's resize";
        resizeWindow(w.grid.host.windowHandle());
        resizeGrid();
        EXPECT_FALSE(w.showing()) << "its own window's resize";
        // Makes the last pointer action recent, in seconds since boot, so the pill is not kept
        // away for that reason when the resize ends.
        w.grid.grid()->setLastPointerInteractionForTesting(std::chrono::duration<double>(platform::bootTime()).count());
        w.clock->advanceBy(std::chrono::seconds(1));
        w.settle();
        EXPECT_TRUE(w.showing()) << "back when the resize ends";

        // A pill action running hides it.
        platform::NotificationCenter::shared().post(QString::fromLatin1(SelectionActionPillView::kInvokedName));
        EXPECT_FALSE(w.showing());
    }
    {
        // A viewport narrower than the pill: 8 from the left.
        PillGrid w(folder);
        w.click(QStringLiteral("file-000.txt"));
        ASSERT_TRUE(w.showing());
        // Twenty narrower than the pill, so no position can keep the gap on both sides and the
        // left one has to win.
        w.grid.host.resize(w.pill()->width() - 20, 600);
        w.grid.view->resize(w.pill()->width() - 20, 600);
        w.settle();
        // Called directly, so the placement is computed for the new width without relying on which
        // events the resize brought.
        w.grid.coordinator()->updateFloatingPill();
        EXPECT_EQ(w.pill()->geometry().left(), 8);
    }
    {
        // The setting off: no pill is ever built.
        defaults.setBool(QString::fromLatin1(kShowActionPillKey), false);
        PillGrid w(folder);
        // Both kinds of pointer selection, a plain click and a Shift click, which would otherwise
        // bring the pill.
        w.click(QStringLiteral("file-004.txt"));
        w.click(QStringLiteral("file-005.txt"), Qt::ShiftModifier);
        EXPECT_EQ(w.grid.coordinator()->pillsBuilt(), 0);
        EXPECT_EQ(w.pill(), nullptr);
    }
}

// ---- Renames ------------------------------------------------------------------------------------

// A rename batch with swaps, a cycle and an open chain, as the batch rename sheet applies it (on
// disk, then one reload of the pane): every tile on screen is drawn selected exactly when the
// pane's selection holds it, after the batch and after the click that follows. Once the whole
// selection stays; once it narrows in the very turn the new listing lands, as a pane's own
// following of its selection does.
TEST_F(GridUpdates, TilesAreDrawnSelectedAsThePaneSaysAfterARenameBatch)
{
    // Each round has its own folder and grid, so the renamed files of the first cannot meet the
    // second.
    for (const bool narrowed : {false, true}) {
        SCOPED_TRACE(narrowed ? "the selection narrowed with the listing" : "the selection kept");
        const QString folder = narrowed ? QStringLiteral("narrowed") : QStringLiteral("kept");
        // The size tells whose content a name holds: File 1 starts with 10 bytes and File 2 with
        // 20, which the wait after the swap depends on.
        for (int at = 1; at <= 12; ++at)
            tree.file(QStringLiteral("%1/File %2.txt").arg(folder).arg(at), QByteArray(10 * at, 'x'));
        GridPane grid(tree(folder), 700, 700);
        // Every tile on screen, drawn afresh, against the pane's selection; the names that differ.
        const auto wronglyDrawn = [&] {
            (void)grid.viewport()->grab();
            QStringList wrong;
            // Compares what each cell draws with what the pane holds, by URL. A tile reused for
            // another file could carry its old selected state along even with the right name on
            // it.
            for (const GridIndexPath &path : grid.grid()->visibleTiles()) {
                const FileItem *item = grid.coordinator()->item(path);
                const FileCollectionItem *record = item ? grid.grid()->recordFor(item->url) : nullptr;
                if (record && record->gridCell && record->gridCell->isSelected() != grid.pane->selection().contains(item->url))
                    wrong << item->name;
            }
            // The view's own selection is a third record and can be wrong while the tiles look
            // right, so it is reported separately.
            if (grid.shownSelected() != grid.pane->selection())
                wrong << QStringLiteral("(the view's selection)");
            return wrong;
        };
        const auto drawnAsThePaneSays = [&](const char *when) {
            // Holds the result of the last try, so after a timeout the message names the tiles
            // that were still wrong at the end.
            QStringList wrong;
            EXPECT_TRUE(waitUntil([&] { return (wrong = wronglyDrawn()).isEmpty(); }, 10000))
                << when << ": " << wrong.join(u", ").toStdString();
        };
        // Tiles outside the viewport are not examined, so the check covers the batch fully only if
        // all twelve fit.
        ASSERT_EQ(grid.grid()->visibleTiles().size(), 12) << "every tile on screen";
        QSet<QUrl> all;
        for (const FileItem &item : grid.coordinator()->items)
            all.insert(item.url);
        grid.pane->setSelection(all);
        drawnAsThePaneSays("all selected");

        // A file the batch does not touch, so its URL means the same file before and after.
        const QUrl kept = grid.url(QStringLiteral("File 12.txt"));
        // Left unconnected in the round that keeps the selection; disconnecting it there does
        // nothing.
        QMetaObject::Connection narrowing;
        if (narrowed)
            narrowing = QObject::connect(grid.pane, &BrowserState::itemsChanged, grid.pane, [&] {
                // Runs inside the pane's own signal, so the selection changes before the grid has
                // dealt with the new listing. It waits for a full listing of 12 and leaves an
                // empty selection alone.
                if (grid.pane->items().size() == 12 && !grid.pane->selection().isEmpty())
                    grid.pane->setSelection({kept});
            });
        // 1 and 2 swap, 3 → 4 → 5 → 3 go round, 6 leaves for a new name and 7 takes 6's.
        const ProcessResult renamed = run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral(
            "cd \"$1\" && mv 'File 1.txt' t1 && mv 'File 2.txt' 'File 1.txt' && mv t1 'File 2.txt'"
            " && mv 'File 5.txt' t5 && mv 'File 4.txt' 'File 5.txt' && mv 'File 3.txt' 'File 4.txt' && mv t5 'File 3.txt'"
            " && mv 'File 6.txt' 'New 6.txt' && mv 'File 7.txt' 'File 6.txt'"), QStringLiteral("sh"), tree(folder)});
        ASSERT_EQ(renamed.exitCode, 0) << renamed.err.toStdString();
        grid.pane->reload();
        // Swapped names exist both before and after, so names alone cannot show that the new
        // listing has landed. File 1 having 20 bytes, the former File 2's, shows the swap; New 6
        // present and File 7 gone show the chain.
        ASSERT_TRUE(waitUntil([&] {
            const std::optional<GridIndexPath> one = grid.path(QStringLiteral("File 1.txt"));
            return grid.path(QStringLiteral("New 6.txt")) && !grid.path(QStringLiteral("File 7.txt")) && one
                && grid.coordinator()->item(*one)->size == 20 && !grid.pane->isLoading();
        }, 20000));
        // Disconnected before the click, or the next change of items would put the selection back
        // to File 12.
        QObject::disconnect(narrowing);
        if (narrowed) {
            ASSERT_EQ(grid.pane->selection(), QSet<QUrl>{kept});
        }
        drawnAsThePaneSays("after the batch");

        // File 3 now holds what was File 5, so the click lands on a tile that took part in the
        // cycle.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.iconPoint(QStringLiteral("File 3.txt")));
        ASSERT_TRUE(waitUntil([&] { return grid.pane->selection() == QSet<QUrl>{grid.url(QStringLiteral("File 3.txt"))}; }));
        drawnAsThePaneSays("after the click");
    }
}
