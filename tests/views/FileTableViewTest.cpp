/*
 * Checks which columns a file table shows, in what order and how wide. A view value with a layout
 * and hidden columns is applied to a real table view; the ids are then read from its coordinator
 * model and the widths from its header. applyColumns() returns true when it rebuilt the columns,
 * and false when the list was already the same or the view is not one it can serve. The later
 * tests need no table: they query the static column, sort key, layout and spacing functions
 * directly.
 */
#include "views/FileTableView.h"
#include "views/widgets/FileTableViewCoordinator.h"

#include "platform/DefaultsStore.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableView>

#include <gtest/gtest.h>

using namespace wf;
using Column = FileTableView::Column;
using Layout = FileTableView::TableLayout;

namespace {

// A list table as the pane builds it: a table view over its coordinator, watched by the
// model tester for the whole test.
struct Table {
    Table()
    {
        // Columns are applied only to a view whose model is a coordinator, so this must come
        // before applyColumns().
        view.setModel(&coordinator);
    }

    // Asks the model, not the header, so it gives the order in which the coordinator holds its
    // columns.
    QStringList ids() const
    {
        QStringList ids;
        for (int section = 0; section < coordinator.columnCount(); ++section)
            ids << coordinator.headerData(section, Qt::Horizontal, FileTableView::Coordinator::ColumnIdRole).toString();
        return ids;
    }
    // Gives whole section widths, which include the 8 between cells.
    QList<int> widths() const
    {
        QList<int> widths;
        for (int section = 0; section < view.horizontalHeader()->count(); ++section)
            widths << view.horizontalHeader()->sectionSize(section);
        return widths;
    }

    // The order of these members matters: the tester takes the coordinator's address, and the view
    // comes last so that it is destroyed while its model still exists.
    FileTableView::Coordinator coordinator;
    // Fatal ends the run at the first broken model rule. The tester is attached before any columns
    // are applied, so it watches each rebuild.
    QAbstractItemModelTester tester{&coordinator, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QTableView view;
};

FileTableView viewOf(Layout layout, QSet<Column> hidden = {})
{
    FileTableView view;
    view.layout = layout;
    view.hiddenColumns = std::move(hidden);
    return view;
}

class FileTableViewColumns : public ::testing::Test
{
protected:
    // Nothing stored: every layout shows its defaults.
    platform::MemoryDefaultsStore m_defaults;
    // The shared pointer refers to the fixture's own store, so TearDown clears it before the store
    // is destroyed.
    void SetUp() override { platform::DefaultsStore::setShared(&m_defaults); }
    void TearDown() override { platform::DefaultsStore::setShared(nullptr); }
};

} // namespace

TEST_F(FileTableViewColumns, EachLayoutWithNothingStoredShowsItsColumnsAtTheirInitialWidths)
{
    struct Case {
        const char *name;
        Layout layout;
        QSet<Column> hidden;
        QStringList ids;
        QList<int> sections; // initial width plus the 8 between cells
    };
    // Name starts at 360, so its section is 360 + 8 = 368; Size starts at 90 and gets 98. The
    // cases beside a tree hide Kind, and the other columns keep their order and widths.
    const Case cases[] = {
        {"ordinary folder", Layout::standard, {}, {"name", "modified", "size", "kind"}, {368, 178, 98, 138}},
        {"ordinary folder beside a tree", Layout::standard, {Column::kind}, {"name", "modified", "size"}, {368, 178, 98}},
        {"downloads", Layout::downloads, {}, {"name", "dateAdded", "size", "kind", "modified"}, {368, 178, 98, 138, 178}},
        {"recents", Layout::recents, {}, {"name", "kind", "lastOpened", "size"}, {368, 138, 188, 98}},
        {"server", Layout::server, {},
         {"name", "modified", "size", "kind", "permissions", "owner", "group"}, {368, 178, 98, 138, 128, 98, 98}},
        {"search keeps Where", Layout::search, {}, {"name", "location", "modified", "kind", "size"}, {368, 328, 178, 138, 98}},
        {"search beside a tree", Layout::search, {Column::kind}, {"name", "location", "modified", "size"}, {368, 328, 178, 98}},
        {"tag page keeps Tags", Layout::tags, {}, {"name", "tags", "modified", "size", "kind"}, {368, 208, 178, 98, 138}},
        {"mail", Layout::mail, {},
         {"name", "from", "subject", "received", "size", "account", "mailbox"}, {368, 158, 268, 168, 98, 108, 108}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new table for each case, so that neither columns nor widths carry over.
        Table table;
        EXPECT_TRUE(viewOf(c.layout, c.hidden).applyColumns(&table.view));
        EXPECT_EQ(table.ids(), c.ids);
        EXPECT_EQ(table.widths(), c.sections);
        for (int section = 0; section < c.ids.size(); ++section) {
            // Interactive keeps a section at the width it is given and lets the person drag it.
            EXPECT_EQ(table.view.horizontalHeader()->sectionResizeMode(section), QHeaderView::Interactive);
            // The optional is read without a check, so the ids in a case must be raw values that
            // column() can parse.
            const Column column = *FileTableView::column(c.ids[section]);
            EXPECT_EQ(table.coordinator.headerData(section, Qt::Horizontal).toString(), FileTableView::title(column));
        }
    }
}

TEST_F(FileTableViewColumns, ApplyingTheSameListAgainKeepsDraggedWidths)
{
    Table table;
    const FileTableView view = viewOf(Layout::standard);
    ASSERT_TRUE(view.applyColumns(&table.view));
    table.view.horizontalHeader()->resizeSection(1, 251); // the person drags Modified wider

    // False means that nothing was rebuilt, which is why Modified keeps 251 and does not go back
    // to 178.
    EXPECT_FALSE(view.applyColumns(&table.view));
    EXPECT_EQ(table.widths(), (QList<int>{368, 251, 98, 138}));

    // Another view value that shows the same columns changes nothing either.
    EXPECT_FALSE(viewOf(Layout::standard, {Column::permissions}).applyColumns(&table.view));
    // The standard list has no Permissions column, so hiding it leaves the same four columns. What
    // counts is the resulting list, not the view value that led to it.
    EXPECT_EQ(table.widths(), (QList<int>{368, 251, 98, 138}));
}

TEST_F(FileTableViewColumns, TheSameColumnsInAnotherOrderAreRebuiltAtInitialWidths)
{
    Table table;
    ASSERT_TRUE(viewOf(Layout::standard).applyColumns(&table.view));
    // Size goes from 98 to 150, to show below that a rebuild forgets a dragged width.
    table.view.horizontalHeader()->resizeSection(2, 150);

    // Downloads without Date Added shows name, size, kind, modified: the same set.
    EXPECT_TRUE(viewOf(Layout::downloads, {Column::dateAdded}).applyColumns(&table.view));
    // The same four columns as before, but Modified is now last. The comparison looks at order
    // too, so this counts as another list.
    EXPECT_EQ(table.ids(), (QStringList{"name", "size", "kind", "modified"}));
    EXPECT_EQ(table.widths(), (QList<int>{368, 98, 138, 178}));

    EXPECT_TRUE(viewOf(Layout::standard).applyColumns(&table.view));
    // Going back to the first list does not bring back the 150 either: Size is at its initial 98
    // again.
    EXPECT_EQ(table.widths(), (QList<int>{368, 178, 98, 138}));
}

TEST_F(FileTableViewColumns, SectionsNeverGetNarrowerThanTheirColumnsMinimum)
{
    Table table;
    ASSERT_TRUE(viewOf(Layout::server).applyColumns(&table.view));
    // QHeaderView has a single minimum size for all its sections, so a floor for each column has
    // to be kept in addition to it.
    QHeaderView *header = table.view.horizontalHeader();
    // name 200, modified 140, size 70, permissions 100, each plus the 8 between cells.
    const std::pair<int, int> floors[] = {{0, 208}, {1, 148}, {2, 78}, {4, 108}};
    for (const auto &[section, floor] : floors) {
        SCOPED_TRACE(section);
        // 20 is below each of the floors, so the section must end up on its floor: for Name 200 +
        // 8 = 208.
        header->resizeSection(section, 20);
        EXPECT_EQ(header->sectionSize(section), floor);
        // One pixel above the floor is taken as it is, so the limit does not touch widths that are
        // allowed.
        header->resizeSection(section, floor + 1);
        EXPECT_EQ(header->sectionSize(section), floor + 1);
    }
}

TEST_F(FileTableViewColumns, ATableWithAnotherModelIsLeftAlone)
{
    // This view has no model at all. It and the null view below are both answered with false.
    QTableView view;
    EXPECT_FALSE(viewOf(Layout::standard).applyColumns(&view));
    EXPECT_FALSE(viewOf(Layout::standard).applyColumns(nullptr));
}

TEST(FileTableViewColumn, ParsesExactlyTheSixteenRawValues)
{
    QStringList raws;
    for (const Column column : FileTableView::allColumns()) {
        raws << FileTableView::rawValue(column);
        // Turning a column into its raw value and back must give the same column, since these
        // strings are also the ids the model hands out.
        EXPECT_EQ(FileTableView::column(FileTableView::rawValue(column)), column);
    }
    EXPECT_EQ(raws, (QStringList{"name", "tags", "modified", "dateAdded", "lastOpened", "size", "kind", "location",
                                 "permissions", "owner", "group", "from", "subject", "received", "account", "mailbox"}));
    // Parsing is exact: capitals and spaces are not forgiven, and a title is no raw value, as
    // "where" shows for the column named location.
    for (const char *other : {"Name", "date", "", "dateadded", " name", "where"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(FileTableView::column(QString::fromUtf8(other)), std::nullopt);
    }
}

TEST(FileTableViewColumn, HashesAsItsRawValue)
{
    // The seed is the same on both sides, so the hash must pass it on as well as use the raw
    // value.
    for (const Column column : FileTableView::allColumns())
        EXPECT_EQ(qHash(column, 17), qHash(FileTableView::rawValue(column), 17)) << FileTableView::rawValue(column).toStdString();
    // Sets compare by content, whatever order the columns were listed in.
    EXPECT_EQ((QSet<Column>{Column::kind, Column::size}), (QSet<Column>{Column::size, Column::kind}));
}

TEST(FileTableViewColumn, EverySortKeyHasTheFirstColumnThatSortsByIt)
{
    struct Case {
        SortKey key;
        Column column;
    };
    // Permissions, owner and group sort by name, Date (received) by date added: the first
    // column wins, so those keys keep their own columns.
    const Case cases[] = {
        {SortKey::name, Column::name},         {SortKey::size, Column::size},
        {SortKey::modified, Column::modified}, {SortKey::dateAdded, Column::dateAdded},
        {SortKey::lastOpened, Column::lastOpened}, {SortKey::kind, Column::kind},
        {SortKey::location, Column::location}, {SortKey::tags, Column::tags},
        {SortKey::sender, Column::from},       {SortKey::subject, Column::subject},
        {SortKey::account, Column::account},   {SortKey::mailbox, Column::mailbox},
    };
    // Ties the table to the number of sort keys: a key added without a case here fails at this
    // line.
    ASSERT_EQ(std::size(cases), allCases<SortKey>().size());
    for (const Case &c : cases)
        EXPECT_EQ(FileTableView::column(c.key), c.column) << rawValue(c.key).toStdString();
    EXPECT_EQ(FileTableView::traits(Column::received).sortKey, SortKey::dateAdded);
    EXPECT_EQ(FileTableView::traits(Column::permissions).sortKey, SortKey::name);
}

TEST(FileTableViewColumn, HeaderMenuOffersTheFiveOptionalColumns)
{
    QList<Column> offered;
    for (const Column column : FileTableView::allColumns()) {
        if (FileTableView::traits(column).inHeaderMenu)
            offered << column;
    }
    EXPECT_EQ(offered, (QList<Column>{Column::modified, Column::dateAdded, Column::lastOpened, Column::size, Column::kind}));
    // The list must match the menu flags in order as well as in content, so a change to one needs
    // the other.
    EXPECT_EQ(FileTableView::optionalColumns(), offered);
    // Titles are separate from raw values: the ids stay "location" and "received" whatever the
    // header says.
    EXPECT_EQ(FileTableView::title(Column::location), QStringLiteral("Where"));
    EXPECT_EQ(FileTableView::title(Column::received), QStringLiteral("Date"));
    EXPECT_EQ(FileTableView::title(Column::lastOpened), QStringLiteral("Date Last Opened"));
}

TEST(FileTableViewLayout, OnlyServerAndMailListsAreFixed)
{
    for (const Layout layout : {Layout::standard, Layout::downloads, Layout::recents, Layout::search, Layout::tags})
        EXPECT_TRUE(FileTableView::userMayChange(layout));
    for (const Layout layout : {Layout::server, Layout::mail}) {
        EXPECT_FALSE(FileTableView::userMayChange(layout));
        // Empty even though a server list shows Modified, Size and Kind: there they are part of
        // the base columns, not a choice.
        EXPECT_TRUE(FileTableView::defaultOptionalColumns(layout).isEmpty());
        // A fixed list is shown as it is, optional columns and all.
        EXPECT_EQ(FileTableView::orderedColumns(layout, platform::DefaultsStore::shared()), FileTableView::baseColumns(layout));
    }
}

TEST(FileTableViewSpacing, ASectionHoldsItsColumnWidthOfContentBetweenTwoHalfGaps)
{
    for (const Column column : FileTableView::allColumns()) {
        const int width = FileTableView::traits(column).initialWidth;
        // The section starts away from the origin, so the checks also catch a content rectangle
        // that loses its position.
        const QRect section(300, 10, FileTableView::Spacing::sectionWidth(width), 22);
        const QRect content = FileTableView::Spacing::contentRect(section);
        EXPECT_EQ(content.width(), width);
        // The gap is the same on both sides. For Name, a section of 368 from x = 300 ends at 667,
        // and its content of 360 runs from 304 to 663: 4 on the left and 4 on the right.
        EXPECT_EQ(content.left() - section.left(), section.right() - content.right());
        EXPECT_EQ(content.top(), section.top());
        EXPECT_EQ(content.height(), section.height());
        // columnWidth() undoes sectionWidth(): 360 becomes 368 and then 360 again.
        EXPECT_EQ(FileTableView::Spacing::columnWidth(section.width()), width);
    }
}
