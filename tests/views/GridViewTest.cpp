// The icon grid in a pane on real folders: its sections and headers, the configuration of its
// tiles, pointer selection, arrow keys, menus, the environment, renames in place, the scroll
// position it leaves behind and the records it keeps.

#include "GridTestSupport.h"

#include "app/AppState.h"
#include "browser/ScrollMemory.h"
#include "settings/ActionPillSetting.h"
#include "window/FolderContextMenuModel.h"
#include "model/MailAttachmentInfo.h"
#include "platform/LiveResizeTracker.h"
#include "operations/widgets/RenameTextField.h"
#include "views/FileGridSectionHeader.h"
#include "window/FileContextMenuModel.h"
#include "window/widgets/BrowserHeader.h"
#include "window/widgets/EnvironmentValues.h"
#include "window/widgets/FilterChipsBar.h"
#include "ui/widgets/ContextMenuKey.h"

#include <QtCore/QFile>
#include <QtGui/QCursor>
#include <QtTest/QTest>

using namespace wf;
using namespace wf::test;

namespace {

// Runs the icon grid against temporary folders: a test builds files in the fixture's tree, opens a
// GridPane on a folder, and drives it through pane setters, synthetic input or the view's own
// callbacks. The pane holds the state (selection, grouping, rename) and the grid mirrors it, so
// tests call settle() after a change and then compare the pane with the coordinator, the flow
// layout and the tile records. The clipboard and the context menu panel are shared objects that
// outlive a single grid, so what one test leaves in them can reach the next.
class GridViews : public ListTest
{
protected:
    void TearDown() override
    {
        // Empties the shared clipboard in copy mode, so no cut stays pending. A cut left over
        // would make onCancelCut() return true at the point where a later test in the same process
        // expects false.
        FileClipboard::shared().write({}, FileClipboard::Mode::copy);
        ListTest::TearDown();
    }

    /// Twelve files f00…f11 (and `folders` folders d0…), in a folder of the tree.
    QString twelveFiles(const QString &name, int folders = 0)
    {
        // Two padded digits make name order equal number order, so tile 11 of an ungrouped grid is
        // f11.txt. Tests lean on this when they use a file's number as its item index, and
        // type-ahead relies on it too: f01 does not start with "f1", f10 does.
        for (int at = 0; at < 12; ++at)
            tree.file(QStringLiteral("%1/f%2.txt").arg(name).arg(at, 2, 10, QLatin1Char('0')));
        // The number is not padded here, so the folders keep their numeric order only up to ten of
        // them (d0 to d9).
        for (int at = 0; at < folders; ++at)
            tree.dir(QStringLiteral("%1/d%2").arg(name).arg(at));
        return tree(name);
    }

    // The test framework builds a new fixture object for each test, and with it a new tree. Folder
    // names may therefore recur between tests, as "k" does.
    TempTree tree;
};

// Clicks at a point in viewport coordinates and settles, so the caller can read the pane right
// away. Frames from the flow layout are in content coordinates; they can be passed in unchanged
// only while the grid is scrolled to the top.
void click(GridPane &grid, const QPoint &point, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, point);
    grid.settle();
}

} // namespace

// ---- Sections ------------------------------------------------------------------------------------

TEST_F(GridViews, SectionsFollowGroupingCollapsingAndCounts)
{
    // Five entries of three kinds: two images, one text file and two folders. Grouped they give
    // three sections, ungrouped one section of five tiles.
    tree.file("s/a.png");
    tree.file("s/b.png");
    tree.file("s/c.txt");
    tree.dir("s/One");
    tree.dir("s/Two");
    tree.dir("e");
    struct Case {
        const char *name;
        QString folder;
        bool group;
        bool collapseFolders;
        bool counts;
        int sections;
    };
    // The last column is the expected number of sections. Collapsing does not lower it, since a
    // collapsed section keeps its header. An empty folder gives none when grouped but still one
    // when ungrouped.
    const Case cases[] = {
        {"grouping off", tree("s"), false, false, true, 1},
        {"grouping on, folders collapsed", tree("s"), true, true, true, 3},
        {"counts off", tree("s"), true, false, false, 3},
        {"an empty folder, grouped", tree("e"), true, false, true, 0},
        {"an empty folder: one empty section", tree("e"), false, false, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens its own grid, because grouping and collapsed kinds are pane state. The
        // toggle below collapses the folders only if they start out expanded.
        GridPane grid(c.folder);
        grid.pane->setGroupByKind(c.group);
        if (c.collapseFolders)
            grid.pane->toggleGroupCollapsed(GroupKind::folder);
        grid.pane->setShowGroupCounts(c.counts);
        grid.settle();
        FileCollectionView::Coordinator *coordinator = grid.coordinator();
        ASSERT_EQ(coordinator->rowCount(), c.sections);
        // Without sections there is no header 0 to read, so the remaining checks don't apply.
        if (c.sections == 0)
            continue;
        // Ungrouped, the single section still has a header entry, but one without a kind and with
        // zero height. Code that reads headers has to cope with a missing kind.
        if (!c.group) {
            EXPECT_FALSE(coordinator->header(0).kind.has_value());
            EXPECT_EQ(grid.grid()->flowLayout().headerFrame(0).height(), 0) << "no header row";
            EXPECT_EQ(coordinator->rowCount(coordinator->index(0, 0)), c.folder == tree("e") ? 0 : 5);
            continue;
        }
        // Folders form the first section when grouped, so section 0 is the one the collapse case
        // toggles.
        const FileGridSectionHeader folders = coordinator->header(0);
        EXPECT_EQ(folders.kind, GroupKind::folder);
        EXPECT_EQ(grid.grid()->flowLayout().headerFrame(0).height(), 30);
        EXPECT_EQ(folders.collapsed, c.collapseFolders) << "collapsed draws chevron.right";
        // Collapsing takes the rows out of the model: two folders become 0 rows while the header
        // still reports 2. Row count and count text therefore come apart, and neither can be
        // derived from the other.
        EXPECT_EQ(coordinator->rowCount(coordinator->index(0, 0)), c.collapseFolders ? 0 : 2);
        EXPECT_EQ(folders.countText, c.counts ? QStringLiteral("2") : QString()) << "the full count, also when collapsed";
        EXPECT_EQ(folders.showCounts, c.counts);
    }

    // A header click toggles that header's own kind, and never the selection.
    GridPane grid(tree("s"));
    grid.pane->setGroupByKind(true);
    grid.settle();
    // The selected file belongs to the very section that is about to collapse, so the test also
    // shows that a selected tile may disappear from view and stay selected in the pane.
    grid.pane->setSelection({grid.url(QStringLiteral("a.png"))});
    grid.settle();
    // Looks the image section up by kind, so the test does not depend on where images stand among
    // the sections. A missing section gives -1, which the assertion below stops on before the
    // index is used.
    const int images = [&] {
        for (int section = 0; section < grid.coordinator()->rowCount(); ++section)
            if (grid.coordinator()->header(section).kind == GroupKind::image)
                return section;
        return -1;
    }();
    ASSERT_GE(images, 0);
    const QRectF header = grid.grid()->flowLayout().headerFrame(images);
    click(grid, QPoint(int(header.right()) - 40, int(header.center().y())));
    EXPECT_EQ(grid.pane->collapsedGroups(), QSet<GroupKind>{GroupKind::image});
    EXPECT_EQ(grid.pane->selection(), QSet<QUrl>{grid.url(QStringLiteral("a.png"))});
    EXPECT_EQ(grid.coordinator()->rowCount(grid.coordinator()->index(images, 0)), 0);
    EXPECT_EQ(grid.coordinator()->header(images).countText, QStringLiteral("2"));
}

// ---- Configuration -------------------------------------------------------------------------------

TEST_F(GridViews, TilesAreConfiguredFromThePaneAndTheClipboard)
{
    tree.file("c/cut.txt");
    tree.file("c/plain.txt");
    GridPane grid(tree("c"));
    const QUrl cutURL = platform::fileUrl(tree("c/cut.txt"));
    const QUrl plainURL = platform::fileUrl(tree("c/plain.txt"));
    FileClipboard::shared().cut({cutURL});
    // The query occurs in both file names, so a running search would have something to mark. That
    // is what gives the empty formats checked below their meaning.
    grid.pane->setSearchQuery(QStringLiteral("txt"));
    grid.pane->setIsSearching(false); // an old query kept while no search runs
    grid.settle();

    // Builds an attachment on the URL of plain.txt, which is not on the clipboard. Any fading of
    // the tile can then come only from the download state and not from the cut.
    const auto mailItem = [&](bool downloaded) {
        FileItem item;
        item.url = platform::fileUrl(tree("c/plain.txt"));
        item.name = QStringLiteral("plain.txt");
        MailAttachmentInfo info;
        info.isDownloaded = downloaded;
        item.mail = info;
        return item;
    };
    FileItem cut;
    cut.url = cutURL;
    cut.name = QStringLiteral("cut.txt");
    FileItem plain;
    plain.url = plainURL;
    plain.name = QStringLiteral("plain.txt");
    struct Case {
        const char *name;
        FileItem item;
        double opacity;
    };
    const Case cases[] = {
        {"a cut file", cut, 0.45},
        {"a mail attachment not downloaded", mailItem(false), 0.45},
        {"a downloaded mail attachment", mailItem(true), 1.0},
        {"a plain file", plain, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The record is created outside the grid and configured directly, so the result depends on
        // the item, the pane and the clipboard, not on which tiles happen to be on screen.
        FileCollectionItem record;
        grid.coordinator()->configure(record, c.item);
        EXPECT_EQ(record.gridCell->opacity(), c.opacity);
        EXPECT_TRUE(record.gridCell->name().formats.isEmpty()) << "no search runs: nothing is marked";
        ASSERT_TRUE(record.fileItem.has_value());
        EXPECT_EQ(record.fileItem->url, c.item.url);
    }

    // Renaming: the draft starts from the name and survives a second configuration.
    grid.pane->setRenamingURL(plain.url);
    FileCollectionItem record;
    grid.coordinator()->configure(record, plain);
    EXPECT_EQ(record.gridCell->renameDraft, QStringLiteral("plain.txt"));
    // Stands in for typing. The second configure() call gets the same item while its rename is
    // still running, and must not start the draft over from the file name; otherwise any refresh
    // of the tile would wipe out what the user has typed.
    record.setRenameDraft(QStringLiteral("pla"));
    grid.coordinator()->configure(record, plain);
    EXPECT_EQ(record.gridCell->renameDraft, QStringLiteral("pla"));
    grid.pane->setRenamingURL(std::nullopt);
}

// ---- Pointer -------------------------------------------------------------------------------------

TEST_F(GridViews, PointerSelectionWritesThePaneAndShowsWhatItHolds)
{
    GridPane grid(twelveFiles(QStringLiteral("p")), 700, 800);
    // The steps below rely on five columns: twelve files then fill rows f00 to f04, f05 to f09,
    // and f10 to f11. With another column count the bands would cover other tiles.
    ASSERT_EQ(grid.grid()->flowLayout().columns(), 5);
    ASSERT_GT(grid.viewport()->height(), 520) << "every row shows, so no band scrolls the grid";
    const auto urls = [&](std::initializer_list<const char *> names) {
        QSet<QUrl> set;
        for (const char *name : names)
            set.insert(grid.url(QString::fromLatin1(name)));
        return set;
    };
    const QRectF first = grid.grid()->flowLayout().tileFrame(0, 0);
    // Item 6 is the second tile of the second row, so a band from above the first tile to here
    // spans two rows and two columns.
    const QRectF seventh = grid.grid()->flowLayout().tileFrame(0, 6);
    const QPoint gapAbove(int(first.left()) + 10, 6);
    struct Step {
        const char *name;
        std::function<void()> act;
        QSet<QUrl> selection;
    };
    // The steps run in order and each starts from the selection the one before it left, so they
    // can't be reordered or run alone. The Shift+click shows the anchor rule: f02 was just removed
    // with Ctrl, yet it is the anchor, so the range runs from f02 to f07 and not from the still
    // selected f04.
    const Step steps[] = {
        {"a click", [&] { click(grid, grid.iconPoint(QStringLiteral("f02.txt"))); }, urls({"f02.txt"})},
        {"Ctrl+click adds", [&] { click(grid, grid.iconPoint(QStringLiteral("f04.txt")), Qt::ControlModifier); },
         urls({"f02.txt", "f04.txt"})},
        {"Ctrl+click removes", [&] { click(grid, grid.iconPoint(QStringLiteral("f02.txt")), Qt::ControlModifier); },
         urls({"f04.txt"})},
        {"Shift+click selects from the anchor in display order",
         [&] { click(grid, grid.iconPoint(QStringLiteral("f07.txt")), Qt::ShiftModifier); },
         urls({"f02.txt", "f03.txt", "f04.txt", "f05.txt", "f06.txt", "f07.txt"})},
        {"a band from empty space",
         [&] {
             // The band starts 10 pixels inside the first column, above the tiles, and ends 20
             // pixels inside f06. It touches columns 0 and 1 of rows 0 and 1: f00, f01, f05 and
             // f06.
             QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, gapAbove);
             QTest::mouseMove(grid.viewport(), QPoint(int(seventh.left()) + 20, int(seventh.top()) + 20));
             QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, QPoint(int(seventh.left()) + 20, int(seventh.top()) + 20));
             grid.settle();
         },
         urls({"f00.txt", "f01.txt", "f05.txt", "f06.txt"})},
        {"a band with Ctrl adds",
         [&] {
             // Starts just outside the lower right corner of f11 and moves back by 30 and 40
             // pixels, which ends 25 pixels inside its right edge and 30 above its bottom. Only
             // f11 is touched, and Ctrl joins it to the four tiles of the previous step.
             const QRectF last = grid.grid()->flowLayout().tileFrame(0, 11);
             const QPoint below(int(last.right()) + 5, int(last.bottom()) + 10);
             QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, below);
             QTest::mouseMove(grid.viewport(), below - QPoint(30, 40));
             QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, below - QPoint(30, 40));
             grid.settle();
         },
         urls({"f00.txt", "f01.txt", "f05.txt", "f06.txt", "f11.txt"})},
        {"a click on empty space clears", [&] { click(grid, gapAbove); }, {}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(grid.pane->selection(), step.selection);
        EXPECT_EQ(grid.shownSelected(), step.selection) << "the view shows what the pane holds";
        // A name may have no record, since records are kept per displayed tile and not per file.
        // Those that exist must agree with the pane in both directions: selected tiles are flagged
        // and the others are not.
        for (const QString &name : grid.shownNames())
            if (FileCollectionItem *record = grid.grid()->recordFor(grid.url(name))) {
                EXPECT_EQ(record->isSelected, step.selection.contains(grid.url(name))) << qPrintable(name);
            }
    }

    // While the grid applies a selection itself, nothing is written back.
    grid.coordinator()->suppressSelectionCallbacks = true;
    // Calls the selection callback by hand with the flag raised. The last step left the pane's
    // selection empty, so f03.txt would show up there if the callback wrote through. The flag is a
    // plain field and has to be lowered again by whoever raised it.
    grid.coordinator()->didSelect({*grid.path(QStringLiteral("f03.txt"))});
    grid.coordinator()->suppressSelectionCallbacks = false;
    EXPECT_TRUE(grid.pane->selection().isEmpty());
}

// An index path is only meaningful for the sections as they were when it was taken. Here the path
// of d0 is fetched while the folders are expanded and handed to didDeselect() after they have
// collapsed to zero rows. The path then stands for no tile, and the pane must keep d0 selected.
TEST_F(GridViews, ADeselectionInASectionCollapsedMeanwhileLeavesThePaneAlone)
{
    GridPane grid(twelveFiles(QStringLiteral("g"), 2));
    grid.pane->setGroupByKind(true);
    grid.settle();
    const QUrl folder = grid.url(QStringLiteral("d0"));
    const GridIndexPath path = *grid.path(QStringLiteral("d0"));
    grid.pane->setSelection({folder});
    grid.pane->toggleGroupCollapsed(GroupKind::folder);
    grid.settle();
    grid.coordinator()->didDeselect({path});
    EXPECT_EQ(grid.pane->selection(), QSet<QUrl>{folder});
}

// ---- Keys ----------------------------------------------------------------------------------------

TEST_F(GridViews, ArrowKeysMoveThroughRowsAndSections)
{
    // Five columns beside the scroll bar the twelve files need.
    GridPane grid(twelveFiles(QStringLiteral("k")), 700 + kScrollBarRoom, 420);
    // Row and column arithmetic in the cases below assumes this column count: item n stands in row
    // n / 5, column n % 5, with items 10 and 11 in a short last row.
    ASSERT_EQ(grid.grid()->flowLayout().columns(), 5);
    const auto name = [&](int item) { return QStringLiteral("f%1.txt").arg(item, 2, 10, QLatin1Char('0')); };
    // Page Down moves as many rows as the viewport holds whole: from f01, one row is f06.
    const int pageRows = std::max(1, int(grid.viewport()->height() / 158));
    // With one whole row in view the target is 1 + 5 = 6, with two it is 11, and three would give
    // 16, which is held at the last item, 11. Items 1, 6 and 11 share column 1, so the column is
    // kept in each of these.
    const int pageDownFrom1 = std::min(1 + 5 * pageRows, 11);
    struct Case {
        const char *name;
        int from;
        int key;
        Qt::KeyboardModifiers modifiers;
        int to;
        QList<int> selected;
    };
    // Down from item 8 aims at 13, which does not exist, so it ends on the last tile, 11. The
    // Shift cases extend from the clicked tile and include both ends. Alt+End leaves both the
    // current tile and the selection as the click set them.
    const Case cases[] = {
        {"Right", 4, Qt::Key_Right, {}, 5, {5}},
        {"Left", 5, Qt::Key_Left, {}, 4, {4}},
        {"Down to the short row's last tile", 8, Qt::Key_Down, {}, 11, {11}},
        {"Up from the first row stays", 0, Qt::Key_Up, {}, 0, {0}},
        {"Right at the last tile stays", 11, Qt::Key_Right, {}, 11, {11}},
        {"Home", 7, Qt::Key_Home, {}, 0, {0}},
        {"End", 2, Qt::Key_End, {}, 11, {11}},
        {"Ctrl+Home", 7, Qt::Key_Home, Qt::ControlModifier, 0, {0}},
        {"Ctrl+End", 2, Qt::Key_End, Qt::ControlModifier, 11, {11}},
        {"Ctrl+Shift+End extends", 9, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, 11, {9, 10, 11}},
        {"Ctrl+Shift+Home extends", 2, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, 0, {0, 1, 2}},
        {"Alt+End is not the grid's", 2, Qt::Key_End, Qt::AltModifier, 2, {2}},
        {"Page Down keeps the column", 1, Qt::Key_PageDown, {}, pageDownFrom1, {pageDownFrom1}},
        {"Shift+Right extends", 3, Qt::Key_Right, Qt::ShiftModifier, 4, {3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A plain click reduces the selection to one tile and makes it current, so a case is not
        // affected by the one before. It also sets the anchor from which the Shift cases extend.
        click(grid, grid.iconPoint(name(c.from)));
        grid.grid()->setFocus();
        QTest::keyClick(grid.grid(), Qt::Key(c.key), c.modifiers);
        grid.settle();
        EXPECT_EQ(grid.grid()->currentURL(), grid.url(name(c.to)));
        QSet<QUrl> expected;
        for (int item : c.selected)
            expected.insert(grid.url(name(item)));
        EXPECT_EQ(grid.pane->selection(), expected);
        // visualRect() is in viewport coordinates and so already accounts for scrolling. The whole
        // tile has to be inside the viewport, not just a part of it.
        const QRect shown = grid.grid()->visualRect(grid.grid()->indexOf(*grid.path(name(c.to))));
        EXPECT_TRUE(grid.viewport()->rect().contains(shown)) << "scrolled the least amount that shows the tile";
    }
}

TEST_F(GridViews, ArrowKeysCrossSectionsAndSkipCollapsedOnes)
{
    // Folders d0…d6 (seven: a row of five and one of two), then the twelve text files.
    GridPane grid(twelveFiles(QStringLiteral("x"), 7), 700 + kScrollBarRoom, 900);
    grid.pane->setGroupByKind(true);
    grid.settle();
    ASSERT_EQ(grid.coordinator()->header(0).kind, GroupKind::folder);
    struct Case {
        const char *name;
        QString from;
        int key;
        QString to;
    };
    // The last folder row holds d5 and d6 in columns 0 and 1. Down from d6 keeps column 1 and
    // reaches f01. Up from f04 comes from column 4, which that short row lacks, so it takes the
    // nearest tile, d6. Left and Right ignore columns and simply go to the neighbour in display
    // order.
    const Case cases[] = {
        {"Down from the last row of folders to the nearest column of the files", QStringLiteral("d6"), Qt::Key_Down,
         QStringLiteral("f01.txt")},
        {"Up from the files' first row to the folders' last row", QStringLiteral("f04.txt"), Qt::Key_Up, QStringLiteral("d6")},
        {"Right across the section's end", QStringLiteral("d6"), Qt::Key_Right, QStringLiteral("f00.txt")},
        {"Left back", QStringLiteral("f00.txt"), Qt::Key_Left, QStringLiteral("d6")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        click(grid, grid.iconPoint(c.from));
        QTest::keyClick(grid.grid(), Qt::Key(c.key));
        grid.settle();
        EXPECT_EQ(grid.grid()->currentURL(), grid.url(c.to));
        EXPECT_EQ(grid.pane->selection(), QSet<QUrl>{grid.url(c.to)});
    }

    // A collapsed section is skipped.
    tree.file("x/pic.png");
    // Waits for the pane to take in the new file before the groups are changed; pic.png adds an
    // image section to the folders and documents.
    grid.loaded();
    grid.settle();
    grid.pane->toggleGroupCollapsed(GroupKind::document);
    grid.settle();
    // With the documents collapsed, the picture is the only tile outside the folder section. Down
    // from d6 in column 1 must therefore land on it, although a lone tile stands in column 0.
    click(grid, grid.iconPoint(QStringLiteral("d6")));
    QTest::keyClick(grid.grid(), Qt::Key_Down);
    grid.settle();
    EXPECT_EQ(grid.grid()->currentURL(), grid.url(QStringLiteral("pic.png")));
}

// ---- Menus ---------------------------------------------------------------------------------------

TEST_F(GridViews, RightClicksShowTheFileOrTheFolderMenu)
{
    GridPane grid(twelveFiles(QStringLiteral("m")));
    ContextMenuPanel &panel = ContextMenuPanel::shared();
    using Kind = ContextMenuPanel::Call::Kind;
    const auto url = [&](const char *name) { return grid.url(QString::fromLatin1(name)); };
    struct Case {
        const char *name;
        QSet<QUrl> before;
        std::optional<QString> clicked; ///< none: empty space
        Kind kind;
        QSet<QUrl> after;
    };
    // A right click on an unselected tile replaces the selection, one on a selected tile keeps the
    // whole group, and one on empty space changes nothing. After each, pane and view must agree.
    const Case cases[] = {
        {"an unselected tile becomes the selection", {url("f00.txt")}, QStringLiteral("f03.txt"), Kind::fileMenu, {url("f03.txt")}},
        {"a selected tile keeps the selection", {url("f00.txt"), url("f03.txt")}, QStringLiteral("f03.txt"), Kind::fileMenu,
         {url("f00.txt"), url("f03.txt")}},
        {"empty space", {url("f00.txt")}, std::nullopt, Kind::folderMenu, {url("f00.txt")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid.pane->setSelection(c.before);
        grid.settle();
        // The panel is shared and records its calls, so the list is emptied for each case. Without
        // that, the check for exactly one call would fail from the second case on.
        panel.clearCallsForTesting();
        const QRectF last = grid.grid()->flowLayout().tileFrame(0, 11);
        const QPoint point = c.clicked ? grid.iconPoint(*c.clicked) : QPoint(int(last.right()) + 30, int(last.center().y()));
        // The event is sent straight to the viewport, with the point in viewport coordinates as Qt
        // expects for an item view. The real cursor does not move, and the position check below
        // compares with that cursor and not with the point in the event.
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, grid.viewport()->mapToGlobal(point));
        QCoreApplication::sendEvent(grid.viewport(), &event);
        grid.settle();
        ASSERT_EQ(panel.calls().size(), 1u);
        EXPECT_EQ(panel.calls()[0].kind, c.kind);
        EXPECT_EQ(panel.calls()[0].at, QCursor::pos());
        if (c.clicked) {
            ASSERT_TRUE(panel.lastFileMenu().has_value());
            EXPECT_EQ(panel.lastFileMenu()->selection.url, grid.url(*c.clicked));
        }
        EXPECT_EQ(grid.pane->selection(), c.after);
        EXPECT_EQ(grid.shownSelected(), c.after);
        panel.dismiss();
    }
}

TEST_F(GridViews, TheKeyboardOpensTheSelectionsMenuAtItsTileWhereverThePointerIs)
{
    installContextMenuKey();
    GridPane grid(twelveFiles(QStringLiteral("k")));
    grid.host.activateWindow();
    // The keys are sent to the window and reach the grid only through window activation and focus,
    // so both are awaited here. Layout is awaited too, because tile frames are read next.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid.host));
    grid.grid()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return grid.grid()->hasFocus() && grid.laidOut(); }));
    ContextMenuPanel &panel = ContextMenuPanel::shared();
    using Kind = ContextMenuPanel::Call::Kind;
    const auto url = [&](const char *name) { return grid.url(QString::fromLatin1(name)); };
    // The pointer rests on empty space past the last tile, where a click means the folder.
    const QRectF last = grid.grid()->flowLayout().tileFrame(0, 11);
    QCursor::setPos(grid.viewport()->mapToGlobal(QPoint(int(last.right()) + 30, int(last.center().y()))));
    struct Case {
        const char *name;
        QSet<QUrl> selection;
        const char *current;
        std::optional<QString> menuOf; ///< none: the folder's menu
        bool menuKey; ///< the Menu key's event rather than Shift+F10
    };
    // The menu belongs to the current tile if that is part of the selection. Otherwise it belongs
    // to the first selected tile in display order: with f09 and f06 selected and f01 current, that
    // is f06. Without a selection the folder's menu opens, even though there is a current tile.
    const Case cases[] = {
        {"the current tile, selected with others", {url("f03.txt"), url("f08.txt")}, "f08.txt", QStringLiteral("f08.txt"), false},
        {"the Menu key", {url("f03.txt"), url("f08.txt")}, "f03.txt", QStringLiteral("f03.txt"), true},
        {"a selection without the current tile: its first tile", {url("f09.txt"), url("f06.txt")}, "f01.txt",
         QStringLiteral("f06.txt"), false},
        {"no selection", {}, "f02.txt", std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The menu before took the keyboard; the grid has it back.
        grid.host.activateWindow();
        grid.grid()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return grid.host.isActiveWindow() && grid.grid()->hasFocus(); }));
        grid.pane->setSelection(c.selection);
        grid.settle();
        // Comes after the selection is set and moves only the current tile, which lets the two
        // differ as the third and fourth cases need.
        grid.grid()->setCurrentTile(*grid.path(QString::fromLatin1(c.current)));
        panel.clearCallsForTesting();
        if (c.menuKey) {
            // Carries the cursor's position, which lies on empty space. The menu must still open
            // at the tile, so the position in a keyboard event can't be used to find what was
            // meant.
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
            QCoreApplication::sendEvent(grid.host.windowHandle(), &menuKey);
        } else {
            QTest::keyClick(grid.host.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        }
        ASSERT_TRUE(waitUntil([&panel] { return !panel.calls().empty(); }));
        EXPECT_EQ(panel.calls().back().kind, c.menuOf ? Kind::fileMenu : Kind::folderMenu);
        if (c.menuOf) {
            ASSERT_TRUE(panel.lastFileMenu().has_value());
            EXPECT_EQ(panel.lastFileMenu()->selection.url, grid.url(*c.menuOf));
            const GridIndexPath tile = *grid.path(*c.menuOf);
            // Tile frames are in content coordinates, so the scroll value is subtracted to get
            // viewport coordinates before mapping to the screen. A tile at 500 in a grid scrolled
            // by 200 appears at 300.
            const QRect frame = grid.grid()->flowLayout().tileFrame(tile.section, tile.item).toAlignedRect().translated(
                0, -grid.grid()->verticalScrollBar()->value());
            EXPECT_TRUE(QRect(grid.viewport()->mapToGlobal(frame.topLeft()), frame.size()).contains(panel.calls().back().at))
                << "the menu opens at its tile, not at the pointer";
        } else {
            EXPECT_TRUE(QRect(grid.viewport()->mapToGlobal(QPoint()), grid.viewport()->size()).contains(panel.calls().back().at));
        }
        EXPECT_EQ(grid.pane->selection(), c.selection) << "the selection stays as it was";
        panel.dismiss();
    }
}

TEST_F(GridViews, ThePillHasActionsOnlyWithItsSettingAWindowAndNoMenuShowing)
{
    const QString folder = twelveFiles(QStringLiteral("pill"));
    // Declared before the grid because the grid shows a browser taken from it. Locals are
    // destroyed in reverse order, so the grid goes first.
    AppState app(platform::fileUrl(folder));
    GridPane grid(app.activeBrowser(), 700, 520);
    const QString key = QString::fromLatin1(kShowActionPillKey);
    struct Case {
        const char *name;
        std::optional<QVariant> stored;
        bool actions;
    };
    // Only a stored false turns the actions off. A missing value and one of another type, even the
    // text "no", count as on.
    const Case cases[] = {
        {"true", true, true},
        {"false", false, false},
        {"a string", QStringLiteral("no"), true},
        {"absent", std::nullopt, true},
    };
    for (const Case &c : cases) {
        if (c.stored)
            defaults.set(key, *c.stored);
        else
            defaults.remove(key);
        // Read right after the setting changes, with no settle() in between: pillActions() has to
        // reflect the current value at each call.
        EXPECT_EQ(grid.collection()->pillActions().has_value(), c.actions) << c.name;
    }
    ContextMenuPanel::shared().show(FolderContextMenuModel{}, QPoint());
    ContextMenuPanel::shared().panel()->show();
    EXPECT_FALSE(grid.collection()->pillActions().has_value()) << "while the menu shows";
    ContextMenuPanel::shared().panel()->hide();
    EXPECT_TRUE(grid.collection()->pillActions().has_value());

    // This pane is built from a folder path alone and not taken from an AppState. The actions are
    // missing here even though the setting is absent, the state that gave actions in the last case
    // above.
    GridPane alone(twelveFiles(QStringLiteral("alone")));
    EXPECT_FALSE(alone.collection()->pillActions().has_value()) << "a pane without a window";
}

TEST_F(GridViews, TheViewsCallbacksActOnThePane)
{
    const QString folder = twelveFiles(QStringLiteral("cb"), 1);
    GridPane grid(folder);
    // The callbacks are called directly, without mouse or key events, so this covers what they do
    // to the pane and not what triggers them.
    BackgroundContextCollectionView *view = grid.grid();
    const QUrl sub = grid.url(QStringLiteral("d0"));
    const GridIndexPath subPath = *grid.path(QStringLiteral("d0"));
    const GridIndexPath filePath = *grid.path(QStringLiteral("f03.txt"));

    EXPECT_EQ(view->folderURL(subPath), std::optional(sub)) << "a folder springs open";
    EXPECT_EQ(view->folderURL(filePath), std::nullopt) << "a file does not";

    ASSERT_TRUE(view->onPickFirst());
    EXPECT_EQ(grid.pane->selection(), QSet<QUrl>{grid.coordinator()->items.constFirst().url});
    // f10.txt and f11.txt both match; the first in display order wins.
    view->onTypeAhead(QStringLiteral("F1"));
    EXPECT_EQ(grid.pane->selection(), QSet<QUrl>{grid.url(QStringLiteral("f10.txt"))}) << "both sides lower-cased";

    EXPECT_FALSE(view->onCancelCut()) << "no cut pending";
    FileClipboard::shared().cut({grid.url(QStringLiteral("f00.txt"))});
    EXPECT_TRUE(view->onCancelCut());
    EXPECT_FALSE(FileClipboard::shared().isCut(grid.url(QStringLiteral("f00.txt"))));

    ContextMenuPanel::shared().clearCallsForTesting();
    view->onBackgroundContextMenu();
    ASSERT_EQ(ContextMenuPanel::shared().calls().size(), 1u);
    EXPECT_EQ(ContextMenuPanel::shared().calls()[0].kind, ContextMenuPanel::Call::Kind::folderMenu);
    ContextMenuPanel::shared().dismiss();

    view->onGoBack(); // no earlier location: nothing happens
    EXPECT_EQ(grid.pane->currentURL(), platform::fileUrl(folder));
    view->onSpringLoad(sub);
    EXPECT_EQ(grid.pane->currentURL(), sub);
    // The subfolder has to finish loading before the way back is tried. The earlier onGoBack() had
    // no effect because no location had been visited before; now the spring load has added one.
    ASSERT_TRUE(grid.loaded());
    view->onGoBack();
    EXPECT_EQ(grid.pane->currentURL(), platform::fileUrl(folder));
}

// ---- Environment ---------------------------------------------------------------------------------

TEST_F(GridViews, TheBarsFollowTheEnvironment)
{
    GridPane grid(twelveFiles(QStringLiteral("v")));
    EXPECT_TRUE(grid.view->header()->isVisible());
    EXPECT_TRUE(grid.view->chipsBar()->isVisible());
    // Set on the host, above the pane's view, and picked up by the bars below it. Mini layout is
    // switched off again before the tree is set beside, so each value is shown to hide both bars
    // by itself.
    EnvironmentValues::setMiniLayout(&grid.host, true);
    grid.settle();
    EXPECT_FALSE(grid.view->header()->isVisible()) << "mini layout";
    EXPECT_FALSE(grid.view->chipsBar()->isVisible());
    EnvironmentValues::setMiniLayout(&grid.host, false);
    EnvironmentValues::setTreeBeside(&grid.host, true);
    grid.settle();
    EXPECT_FALSE(grid.view->header()->isVisible()) << "tree beside";
    EXPECT_FALSE(grid.view->chipsBar()->isVisible());
    EnvironmentValues::setTreeBeside(&grid.host, false);
    grid.settle();
    EXPECT_TRUE(grid.view->header()->isVisible());
}

// ---- Rename in place -----------------------------------------------------------------------------

TEST_F(GridViews, ARenameInPlaceEditsTheTilesNameAndKeepsWhatWasTyped)
{
    tree.file("r/report.final.txt", "x");
    tree.file("r/other.txt");
    GridPane grid(tree("r"));
    const QUrl report = grid.url(QStringLiteral("report.final.txt"));

    // Escape keeps the file.
    grid.pane->setRenamingURL(report);
    grid.settle();
    // The field exists only while a rename runs, so the pointer is fetched again after a new
    // rename or a reload and not kept across them.
    RenameTextField *field = grid.grid()->renameField();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), QStringLiteral("report.final.txt"));
    EXPECT_EQ(field->initialSelection(), RenameTextField::InitialSelection::stemOnly);
    const GridIndexPath at = *grid.path(QStringLiteral("report.final.txt"));
    const QRectF tile = grid.grid()->flowLayout().tileFrame(at.section, at.item);
    // The cell computes its layout in coordinates that start at the tile's own corner, so the
    // field's frame is moved by the tile's origin. No scroll value is subtracted, as two files
    // leave the grid at the top.
    const QRectF expected = grid.grid()->recordFor(report)->gridCell->layout(tile.size()).renameField.translated(tile.topLeft());
    EXPECT_EQ(field->geometry(), expected.toAlignedRect()) << "at the frame the tile's layout gives";
    QTest::keyClick(field, Qt::Key_Escape);
    grid.settle();
    EXPECT_FALSE(grid.pane->renamingURL().has_value());
    EXPECT_TRUE(QFile::exists(tree("r/report.final.txt")));

    // What is typed survives a reload; Return renames on disk.
    grid.pane->setRenamingURL(report);
    grid.settle();
    field = grid.grid()->renameField();
    ASSERT_NE(field, nullptr);
    // Selects the stem, which is everything before the last dot: in report.final.txt that is
    // "report.final". The typed b replaces it and leaves "b.txt".
    field->applyInitialSelection();
    QTest::keyClick(field, Qt::Key_B);
    EXPECT_EQ(field->text(), QStringLiteral("b.txt"));
    // Rebuilds the tiles while the name is half edited. The draft kept in the cell must carry the
    // typed text over to whatever field is shown afterwards, so both are checked.
    grid.coordinator()->reload();
    grid.settle();
    ASSERT_NE(grid.grid()->renameField(), nullptr);
    EXPECT_EQ(grid.grid()->recordFor(report)->gridCell->renameDraft, QStringLiteral("b.txt"));
    EXPECT_EQ(grid.grid()->renameField()->text(), QStringLiteral("b.txt"));
    QTest::keyClick(grid.grid()->renameField(), Qt::Key_Return);
    // The new name appears on disk some time after the key press, so the test polls for it. The
    // old name is checked only once the new one exists.
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(tree("r/b.txt")); }));
    EXPECT_FALSE(QFile::exists(tree("r/report.final.txt")));

    // A folder's whole name is selected.
    tree.dir("r/Photos.2024");
    grid.loaded();
    grid.settle();
    // A folder has no extension, so the dot in Photos.2024 must not split the name the way it does
    // for a file.
    grid.pane->setRenamingURL(grid.url(QStringLiteral("Photos.2024")));
    grid.settle();
    ASSERT_NE(grid.grid()->renameField(), nullptr);
    EXPECT_EQ(grid.grid()->renameField()->initialSelection(), RenameTextField::InitialSelection::fullName);
    grid.pane->setRenamingURL(std::nullopt);
    grid.settle();
    EXPECT_EQ(grid.grid()->renameField(), nullptr);
}

// ---- Tear-down and memory ------------------------------------------------------------------------

TEST_F(GridViews, GoingAwayRecordsTheScrollPositionForTheGrid)
{
    for (int at = 0; at < 200; ++at)
        tree.file(QStringLiteral("w/f%1.txt").arg(at, 3, 10, QLatin1Char('0')));
    {
        GridPane grid(tree("w"));
        grid.grid()->verticalScrollBar()->setValue(700);
        // Deleting the view is what stores the offset; the pane outlives it and can still be
        // asked. The pointer is cleared at once so that nothing uses the deleted view afterwards.
        delete grid.view;
        grid.view = nullptr;
        const ScrollMemory::Offset saved = grid.pane->scrollOffsets().value(platform::fileUrl(tree("w")));
        EXPECT_EQ(saved.mode, ViewMode::grid);
        EXPECT_EQ(saved.fromTop.y(), 700);
    }
    {
        // With 256 folders remembered, the memory is emptied first.
        GridPane grid(tree("w"));
        // Fills the pane's memory to its limit with other folders. Recording one more then drops
        // them all before inserting, which is why exactly one entry is left, and not the limit or
        // one above it.
        for (int at = 0; at < ScrollMemory::kMaxFolders; ++at)
            grid.pane->scrollOffsets().insert(QUrl(QStringLiteral("file:///elsewhere/%1").arg(at)), {});
        grid.grid()->verticalScrollBar()->setValue(300);
        delete grid.view;
        grid.view = nullptr;
        EXPECT_EQ(grid.pane->scrollOffsets().size(), 1);
        EXPECT_EQ(grid.pane->scrollOffsets().value(platform::fileUrl(tree("w"))).fromTop.y(), 300);
    }
}

TEST_F(GridViews, AHundredThousandFilesKeepOnlyTheRecordsOnScreen)
{
    const QString folder = tree.dir("big");
    // Creates the files in bulk through the shell; xargs splits the names over several touch
    // calls, since 100,000 may not fit on one command line.
    const ProcessResult made = run(QStringLiteral("sh"),
                                   {QStringLiteral("-c"), QStringLiteral("cd '%1' && seq -f 'file-%06g.txt' 0 99999 | xargs touch").arg(folder)});
    ASSERT_EQ(made.exitCode, 0);
    GridPane grid(folder, 1440, 900);
    ASSERT_EQ(grid.coordinator()->items.size(), 100000);
    const int widgetsBefore = int(grid.host.findChildren<QWidget *>().size());
    QScrollBar *bar = grid.grid()->verticalScrollBar();
    // Visits eleven positions from top to bottom. Grabbing the viewport forces a paint at each, so
    // records are really made there and any that pile up along the way show in the count below.
    for (int step = 0; step <= 10; ++step) {
        bar->setValue(bar->maximum() * step / 10);
        (void)grid.grid()->viewport()->grab();
    }
    const DeferredReflowFlowLayout &layout = grid.grid()->flowLayout();
    const double pitch = layout.tileSize().height() + layout.spacing();
    // Rounding up covers a row cut off at one edge, and the extra row covers one cut off at the
    // other. For example, 800 pixels at a pitch of 150 give 5.33, so 6 + 1 = 7 rows; two more are
    // allowed as slack, giving nine rows of tiles at most.
    const int visibleRows = int(std::ceil(grid.viewport()->height() / pitch)) + 1;
    EXPECT_LE(grid.grid()->recordCount(), qsizetype(visibleRows + 2) * layout.columns());
    EXPECT_GT(grid.grid()->recordCount(), 0);
    EXPECT_EQ(int(grid.host.findChildren<QWidget *>().size()), widgetsBefore) << "no widget per tile";
}

TEST_F(GridViews, AGridShownAgainSmallerLetsItsSurplusTilesGoWithoutPullingThemFromUnderTheShow)
{
    // A pane moved to a smaller place in a new layout is hidden, given its new size and shown:
    // Qt sends the size while it walks the grid's children to show them, and a tile let go
    // there must not be one of those children.
    for (int at = 0; at < 300; ++at)
        tree.file(QStringLiteral("many/file-%1.txt").arg(at, 3, 10, QLatin1Char('0')));
    GridPane grid(tree("many"), 1440, 900);
    // The window's own resize as it appeared holds the columns until it ends.
    ASSERT_TRUE(waitUntil([&] { return !platform::LiveResizeTracker::shared().isInLiveResize(grid.host.windowHandle()); }, 60000));
    ASSERT_TRUE(waitUntil([&] { return grid.laidOut(); }, 60000));
    (void)grid.viewport()->grab();
    // The number of tiles the wide grid needed is the yardstick for the smaller one, whose limit
    // has to fall below it.
    const qsizetype wide = grid.grid()->recordCount();
    ASSERT_GT(wide, 0);

    grid.view->hide();
    grid.view->resize(360, 300);
    int goneDuringShow = 0;
    // Serves as the context of the connections below. It is declared after the counter and the
    // grid and so destroyed before them, which cuts the connections before the grid takes down its
    // children and the counter is gone.
    QObject watcher;
    for (QObject *child : grid.grid()->children())
        QObject::connect(child, &QObject::destroyed, &watcher, [&] { ++goneDuringShow; });
    grid.view->show();
    // Checked directly after show() returns, before the event loop runs again. Surplus tiles may
    // still be released later, so the record count is compared with the limit only after the new
    // layout is done.
    EXPECT_EQ(goneDuringShow, 0) << "children of the grid destroyed while it was shown";
    ASSERT_TRUE(waitUntil([&] { return grid.laidOut(); }, 60000));
    EXPECT_LT(grid.grid()->recordLimit(), wide) << "the smaller grid keeps fewer tiles";
    EXPECT_LE(grid.grid()->recordCount(), grid.grid()->recordLimit());
    (void)grid.viewport()->grab();
    EXPECT_GT(grid.grid()->recordCount(), 0);
}
