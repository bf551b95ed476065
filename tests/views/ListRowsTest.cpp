// The list's rows, its selection both ways, reveal, the per-row answers of the data source and
// the decoration refreshes, on real folders listed by a real pane.

#include "ListTableSupport.h"

#include "archives/ArchiveJobTracker.h"
#include "model/DeviceImportIndex.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/locations/FolderOpenTracker.h"
#include "sidebar/PinnedItemsService.h"
#include "terminal/GitStatusService.h"
#include "views/FileTableTextCell.h"
#include "views/widgets/FileTableGroupHeader.h"
#include "views/widgets/FileTableNameDelegate.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>

using namespace wf;
using namespace wf::test;
using Coordinator = FileTableView::Coordinator;
using Column = FileTableView::Column;

namespace {

/// How many entries `ls -A` lists in `folder`.
int lsCount(const QString &folder)
{
    // With `sh -c`, the first argument after the script becomes `$0`, so the folder reaches the
    // quoted "$0" as one word even with spaces in it. `-A` counts hidden entries but leaves out
    // "." and "..".
    const ProcessResult ls = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("ls -A \"$0\" | wc -l"), folder});
    return ls.out.trimmed().toInt();
}

/// How many entries `find` sees directly in `folder` matching a -name pattern or a type.
int findCount(const QString &folder, const QStringList &test)
{
    // `-mindepth 1` keeps the folder itself out of the count and `-maxdepth 1` keeps out what lies
    // deeper. The tests are passed as separate arguments with no shell between, so parentheses and
    // patterns such as `*.jpg` need no quoting.
    const ProcessResult found = run(QStringLiteral("find"), QStringList{folder, QStringLiteral("-mindepth"), QStringLiteral("1"),
                                                                         QStringLiteral("-maxdepth"), QStringLiteral("1")}
                                                                + test);
    // `find` prints one path per line, so the newlines are the entries; no output counts as 0.
    return int(found.out.count('\n'));
}

/// The rows as text: "[Kind n]" for a header (with "+" when collapsed), the name for an item.
QStringList rowTexts(const Coordinator &coordinator)
{
    // Comparing a whole list of these texts checks order, headers, counts and collapsed state in
    // one expectation.
    QStringList texts;
    for (int at = 0; at < coordinator.rowCount(); ++at) {
        const Coordinator::Row row = coordinator.row(at);
        if (row.isHeader())
            texts << QStringLiteral("[%1 %2%3]").arg(title(row.group)).arg(row.count).arg(row.collapsed ? "+" : "");
        else
            texts << row.item->name;
    }
    return texts;
}

// Whether a guide of some row is drawn lit, in its upper part, its lower part or its stub. An
// empty outline, as a grouped list has, gives false.
bool anyLit(const QList<FileTableNameCell::Outline> &outline)
{
    for (const FileTableNameCell::Outline &entry : outline) {
        for (const NameCellGuide &guide : entry.guides) {
            if (guide.litAbove || guide.litBelow || guide.litStub)
                return true;
        }
    }
    return false;
}

// GoogleTest makes a new fixture object for each test, so each one starts with its own tree. The
// tests build a subfolder in it and list that one.
class ListRows : public ListTest
{
protected:
    TempTree tree;
};

} // namespace

// ---- Rows of real folders -----------------------------------------------------------------------

TEST_F(ListRows, AThousandFilesGiveOneRowEachAndEveryGroupCountsItsKinds)
{
    // The extensions go round in turn: file0000 is a jpg, file0007 a bin, file0008 a jpg again.
    // 1000 files over 8 extensions make 125 of each, so the image group, jpg and png together,
    // should count 250.
    const QStringList extensions{"jpg", "png", "txt", "mp3", "zip", "pdf", "cpp", "bin"};
    for (int at = 0; at < 1000; ++at)
        tree.file(QStringLiteral("f/file%1.%2").arg(at, 4, 10, QLatin1Char('0')).arg(extensions[at % extensions.size()]));
    for (int at = 0; at < 12; ++at)
        tree.dir(QStringLiteral("f/folder%1").arg(at));
    // `ls -A` counts this file and the list does not, which is the 1 taken off below: 1000 files +
    // 12 folders + 1 hidden = 1013, against 1012 rows.
    tree.file(QStringLiteral("f/.hidden.txt"));

    ListTable list(tree("f"));
    EXPECT_EQ(list.coordinator->rowCount(), lsCount(tree("f")) - 1) << "hidden files are not listed by default";
    EXPECT_EQ(list.table.model()->rowCount(), list.coordinator->rowCount());

    // The setting changes the pane; the reload after it brings the table's rows up to date, so the
    // rows must not be read between the two.
    list.pane->setGroupByKind(true);
    list.reload();
    // The same kinds told to `find` by type or name pattern, so the expected counts do not come
    // from the code under test. The txt and bin files have no entry here; their rows are covered
    // by the totals at the end.
    const struct {
        GroupKind kind;
        QStringList find;
    } groups[] = {
        {GroupKind::folder, {"-type", "d"}},
        {GroupKind::image, {"(", "-name", "*.jpg", "-o", "-name", "*.png", ")"}},
        {GroupKind::audio, {"-name", "*.mp3"}},
        {GroupKind::archive, {"-name", "*.zip"}},
        {GroupKind::pdf, {"-name", "*.pdf"}},
        {GroupKind::code, {"-name", "*.cpp"}},
    };
    // Keyed by kind: a second header of the same kind would overwrite the first here while still
    // taking a row, and the last check, rows = items + kinds, would then fail.
    QHash<GroupKind, int> counts;
    int items = 0;
    for (int at = 0; at < list.coordinator->rowCount(); ++at) {
        const Coordinator::Row row = list.coordinator->row(at);
        if (row.isHeader())
            counts.insert(row.group, row.count);
        else
            ++items;
    }
    // A kind without a header reads as 0 from the hash, which cannot match, since the folder holds
    // entries of each kind in the table.
    for (const auto &group : groups)
        EXPECT_EQ(counts.value(group.kind), findCount(tree("f"), group.find)) << rawValue(group.kind);
    EXPECT_EQ(items, 1012);
    EXPECT_EQ(list.coordinator->rowCount(), 1012 + counts.size());
}

TEST_F(ListRows, GroupsOutlinesAndTheLitPathFollowThePane)
{
    tree.file("r/a.png");
    tree.file("r/b.png");
    tree.file("r/c.txt");
    tree.dir("r/d");
    tree.file("r/d/inner1.txt");
    tree.file("r/d/inner2.txt");
    ListTable list(tree("r"));
    Coordinator &c = *list.coordinator;

    // A flat folder that allows unfolding: an outline without nesting.
    EXPECT_TRUE(c.hasTree());
    // Having a tree means that rows may be unfolded; being nested means that some row lies deeper
    // than the top level. Here the first holds without the second.
    EXPECT_FALSE(c.isNested());
    EXPECT_EQ(c.depths(), (QList<int>{0, 0, 0, 0}));

    // Unfolded: the children come one level deeper and the rows nest.
    FileItem folder = *c.itemAt(list.rowOf("d"));
    // Unfolding reads the children in the background. The wait for the pending loads has to come
    // before the reload, or the rows would be rebuilt without inner1.txt and inner2.txt.
    list.pane->unfold(folder, false);
    ASSERT_TRUE(waitUntil([&] { return list.pane->outlineLoads().isEmpty(); }));
    list.reload();
    EXPECT_TRUE(c.isNested());
    EXPECT_EQ(rowTexts(c), (QStringList{"a.png", "b.png", "c.txt", "d", "inner1.txt", "inner2.txt"}));
    EXPECT_EQ(c.depths(), (QList<int>{0, 0, 0, 0, 1, 1}));
    // Parents are given as row numbers: the two inner files point at row 3, which is "d", and
    // top-level rows have -1.
    EXPECT_EQ(c.outlineIndex().parent, (QList<int>{-1, -1, -1, -1, 3, 3}));
    ASSERT_EQ(c.outline().size(), 6);
    EXPECT_EQ(c.outline()[3].isExpanded, std::optional(true));

    // Two selected: no row is the selected one and nothing is lit.
    list.paint();
    // The order matters in these steps: the pane's selection is set, then carried to the table,
    // and then the selected row is worked out from it. With two rows selected there is no single
    // path to light.
    list.pane->setSelection({list.url("inner1.txt"), list.url("a.png")});
    c.restoreTableSelection();
    c.trackSelectedRow();
    EXPECT_EQ(c.selectedRow(), std::nullopt);
    EXPECT_FALSE(anyLit(c.outline()));

    // One selected: its path lights up and the visible Name records are re-applied, once each.
    const int before = c.cellsReapplied();
    list.pane->setSelection({list.url("inner2.txt")});
    c.restoreTableSelection();
    c.trackSelectedRow();
    // inner2.txt is the last of the six rows, so its index is 5.
    EXPECT_EQ(c.selectedRow(), std::optional(5));
    EXPECT_TRUE(anyLit(c.outline()));
    // All six rows fit in the painted table, so one pass over the visible rows adds exactly 6; a
    // second pass for the same change would make it 12.
    EXPECT_EQ(c.cellsReapplied() - before, 6);
    // The same row again changes nothing.
    c.trackSelectedRow();
    EXPECT_EQ(c.cellsReapplied() - before, 6);

    // Grouped: headers with counts; a collapsed group keeps its header and its count.
    list.pane->setGroupByKind(true);
    // Groups are named by kind, not by row, so the collapsed state does not depend on where the
    // header stands.
    list.pane->setCollapsedGroups({GroupKind::image});
    list.reload();
    EXPECT_FALSE(c.hasTree());
    EXPECT_TRUE(c.outline().isEmpty());
    // "d" is still unfolded in the pane, but a grouped list shows no children. The collapsed image
    // group keeps its count of 2 and gives up its two item rows, so the documents header follows
    // directly at row 3.
    EXPECT_EQ(rowTexts(c), (QStringList{"[Folders 1]", "d", "[Images 2+]", "[Documents 1]", "c.txt"}));
    EXPECT_EQ(list.table.rowSpan(0, 0), 1);
    // Row 2 is the collapsed images header and stretches over all columns, whereas an item row
    // keeps one cell per column.
    EXPECT_EQ(list.table.columnSpan(2, 0), c.columnCount());
    // The coordinator's heights are those of the row's content; the table's row is taller by the
    // spacing, so both have to be added when comparing with `rowHeight`.
    EXPECT_EQ(list.table.rowHeight(2), Coordinator::headerRowHeight(c.sizes()) + Coordinator::kRowSpacing);
    EXPECT_EQ(list.table.rowHeight(1), Coordinator::itemRowHeight(c.sizes()) + Coordinator::kRowSpacing);
    EXPECT_FALSE(c.flags(c.index(2, 0)).testFlag(Qt::ItemIsSelectable));
    EXPECT_TRUE(c.flags(c.index(1, 0)).testFlag(Qt::ItemIsSelectable));
}

TEST_F(ListRows, AFolderWithNothingUnfoldedShowsWhatUnfoldsFoldedAndTheRestWithout)
{
    // Folders and archives unfold; a lone compressed file and a link to a folder do not.
    tree.dir("o/Folder");
    // The names are chosen at the edges of the rule: an upper-case extension still counts, a
    // .tar.gz unfolds where a plain .gz does not, and .zipx must not pass for .zip because it
    // begins the same way.
    tree.file("o/Photos.ZIP");
    tree.file("o/backup.tar.gz");
    tree.file("o/notes.gz");
    tree.file("o/readme.txt");
    tree.file("o/a.zipx");
    QFile::link(tree("o/Folder"), tree("o/link"));
    ListTable list(tree("o"));
    Coordinator &c = *list.coordinator;
    ASSERT_TRUE(c.hasTree());
    // `expanded` has three states: true is unfolded, false can be unfolded but is folded, and
    // nullopt has nothing to unfold. Folded and not unfoldable must not be mixed up, so the
    // optional itself is compared.
    const struct {
        const char *name;
        std::optional<bool> expanded;
    } rows[] = {
        {"Folder", false}, {"Photos.ZIP", false}, {"backup.tar.gz", false}, {"notes.gz", std::nullopt},
        {"readme.txt", std::nullopt}, {"a.zipx", std::nullopt}, {"link", std::nullopt},
    };
    for (const auto &expected : rows) {
        SCOPED_TRACE(expected.name);
        // Rows are looked up by name because this table is not in the list's sort order.
        const int row = list.rowOf(QString::fromUtf8(expected.name));
        ASSERT_GE(row, 0);
        const std::optional<FileTableNameCell::Outline> outline = c.outlineAt(row);
        ASSERT_TRUE(outline);
        EXPECT_EQ(outline->depth, 0);
        EXPECT_EQ(outline->isExpanded, expected.expanded);
        EXPECT_EQ(c.itemAt(row)->name, QString::fromUtf8(expected.name));
    }
    EXPECT_EQ(c.depths(), QList<int>(std::size(rows), 0));

    // Unfolded and folded again: the same rows as before, read in place once more.
    const QStringList flat = rowTexts(c);
    // "Folder" is empty, so unfolding it brings no children; what tells the states apart is
    // `isExpanded`, which goes from false to true and back.
    list.pane->unfold(*c.itemAt(list.rowOf("Folder")), false);
    ASSERT_TRUE(waitUntil([&] { return list.pane->outlineLoads().isEmpty(); }));
    list.reload();
    EXPECT_EQ(c.outlineAt(list.rowOf("Folder"))->isExpanded, std::optional(true));
    list.pane->fold(list.url("Folder"), false);
    list.reload();
    EXPECT_EQ(rowTexts(c), flat);
    EXPECT_EQ(c.outlineAt(list.rowOf("Folder"))->isExpanded, std::optional(false));
}

TEST_F(ListRows, OutlineRowsOutliveTheListingTheyCameFrom)
{
    // Rows refer to the pane's records: a copy of them taken by a view must stay readable after
    // the pane has moved on and the pool has freed what it replaced.
    for (int at = 0; at < 3000; ++at)
        tree.file(QStringLiteral("big/file%1.txt").arg(at, 4, 10, QLatin1Char('0')));
    tree.dir("big/sub");
    tree.file("big/sub/inner.txt");
    tree.file("small/one.txt");
    ListTable list(tree("big"));
    list.pane->unfold(*list.coordinator->itemAt(list.rowOf("sub")), false);
    ASSERT_TRUE(waitUntil([&] { return list.pane->outlineLoads().isEmpty(); }));
    // Taken while the big folder is still listed, and held across the navigation below, so these
    // rows have to keep alive the records they point to.
    const OutlineRows rows = list.pane->outlineRows();
    // 3000 files, the folder "sub" and its one child.
    ASSERT_EQ(rows.size(), 3002);
    list.pane->navigate(platform::fileUrl(tree("small")));
    // Not loading is not enough by itself; the listed folder must also be the one navigated to, so
    // that the old listing is known to have been replaced.
    ASSERT_TRUE(waitUntil([&] { return !list.pane->isLoading() && list.pane->listedURL() == list.pane->currentURL(); }));
    // The table is moved to the new listing as well and the background work is waited for. Reading
    // `rows` before that could succeed merely because the old records had not been let go yet.
    list.reload();
    drainPools();
    EXPECT_EQ(rows.at(0).item->name, QStringLiteral("file0000.txt"));
    EXPECT_EQ(rows.at(2999).item->name, QStringLiteral("file2999.txt"));
    // "sub" sorts after the names beginning with "file", which puts it at 3000 and its child right
    // below it at 3001.
    EXPECT_EQ(rows.at(3000).item->name, QStringLiteral("sub"));
    EXPECT_EQ(rows.at(3001).item->name, QStringLiteral("inner.txt"));
    EXPECT_EQ(rows.at(3001).depth, 1);
}

TEST_F(ListRows, VisibleRowsOnlyAreReappliedWhenTheLitPathMoves)
{
    // A single top-level folder, so row 0 is "d" and its 200 files follow at depth 1: 201 rows
    // once unfolded.
    tree.dir("r/d");
    for (int at = 0; at < 200; ++at)
        tree.file(QStringLiteral("r/d/f%1.txt").arg(at, 3, 10, QLatin1Char('0')));
    ListTable list(tree("r"));
    list.pane->unfold(*list.coordinator->itemAt(0), false);
    ASSERT_TRUE(waitUntil([&] { return list.pane->outlineLoads().isEmpty(); }));
    list.reload();
    ASSERT_EQ(list.coordinator->rowCount(), 201);
    // Painted first so that the table is laid out and the name records of the rows on screen exist
    // before they are counted.
    list.paint();
    const auto shown = list.coordinator->visibleRows();
    ASSERT_TRUE(shown);
    // The pair holds the first and the last visible row, both included, hence the + 1: rows 0 to
    // 19 would be 20.
    const int visible = shown->second - shown->first + 1;
    // If nearly all rows were visible, re-applying the visible ones could not be told from
    // re-applying them all.
    ASSERT_LT(visible, 100);

    const int before = list.coordinator->cellsReapplied();
    list.pane->setSelection({list.url("f005.txt")});
    list.coordinator->trackSelectedRow();
    EXPECT_EQ(list.coordinator->cellsReapplied() - before, visible);
    EXPECT_LE(list.coordinator->nameDelegate()->cellCount(), visible + 1) << "only painted rows have records";
}

// ---- Selection both ways ------------------------------------------------------------------------

TEST_F(ListRows, SelectionTravelsBothWaysWithoutEchoes)
{
    for (const char *name : {"a.png", "b.png", "c.txt", "d.txt"})
        tree.file(QStringLiteral("s/") + QLatin1String(name));
    ListTable list(tree("s"));
    Coordinator &c = *list.coordinator;
    // Counts what is written to the pane's selection, which is how an echo from the table would
    // show itself.
    QSignalSpy written(list.pane.get(), &BrowserState::selectionChanged);

    // The pane selects: the table follows, nothing comes back.
    list.pane->setSelection({list.url("a.png"), list.url("c.txt")});
    // Drops the signal of the pane's own change just above, so that the count below holds what
    // restoring the table causes and nothing else.
    written.clear();
    c.restoreTableSelection();
    QList<int> rows;
    for (const QModelIndex &index : list.table.selectionModel()->selectedRows())
        rows << index.row();
    // The selection model promises no order for its rows, so they are sorted before comparing.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (QList<int>{list.rowOf("a.png"), list.rowOf("c.txt")}));
    EXPECT_EQ(written.count(), 0);

    // Already shown: the early return builds no index set.
    const int built = c.selectionSetsBuilt();
    c.restoreTableSelection();
    EXPECT_EQ(c.selectionSetsBuilt(), built);

    // Grouped, the table selects a header with two items: only the items reach the pane.
    list.pane->setGroupByKind(true);
    list.reload();
    ASSERT_TRUE(c.isGroupRow(0));
    // Rows 0 to 2 are the images header, a.png and b.png. The range is given to the selection
    // model directly, as a drag across the header could.
    list.table.selectionModel()->select(QItemSelection(c.index(0, 0), c.index(2, c.columnCount() - 1)),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QSet<QUrl> items{c.itemAt(1)->url, c.itemAt(2)->url};
    EXPECT_EQ(list.pane->selection(), items);
    // How many signals one table change gives is left open; what counts is that the number does
    // not grow when the same selection is reported again.
    const int writes = int(written.count());
    EXPECT_GE(writes, 1);

    // The same selection again writes nothing.
    c.tableViewSelectionDidChange();
    EXPECT_EQ(written.count(), writes);
}

// ---- Reveal -------------------------------------------------------------------------------------

TEST_F(ListRows, ARevealWaitsForItsRowScrollsToItAndIsClearedOneTurnLater)
{
    for (int at = 0; at < 100; ++at)
        tree.file(QStringLiteral("v/f%1.txt").arg(at, 3, 10, QLatin1Char('0')));
    ListTable list(tree("v"));
    QScrollBar *bar = list.table.verticalScrollBar();
    const QUrl later = platform::fileUrl(tree("v/zz-late.txt"));

    // The file does not exist yet, so the reveal finds no row. The target must then survive the
    // turn of the event loop, or the row could never be revealed when it arrives.
    list.pane->setRevealTarget(later);
    list.coordinator->revealTarget(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.pane->revealTarget(), std::optional(later)) << "not listed yet: kept";
    EXPECT_EQ(bar->value(), 0);

    // After a scroll restore the row arrives but the list stays where it was put.
    tree.file("v/zz-late.txt");
    list.pane->reload();
    // The 100 files plus the late one. The pane has to hold the new item before the table is
    // reloaded, otherwise the reveal would again find no row.
    ASSERT_TRUE(waitUntil([&] { return list.pane->items().size() == 101; }));
    list.pane->setRevealTarget(later);
    list.reload();
    // The argument says that a scroll position was just restored. The target is then used up
    // without scrolling: the bar stays at 0 although the row is the last of 101.
    list.coordinator->revealTarget(true);
    EXPECT_EQ(bar->value(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.pane->revealTarget(), std::nullopt);

    // A plain reveal scrolls the least amount: the last row ends at the bottom.
    list.pane->setRevealTarget(later);
    list.coordinator->revealTarget(false);
    // The target sorts last, so the smallest scroll that shows it whole is the one to the very
    // end.
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(list.pane->revealTarget(), std::optional(later)) << "cleared on the next turn, not before";
    QCoreApplication::processEvents();
    EXPECT_EQ(list.pane->revealTarget(), std::nullopt);
}

// ---- Data source --------------------------------------------------------------------------------

TEST_F(ListRows, RowHeightsAndCellMetricsFollowTheSize)
{
    // In each size the header is 16 taller than the item: 34 and 18, 36 and 20, 46 and 30. Medium
    // and large share their fonts and differ in the icon and the row heights.
    const struct {
        IconSize sizes;
        int item, header;
        double icon, nameFont, textFont;
    } cases[] = {
        {IconSize::small, 18, 34, 14, 11, 11},
        {IconSize::medium, 20, 36, 18, 13, 13},
        {IconSize::large, 30, 46, 26, 13, 13},
    };
    tree.file("h/a.png");
    ListTable list(tree("h"));
    list.pane->setGroupByKind(true);
    for (const auto &c : cases) {
        list.coordinator->setSizes(c.sizes);
        list.reload();
        SCOPED_TRACE(int(c.sizes.value));
        // Grouping one image gives two rows, the header at 0 and the item at 1; row 7 below lies
        // past the end.
        EXPECT_EQ(list.coordinator->heightOfRow(0), c.header);
        EXPECT_EQ(list.coordinator->heightOfRow(1), c.item);
        EXPECT_EQ(list.coordinator->heightOfRow(7), c.item) << "an invalid row is an item row";
        const FileTableNameCell::Configuration name = list.coordinator->nameConfiguration(1);
        EXPECT_EQ(name.iconSize, c.icon);
        EXPECT_EQ(name.fontSize, c.nameFont);
        FileTableTextCell text;
        list.coordinator->configureTextCell(text, 1, Column::kind);
        // The font is set in whole pixels, so the expected size is compared as an int.
        EXPECT_EQ(text.font.pixelSize(), int(c.textFont));
    }
}

// Grouping by kind on and off in a shown list: every row is as tall as its kind says, the rows
// that held group headers included once the groups are gone.
TEST_F(ListRows, RowsThatHeldGroupHeadersTakeTheItemHeightOnceTheGroupsGo)
{
    for (const char *name : {"a.txt", "b.jpg", "c.pdf", "d.mp3", "e.zip", "f.cpp", "g.txt", "h.png"})
        tree.file(QStringLiteral("g/") + QLatin1String(name));
    tree.dir(QStringLiteral("g/folder"));
    // Unlike the other tests, this one calls no reload: the change of grouping has to reach the
    // table by itself, so rows and heights are waited for.
    ListPane list(tree(QStringLiteral("g")));
    Coordinator *c = list.coordinator();
    QTableView *table = c->tableView();
    ASSERT_TRUE(table);
    const int item = Coordinator::itemRowHeight(c->sizes()) + Coordinator::kRowSpacing;
    const int header = Coordinator::headerRowHeight(c->sizes()) + Coordinator::kRowSpacing;
    // With equal heights a row that kept its header's height would go unnoticed.
    ASSERT_NE(item, header);
    // Everything is captured by reference, so each poll measures the rows as they are at that
    // moment and stops at the first one with the wrong height.
    const auto heightsFollowTheRows = [&] {
        for (int row = 0; row < c->rowCount(); ++row) {
            if (table->rowHeight(row) != (c->isGroupRow(row) ? header : item))
                return false;
        }
        return true;
    };
    ASSERT_EQ(c->rowCount(), 9);
    // The second round starts from rows that have already been headers and items once, so a height
    // left over from the first round would show.
    for (const bool grouped : {true, false, true, false}) {
        SCOPED_TRACE(grouped ? "grouped" : "not grouped");
        list.pane->setGroupByKind(grouped);
        // Ungrouped there are exactly 9 rows, 8 files and a folder; grouping adds at least one
        // header, so more than 9 rows means that the groups are in place.
        ASSERT_TRUE(waitUntil([&] { return (c->rowCount() > 9) == grouped; }));
        EXPECT_TRUE(waitUntil(heightsFollowTheRows)) << "a row keeps the height of the header it held";
        if (grouped) {
            EXPECT_TRUE(c->isGroupRow(0));
        }
    }
}

TEST_F(ListRows, AHeaderCellGoesInTheFirstColumnOnly)
{
    tree.file("g/a.png");
    tree.file("g/b.png");
    ListTable list(tree("g"));
    list.pane->setGroupByKind(true);
    list.reload();
    Coordinator &c = *list.coordinator;
    ASSERT_GT(c.columnCount(), 1);

    // The caller owns the header it gets, so it is held in a unique_ptr; where no header belongs
    // the answer is null.
    std::unique_ptr<FileTableGroupHeader> first(c.makeHeaderCell(0, 0));
    std::unique_ptr<FileTableGroupHeader> none(c.makeHeaderCell(0, std::nullopt));
    EXPECT_TRUE(first);
    EXPECT_TRUE(none) << "asked without a column (a group row) it is the header";
    EXPECT_EQ(c.makeHeaderCell(0, 1), nullptr);
    EXPECT_EQ(c.makeHeaderCell(1, 0), nullptr) << "an item row has no header";
    EXPECT_EQ(first->titleLabel->text(), title(GroupKind::image));
    EXPECT_EQ(first->countLabel->text(), QStringLiteral("2"));
    EXPECT_FALSE(first->countLabel->isHidden());
    EXPECT_EQ(first->chevron->property("symbolName").toString(), QStringLiteral("chevron.down"));
    // The header the table itself placed in the row, as opposed to the ones made by hand above.
    EXPECT_TRUE(qobject_cast<FileTableGroupHeader *>(list.table.indexWidget(c.index(0, 0))));

    // Its toggle folds the group through the pane.
    first->toggle();
    EXPECT_EQ(list.pane->collapsedGroups(), QSet<GroupKind>{GroupKind::image});
    list.pane->setShowGroupCounts(false);
    list.reload();
    // A new cell is made because the collapsed state and the count setting are read when a header
    // is filled in. Hiding the count also empties its text.
    std::unique_ptr<FileTableGroupHeader> folded(c.makeHeaderCell(0, 0));
    EXPECT_EQ(folded->chevron->property("symbolName").toString(), QStringLiteral("chevron.right"));
    EXPECT_TRUE(folded->countLabel->text().isEmpty());
    EXPECT_TRUE(folded->countLabel->isHidden());
    EXPECT_EQ(c.typeSelectString(0), std::nullopt);
}

TEST_F(ListRows, CutItemsAndUndownloadedAttachmentsAreDimmedInEveryColumn)
{
    tree.file("c/cut.txt");
    tree.file("c/kept.txt");
    ListTable list(tree("c"));
    Coordinator &c = *list.coordinator;
    const int cut = list.rowOf("cut.txt");
    const int kept = list.rowOf("kept.txt");
    FileClipboard &clipboard = FileClipboard::shared();

    // Asks the name cell and a text cell of the same row and expects them to agree, so a row
    // cannot be dimmed in one column and plain in another.
    const auto dimmedEverywhere = [&](int row) {
        FileTableTextCell text;
        c.configureTextCell(text, row, Column::size);
        const bool textDimmed = text.alpha < 1;
        EXPECT_EQ(c.nameConfiguration(row).dimmed, textDimmed);
        return textDimmed;
    };

    clipboard.write({list.url("cut.txt")}, FileClipboard::Mode::cut);
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasUrls());
    EXPECT_TRUE(dimmedEverywhere(cut));
    EXPECT_FALSE(dimmedEverywhere(kept));

    // Another writer takes the clipboard: the cut is stale.
    QGuiApplication::clipboard()->setText(QStringLiteral("someone else"));
    // The mode is checked against the clipboard's current content: once someone else has written
    // to it, the earlier cut no longer counts and the mode falls back to copy. The row is then
    // plain without a reload.
    EXPECT_EQ(clipboard.currentMode(), FileClipboard::Mode::copy);
    EXPECT_FALSE(dimmedEverywhere(cut));

    clipboard.write({list.url("cut.txt")}, FileClipboard::Mode::copy);
    EXPECT_FALSE(dimmedEverywhere(cut)) << "a copy dims nothing";

    // Mail attachments: dimmed until downloaded; the "from" tooltip is the sender's.
    FileItem waiting = FileItem::placeholderFor(platform::fileUrl(tree("c/waiting.pdf")));
    MailAttachmentInfo info;
    info.senderAddress = QStringLiteral("ann@example.org");
    info.isDownloaded = false;
    waiting.mail = info;
    FileItem here = FileItem::placeholderFor(platform::fileUrl(tree("c/here.pdf")));
    // `info` is used again for the second item; the first keeps the value it was given, so one
    // item is waiting and the other is downloaded.
    info.isDownloaded = true;
    here.mail = info;
    // Neither file exists on disk; the items are put straight into the pane, which replaces the
    // listing of the folder.
    list.pane->setItems({waiting, here});
    list.reload();
    EXPECT_TRUE(dimmedEverywhere(list.rowOf("waiting.pdf")));
    EXPECT_FALSE(dimmedEverywhere(list.rowOf("here.pdf")));

    FileTableTextCell reused;
    // Both items have the same sender, so it does not matter which of them is sorted to row 0.
    c.configureTextCell(reused, 0, Column::from);
    EXPECT_EQ(reused.toolTip, QStringLiteral("ann@example.org"));
    c.configureTextCell(reused, 0, Column::kind);
    EXPECT_TRUE(reused.toolTip.isEmpty()) << "a reused cell drops the tooltip of its last column";
}

TEST_F(ListRows, ADoubleClickEndsThePendingSlowClickAndOpensItemRowsOnly)
{
    tree.file("d/a.png");
    tree.file("d/b.txt");
    ListTable list(tree("d"));
    Coordinator &c = *list.coordinator;
    list.pane->setGroupByKind(true);
    list.reload();

    // Grouped, row 0 is the images header and row 1 is a.png; -1 is the row Qt's views give for a
    // point below the last row.
    const struct {
        const char *name;
        int row;
        QList<QUrl> opened;
    } cases[] = {
        {"an item row", 1, {c.itemAt(1)->url}},
        {"a header row", 0, {}},
        {"empty space", -1, {}},
    };
    for (const auto &k : cases) {
        list.activated.clear();
        // A first click is left pending on the item in all three cases, so it must be dropped
        // wherever the double click lands, even where nothing opens.
        c.slowClick.last = SlowClickRename::Click{c.itemAt(1)->url, 1.0};
        c.tableDidDoubleClick(k.row);
        EXPECT_EQ(c.slowClick.last, std::nullopt) << k.name;
        EXPECT_EQ(list.activated, k.opened) << k.name;
    }
}

TEST_F(ListRows, TypeToSelectSearchesNamesOnly)
{
    for (const char *name : {"alpha.txt", "beta.txt", "gamma.txt"})
        tree.file(QStringLiteral("t/") + QLatin1String(name));
    ListTable list(tree("t"));
    Coordinator &c = *list.coordinator;
    const int kindSection = c.sectionOf(Column::kind);
    ASSERT_GE(kindSection, 0);
    // Typed with the focus in another column: the names are searched all the same.
    list.table.setCurrentIndex(c.index(0, kindSection));
    // Qt's own keyboard search looks in the column of the current index, here the kind, where no
    // text would lead to gamma.txt by its name.
    list.table.keyboardSearch(QStringLiteral("gam"));
    EXPECT_EQ(list.table.currentIndex().row(), list.rowOf("gamma.txt"));
    EXPECT_EQ(c.typeSelectString(list.rowOf("beta.txt")), std::optional(QStringLiteral("beta.txt")));
}

TEST_F(ListRows, ThePillTakesTheFreeEndOfItsRowOrHides)
{
    const QRectF bounds(0, 0, 400, 300);
    const QSizeF size(120, 20);
    // A margin of 8 is kept at both ends, so a pill 120 wide needs 136. First case: x = 100 + 300
    // - 8 - 120 = 272 and y = 100 + (24 - 20) / 2 = 102. At 136 it starts at 108, exactly 8 past
    // the left edge; at 135 it is hidden. The last row ends at 314, beyond the 300 of the bounds.
    const struct {
        const char *name;
        QRectF freeSpace;
        std::optional<QRectF> frame;
    } cases[] = {
        {"at the right end, centred on the row", {100, 100, 300, 24}, QRectF(272, 102, 120, 20)},
        {"just room enough", {100, 100, 136, 24}, QRectF(108, 102, 120, 20)},
        {"too little room: hidden rather than over the text", {100, 100, 135, 24}, std::nullopt},
        {"a name longer than its cell leaves no room", {500, 100, -100, 24}, std::nullopt},
        {"a row partly out of sight", {100, 290, 300, 24}, std::nullopt},
    };
    for (const auto &k : cases)
        EXPECT_EQ(Coordinator::pillFrame(k.freeSpace, size, bounds), k.frame) << k.name;
}

TEST_F(ListRows, ThePillSitsOnItsRowAfterTheNameAndFollowsTheRow)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        tree.file(QStringLiteral("p/") + QLatin1String(name));
    // c.txt carries a tag: its dot is drawn at the far end of the cell.
    ASSERT_EQ(run(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.xdg.tags"), QStringLiteral("-v"),
                                                QStringLiteral("Red"), tree.path() + QStringLiteral("/p/c.txt")}).exitCode, 0);
    ListTable list(tree("p"));
    Coordinator &c = *list.coordinator;
    const QRect viewport = list.table.viewport()->rect();

    EXPECT_EQ(c.pillAnchorPoint(&list.table), QRectF(viewport).center()) << "nothing selected";
    // Given in reverse on purpose: the anchor is the topmost selected row, b.txt, not the first
    // one named.
    list.pane->setSelection({list.url("c.txt"), list.url("b.txt")});
    const int row = list.rowOf("b.txt");
    const double middle = list.table.rowViewportPosition(row) + list.table.rowHeight(row) / 2.0;
    EXPECT_EQ(c.pillAnchorPoint(&list.table), QPointF(24, middle));

    // The pointer far away and no hover point: on the first selected row, after its name.
    QCursor::setPos(list.table.viewport()->mapToGlobal(QPoint(-5000, -5000)));
    // The pill is a child of the table, not of its viewport, so its geometry includes the offset
    // of the viewport below the column header; `origin` carries that offset into the expectations.
    QWidget pill(&list.table);
    pill.hide();
    // Placing reads this size, so it has to be set before each call that should use it.
    c.pillSize = QSizeF(60, 20);
    c.placeFloatingPill(&pill, &list.table, &list.table);
    const QPoint origin = list.table.viewport()->mapTo(&list.table, QPoint(0, 0));
    const int nameSection = c.sectionOf(FileTableView::Column::name);
    // The right edge of the name column, in viewport coordinates.
    const int nameRight = list.table.horizontalHeader()->sectionViewportPosition(nameSection)
                        + list.table.horizontalHeader()->sectionSize(nameSection);
    ASSERT_FALSE(pill.isHidden());
    // The pill ends 8 before the column's right edge and is 60 wide; half its height of 20 is
    // taken off the middle of the row.
    EXPECT_EQ(pill.geometry(), QRect(origin.x() + nameRight - 8 - 60, origin.y() + int(middle) - 10, 60, 20));
    EXPECT_GE(pill.geometry().left() - origin.x(), int(c.nameContentWidth(row))) << "never over the name";

    // The row moves (b.txt goes): the pill goes with the row it was on, or to the next selected.
    list.pane->setSelection({list.url("c.txt")});
    c.placeFloatingPill(&pill, &list.table, &list.table);
    const int other = list.rowOf("c.txt");
    const double otherMiddle = list.table.rowViewportPosition(other) + list.table.rowHeight(other) / 2.0;
    EXPECT_FALSE(pill.isHidden());
    EXPECT_EQ(pill.geometry().top(), origin.y() + int(otherMiddle) - 10);
    // Tags are read in the background, so the pill is placed again once the dot has a width; the
    // earlier placement may not have known of it.
    ASSERT_TRUE(waitUntil([&] { return c.nameTrailingWidth(other) > 0; })) << "the tag was read";
    c.placeFloatingPill(&pill, &list.table, &list.table);
    // `QRect::right()` is the last pixel inside, one less than left + width, hence the + 1 to get
    // the real edge.
    EXPECT_LE(pill.geometry().right() + 1 - origin.x(), nameRight - int(c.nameTrailingWidth(other))) << "clear of the tag dot";

    // While a name is edited in place the pill is hidden.
    list.pane->setRenamingURL(list.url("c.txt"));
    c.placeFloatingPill(&pill, &list.table, &list.table);
    EXPECT_TRUE(pill.isHidden());

    // After the rename it comes back on its row.
    list.pane->setRenamingURL(std::nullopt);
    c.placeFloatingPill(&pill, &list.table, &list.table);
    EXPECT_FALSE(pill.isHidden());
    EXPECT_EQ(pill.geometry().top(), origin.y() + int(otherMiddle) - 10);

    // Too little room after the name for the pill and its margins: hidden, not laid over the text.
    c.pillSize = QSizeF(nameRight - c.nameContentWidth(other) - 15, 20);
    c.placeFloatingPill(&pill, &list.table, &list.table);
    EXPECT_TRUE(pill.isHidden());
    // The two margins of 8 take 16 of the free space. One pixel more of pill, as in the case
    // before, is already too much.
    c.pillSize = QSizeF(nameRight - c.nameContentWidth(other) - 16, 20);
    c.placeFloatingPill(&pill, &list.table, &list.table);
    EXPECT_FALSE(pill.isHidden()) << "just room enough";

    // Taller than its row, it keeps clear of the names of the rows it reaches into too.
    c.pillSize = QSizeF(60, 3 * list.table.rowHeight(other));
    c.placeFloatingPill(&pill, &list.table, &list.table);
    ASSERT_FALSE(pill.isHidden());
    for (int row = list.table.rowAt(pill.geometry().top() - origin.y()); row >= 0 && row <= list.table.rowAt(pill.geometry().bottom() - origin.y()); ++row)
        EXPECT_GE(pill.geometry().left() - origin.x(), int(c.nameContentWidth(row))) << row;
    // Three rows high and centred, the pill could otherwise reach above the first row and over the
    // column header.
    EXPECT_GE(pill.geometry().top(), origin.y()) << "inside the visible area";
}

// ---- Decorations ---------------------------------------------------------------------------------

TEST_F(ListRows, EachDecorationServiceReappliesTheVisibleNameCellsOncePerTurn)
{
    for (int at = 0; at < 60; ++at)
        tree.file(QStringLiteral("x/f%1.txt").arg(at, 2, 10, QLatin1Char('0')));
    ListTable list(tree("x"));
    Coordinator &c = *list.coordinator;
    c.observeDecorationServices();
    c.observeDecorationServices(); // connects once
    list.paint();
    const auto shown = c.visibleRows();
    ASSERT_TRUE(shown);
    const int visible = shown->second - shown->first + 1;
    // Fewer visible rows than files, so that the counts below tell a refresh of the visible cells
    // from one of all 60.
    ASSERT_LT(visible, 60);

    // Each entry makes its service announce a change without doing real work: most by emitting the
    // signal itself, the pins by replacing their source.
    const struct {
        const char *name;
        std::function<void()> bump;
    } services[] = {
        {"folders being opened", [] { Q_EMIT FolderOpenTracker::shared().visibleChanged(); }},
        {"cloud state", [] { Q_EMIT ICloudStatusService::shared().versionChanged(); }},
        {"archive jobs", [] { Q_EMIT ArchiveJobTracker::shared().activeChanged(); }},
        {"git status", [] { Q_EMIT GitStatusService::shared().versionChanged(); }},
        {"pins", [] { PinnedItemsService::shared().setFileItemsSourceForTesting({}); }},
        {"device imports", [] { Q_EMIT DeviceImportIndex::shared().importedChanged(); }},
    };
    for (const auto &service : services) {
        // The second round shows that the service can ask for a refresh again after the first has
        // run; a pending mark that was never cleared would pass round 0 and fail round 1.
        for (int round = 0; round < 2; ++round) {
            const int before = c.cellsReapplied();
            service.bump();
            service.bump();
            EXPECT_EQ(c.cellsReapplied(), before) << service.name << ": not before the next turn";
            // Runs the queued refresh. Two announcements in one turn must give a single pass, so
            // the difference is `visible` and not twice that.
            QCoreApplication::processEvents();
            EXPECT_EQ(c.cellsReapplied() - before, visible) << service.name << ", round " << round;
        }
    }
}
