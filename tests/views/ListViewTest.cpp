// The list mode view on real folders: its table's construction, the four paths of the update
// cycle, the layout by location, drag masks, row heights, scroll memory across folders, the
// header menu, rename endings, context menus and the pill setting.

#include "ListTableSupport.h"

#include "operations/widgets/RenameTextField.h"

#include "settings/ActionPillSetting.h"
#include "ui/AppTheme.h"
#include "ui/ThemeService.h"
#include "ui/ThemedTableRowView.h"
#include "ui/widgets/ContextMenuKey.h"
#include "ui/widgets/MenuKeyboard.h"
#include "views/widgets/ListView.h"
#include "window/widgets/BrowserHeader.h"
#include "window/widgets/ContextMenuPanel.h"
#include "window/widgets/EnvironmentValues.h"
#include "window/widgets/FilterChipsBar.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <limits>

using namespace wf;
using namespace wf::test;
using Coordinator = FileTableView::Coordinator;
using Column = FileTableView::Column;
using Layout = FileTableView::TableLayout;
using Path = Coordinator::UpdatePath;

namespace {

// Asks ls for the folder's names, as a source independent of the pane. With -A hidden files are
// included but not "." and "..". Output to a pipe has one name per line, and skipping empty parts
// turns an empty folder into an empty list.
QStringList lsA(const QString &folder)
{
    const ProcessResult ls = run(QStringLiteral("ls"), {QStringLiteral("-A"), folder});
    return QString::fromUtf8(ls.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Each test lays out its own subfolder in this tree and opens its own pane on it, so nothing is
// created in SetUp.
class ListViews : public ListTest
{
protected:
    TempTree tree;
};

} // namespace

// ---- Rows and construction ---------------------------------------------------------------------

TEST_F(ListViews, APaneInListModeListsItsFolderInItsOrder)
{
    // A name with a dot becomes a file, one without a dot, here "d", a folder. Both branches are
    // cast to void because the conditional operator needs a common type.
    for (const char *name : {"b.txt", "a.png", "C.pdf", "d", "e.mp3"})
        QString(QLatin1String(name)).contains(QLatin1Char('.')) ? (void)tree.file(QStringLiteral("l/") + QLatin1String(name))
                                                                 : (void)tree.dir(QStringLiteral("l/") + QLatin1String(name));
    ListPane list(tree("l"));
    // The order of ls is its own, so both lists are sorted and compared as sets of names first;
    // the order is then checked against the pane's filtered items.
    QStringList expected = lsA(tree("l"));
    QStringList shown = list.rowNames();
    QStringList sortedShown = shown;
    sortedShown.sort();
    expected.sort();
    EXPECT_EQ(sortedShown, expected);
    QStringList paneOrder;
    for (const FileItem &item : list.pane->filteredItems())
        paneOrder << item.name;
    EXPECT_EQ(shown, paneOrder);

    list.pane->setSortAscending(false);
    list.settle();
    // Expecting an exact reversal holds while folders are sorted among the files: with folders
    // kept on top, "d" would stay first in both directions.
    std::reverse(paneOrder.begin(), paneOrder.end());
    EXPECT_EQ(list.rowNames(), paneOrder) << "the table follows the pane's order";

    // Activating a folder's row opens it.
    const int folderRow = int(shown.indexOf(QStringLiteral("d")));
    // The row is looked up again, since the reversed order has moved the folder away from the
    // position it had in the first listing.
    list.coordinator()->tableDidDoubleClick(int(list.rowNames().indexOf(QStringLiteral("d"))));
    EXPECT_GE(folderRow, 0);
    EXPECT_EQ(list.pane->currentURL(), platform::fileUrl(tree("l/d")));
}

TEST_F(ListViews, TheTableIsBuiltAsTheListWantsIt)
{
    tree.file("t/a.txt");
    ListPane list(tree("t"));
    ContextMenuTableView *table = list.view->table();
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_FALSE(table->horizontalHeader()->sectionsMovable());
    EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_FALSE(table->showGrid());
    // Stripes belong to the system look: with theme colours set, alternating rows are expected to
    // be off.
    EXPECT_EQ(table->alternatingRowColors(), !ThemeService::shared().colors().has_value());
    EXPECT_EQ(table->palette().color(QPalette::Base).alpha(), 0) << "a clear background";
    EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), 20 + Coordinator::kRowSpacing);
    EXPECT_TRUE(list.coordinator()->mimeTypes().contains(QStringLiteral("text/uri-list")));

    // An empty selection is allowed.
    list.pane->setSelection({list.pane->items().constFirst().url});
    // The selection is filled and settled before it is emptied, so that the table has a selected
    // row to give up; otherwise the check below would hold without any work.
    list.settle();
    list.pane->setSelection({});
    list.settle();
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());

    // The header menu: five column toggles, a separator, the folder sizes.
    QStringList entries;
    // Each entry is written as data|objectName. Column toggles carry their column in the data and
    // have no object name, and the folder-size entry is the other way round, hence "size|" against
    // "|calculateFolderSizes".
    for (QAction *action : list.coordinator()->headerMenu()->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->data().toString() + QLatin1Char('|') + action->objectName());
    EXPECT_EQ(entries, (QStringList{"modified|", "dateAdded|", "lastOpened|", "size|", "kind|", "-", "|calculateFolderSizes"}));
    EXPECT_EQ(list.coordinator()->headerMenu()->actions().last()->text(), QStringLiteral("Calculate Folder Sizes"));
}

// ---- The update cycle ----------------------------------------------------------------------------

TEST_F(ListViews, EachUpdateTakesExactlyOneOfFourPaths)
{
    // Every third number is a png: 0, 3 and so on to 27, which makes 10 images and 20 texts. Two
    // kinds are needed for grouping, and the image group is the one collapsed later.
    for (int at = 0; at < 30; ++at)
        tree.file(QStringLiteral("u/f%1.%2").arg(at, 2, 10, QLatin1Char('0')).arg(at % 3 ? "txt" : "png"));
    tree.dir("u/sub");
    tree.file("u/sub/inner.txt");
    // The coordinator and its table alone, so that only the test runs updates.
    ListPane list(tree("u"));
    // A second coordinator is built from the view's own table value, over the same pane. The
    // pane's view keeps its own coordinator, whose updates do not count in the counters read here.
    FileTableView value = list.view->tableValue();
    Coordinator c(value);
    QWidget host;
    host.resize(700, 320);
    ContextMenuTableView *table = c.makeTable(&host);
    table->resize(700, 320);
    host.show();
    // Watches the second coordinator's model too. In Fatal mode an inconsistent signal or index
    // ends the program at once instead of adding a test failure.
    QAbstractItemModelTester tester(&c, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&c, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&c, &QAbstractItemModel::dataChanged);
    struct Case {
        const char *name;
        std::function<void()> change;
        Path path;
        int rebuilds;
    };
    // The cases build on each other and their order matters: the group is collapsed while grouping
    // is on, "ungrouped" undoes the grouping before the outline is used, and the descending order
    // stays to the end.
    const QList<Case> cases{
        {"nothing changed", [] {}, Path::nothing, 0},
        {"the selection alone", [&] { list.pane->setSelection({list.pane->items().constFirst().url}); }, Path::selectionOnly, 0},
        {"a new listing with the same URLs",
         [&] {
             // The same items are set again and the revision is raised, so the update has to look
             // at the rows but finds the same URLs in the same order. That is what allows
             // refreshing in place, without a reset.
             list.pane->setItems(QList<FileItem>(list.pane->items()));
             list.pane->bumpItemsRevision();
         },
         Path::inPlace, 1},
        {"one item more",
         [&] {
             // The appended item is a placeholder for a file that was not created on disk; one
             // more URL in the list is enough to require a reload.
             QList<FileItem> items = list.pane->items();
             items.append(FileItem::placeholderFor(platform::fileUrl(tree("u/zz.txt"))));
             list.pane->setItems(items);
         },
         Path::reload, 1},
        {"another order", [&] { list.pane->setSortAscending(false); }, Path::reload, 1},
        {"grouping by kind", [&] { list.pane->setGroupByKind(true); }, Path::reload, 1},
        {"a collapsed group", [&] { list.pane->setCollapsedGroups({GroupKind::image}); }, Path::reload, 1},
        {"group counts switched", [&] { list.pane->setShowGroupCounts(false); }, Path::reload, 1},
        {"ungrouped", [&] { list.pane->setGroupByKind(false); }, Path::reload, 1},
        {"a folder unfolded",
         [&] {
             // Unfolding is asynchronous, so the change waits for the children to load; the update
             // after it then sees the new rows. The assertion leaves the lambda alone, and the
             // path check still runs.
             for (const FileItem &item : list.pane->items()) {
                 if (item.name == QLatin1String("sub"))
                     list.pane->unfold(item, false);
             }
             ASSERT_TRUE(waitUntil([&] { return list.pane->outlineLoads().isEmpty(); }));
         },
         Path::reload, 1},
        {"the icon scale across a boundary", [&] { value.iconScale = 112; }, Path::inPlace, 1},
        {"a column change", [&] { value.hiddenColumns = {Column::size}; }, Path::reload, 1},
    };
    // Brings the new coordinator level with the pane, so that the first case really has nothing to
    // do. The path this first update takes is not checked.
    c.update(value);
    (void)table->grab(); // the visible rows get their records
    for (const Case &k : cases) {
        resets.clear();
        changes.clear();
        // The coordinator's counters keep running through the whole test, so each case compares
        // them with the values from just before its change.
        const int rebuilds = c.rowRebuilds();
        const int heights = c.rowHeightAnnouncements();
        k.change();
        EXPECT_EQ(c.update(value), k.path) << k.name;
        // A reload has to be one single model reset. Two resets would pass a looser check, yet the
        // view would drop its state twice.
        EXPECT_EQ(resets.count(), k.path == Path::reload ? 1 : 0) << k.name;
        EXPECT_EQ(c.rowRebuilds() - rebuilds, k.rebuilds) << k.name;
        if (k.path == Path::inPlace) {
            EXPECT_GT(changes.count(), 0) << k.name << ": visible cells refreshed";
        }
        if (k.path == Path::nothing) {
            EXPECT_EQ(changes.count(), 0) << k.name;
        }
        // Only the icon-scale case may announce new row heights. It is recognised by the start of
        // its name, so the name and this condition have to change together.
        EXPECT_EQ(c.rowHeightAnnouncements() - heights, QLatin1String(k.name).startsWith(QLatin1String("the icon scale")) ? 1 : 0) << k.name;
    }
    // The scale of 112 set above lies past 92, where rows become 30 px high, so the table itself
    // must have taken the new height and not just the coordinator.
    EXPECT_EQ(table->rowHeight(1), 30 + Coordinator::kRowSpacing);
}

// Changes the order, the folder placement and the selection in one turn and expects a single
// rebuild for the three.
TEST_F(ListViews, ChangesAreCoalescedIntoOneUpdatePerTurn)
{
    tree.file("q/a.txt");
    tree.file("q/b.txt");
    ListPane list(tree("q"));
    const int rebuilds = list.coordinator()->rowRebuilds();
    list.pane->setSortAscending(false);
    list.pane->setKeepFoldersOnTop(true);
    list.pane->setSelection({list.pane->items().constFirst().url});
    // The count is still the old one because no event has been processed since the changes: the
    // pane's signals queue an update and do not run it.
    EXPECT_EQ(list.coordinator()->rowRebuilds(), rebuilds) << "nothing is read before the next turn";
    list.settle();
    EXPECT_EQ(list.coordinator()->rowRebuilds(), rebuilds + 1);
    // The selection arrived in the same update as the new order, so it had to be applied to the
    // rows as they are after the rebuild.
    EXPECT_EQ(list.view->table()->selectionModel()->selectedRows().size(), 1);
}

// ---- Layout, masks and row height ----------------------------------------------------------------

TEST_F(ListViews, TheLayoutFollowsTheLocationByTheFirstRuleThatHolds)
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // The folder is created first, because resolving a canonical path needs something that exists.
    // The subfolder serves the case that shows Downloads itself to be special, not what lies
    // inside it.
    ASSERT_TRUE(QDir().mkpath(downloads + QStringLiteral("/sub")));
    const QUrl downloadsURL = platform::fileUrl(platform::canonicalPath(downloads));
    // The same Downloads URL comes twice, with and without a search, which shows that searching is
    // decided before the location. Tags covers its subpages, but "TagsX" must not match as a mere
    // text prefix, and Mail Attachments covers itself and not what is below it.
    const struct {
        const char *name;
        QUrl url;
        bool searching;
        Layout layout;
    } cases[] = {
        {"a search inside Downloads", downloadsURL, true, Layout::search},
        {"Downloads after the search", downloadsURL, false, Layout::downloads},
        {"a subfolder of Downloads", platform::fileUrl(platform::canonicalPath(downloads + QStringLiteral("/sub"))), false,
         Layout::standard},
        {"Recents", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Recents")), false, Layout::recents},
        {"the Tags page", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Tags")), false, Layout::tags},
        {"a tag's page", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Tags/Red")), false, Layout::tags},
        {"a sibling named TagsX", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/TagsX")), false, Layout::standard},
        {"Mail Attachments", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Mail Attachments")), false, Layout::mail},
        {"below Mail Attachments", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Mail Attachments/x")), false,
         Layout::standard},
        {"a phone folder", QUrl(QStringLiteral("wrenfold-device://phone-1/DCIM")), false, Layout::standard},
        {"an SFTP folder", QUrl(QStringLiteral("sftp://me@host/home/me")), false, Layout::server},
        {"an FTP folder", QUrl(QStringLiteral("ftp://host/pub")), false, Layout::server},
        {"an ordinary folder", platform::fileUrl(tree.dir("plain")), false, Layout::standard},
    };
    for (const auto &k : cases)
        EXPECT_EQ(ListView::tableLayout(k.url, k.searching), k.layout) << k.name;
}

TEST_F(ListViews, DragMasksFollowTheListedFolder)
{
    const Qt::DropActions all = Qt::CopyAction | Qt::LinkAction | Qt::MoveAction;
    // The pane is not loaded: the masks must already allow every action before the first listing
    // is there.
    ListPane list(tree.dir("m"), false);
    EXPECT_EQ(list.coordinator()->localDragMask(), all) << "right after construction";
    EXPECT_EQ(list.coordinator()->otherDragMask(), all) << "right after construction";
    const struct {
        const char *name;
        QUrl listed;
        Qt::DropActions local, other;
    } cases[] = {
        {"the Mail Attachments page", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Mail Attachments")), Qt::CopyAction,
         Qt::CopyAction},
        {"an SFTP folder", QUrl(QStringLiteral("sftp://me@host/home/me")), all, Qt::CopyAction | Qt::LinkAction},
        {"a phone folder", QUrl(QStringLiteral("wrenfold-device://phone-1/DCIM")), all, Qt::CopyAction | Qt::LinkAction},
        {"a local folder", platform::fileUrl(tree("m")), all, all},
    };
    for (const auto &k : cases) {
        // The listed URL is set directly, so no server or phone is contacted, and updateNow()
        // applies it without waiting for the event loop.
        list.pane->setListedURL(k.listed);
        list.view->updateNow();
        EXPECT_EQ(list.coordinator()->localDragMask(), k.local) << k.name;
        EXPECT_EQ(list.coordinator()->otherDragMask(), k.other) << k.name;
    }
}

// Stores icon scales on both sides of each limit and reads the height back from the table. Below
// 60 a row is 18 px, from 60 up to below 92 it is 20 px, from 92 on 30 px, each with the row
// spacing added.
TEST_F(ListViews, RowHeightFollowsTheIconScale)
{
    tree.file("h/a.txt");
    ListPane list(tree("h"));
    const QString key = QLatin1String(ListView::kIconScaleKey);
    // Zero, a negative number and a text are not usable scales and give the height of an absent
    // value: 72 lies between 60 and 92, so 20 px.
    const struct {
        const char *name;
        std::optional<QVariant> stored;
        int height;
    } cases[] = {
        {"absent: 72", std::nullopt, 20},
        {"59", 59.0, 18},
        {"60", 60.0, 20},
        {"91", 91.0, 20},
        {"92", 92.0, 30},
        {"200", 200.0, 30},
        {"0", 0.0, 20},
        {"negative", -40.0, 20},
        {"a text", QStringLiteral("large"), 20},
    };
    for (const auto &k : cases) {
        if (k.stored)
            defaults.set(key, *k.stored);
        else
            defaults.remove(key);
        // The view learns of a changed setting through a queued update, so the height is read
        // after the events have run.
        list.settle();
        EXPECT_EQ(list.view->table()->verticalHeader()->defaultSectionSize(), k.height + Coordinator::kRowSpacing) << k.name;
    }
    // The store refuses numbers that are not finite: those are met by the size itself.
    EXPECT_EQ(IconSize(std::numeric_limits<double>::quiet_NaN()).value, IconSize::medium);
    EXPECT_EQ(IconSize(std::numeric_limits<double>::infinity()).value, IconSize::medium);
    EXPECT_EQ(IconSize(-std::numeric_limits<double>::infinity()).value, IconSize::medium);
    // The scale is not simply the number handed in: 59 comes out as 56, and 1000 is brought down
    // to 160.
    EXPECT_EQ(IconSize(59).scale, 56);
    EXPECT_EQ(IconSize(1000).scale, 160);
}

TEST_F(ListViews, TheBarsAndTheKindColumnFollowTheEnvironment)
{
    tree.file("e/a.txt");
    ListPane list(tree("e"));
    // A hidden column has no section, which sectionOf() reports as a negative number.
    const auto hasKind = [&] { return list.coordinator()->sectionOf(Column::kind) >= 0; };
    // Visibility is asked relative to the host, so the answer depends on the widgets between the
    // bar and the host and not on whether the host is on screen.
    EXPECT_TRUE(list.view->header()->isVisibleTo(&list.host));
    EXPECT_TRUE(list.view->chipsBar()->isVisibleTo(&list.host));
    EXPECT_TRUE(hasKind());

    // The value is set on the host and not on the view, so the view has to pick it up from a
    // widget above itself.
    EnvironmentValues::setMiniLayout(&list.host, true);
    list.settle();
    EXPECT_FALSE(list.view->header()->isVisibleTo(&list.host));
    EXPECT_FALSE(list.view->chipsBar()->isVisibleTo(&list.host));
    EXPECT_TRUE(hasKind()) << "the mini layout keeps Kind";

    // The mini layout is switched off before the tree is put beside the list. The header hidden
    // afterwards is then the work of the tree setting alone.
    EnvironmentValues::setMiniLayout(&list.host, false);
    EnvironmentValues::setTreeBeside(&list.host, true);
    list.settle();
    EXPECT_FALSE(list.view->header()->isVisibleTo(&list.host));
    EXPECT_FALSE(hasKind()) << "beside a tree Kind is hidden";
}

// A long folder shows its scroll bar, the desktop style's own, whose range reaches every row.
TEST_F(ListViews, AHundredThousandRowsHaveAVisibleScrollBarOverEveryRow)
{
    const QString folder = tree.dir(QStringLiteral("many"));
    constexpr int kFiles = 100'000;
    // The files are made with plain system calls and stay empty, since 100,000 of them are needed
    // and their names are what counts. Six padded digits make the order by name the order by
    // number.
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/f%1").arg(i, 6, 10, QLatin1Char('0')));
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ListPane list(folder);
    // The row count is awaited on its own, with a longer limit than the pane's usual loading wait,
    // because this many rows may take more time.
    ASSERT_TRUE(waitUntil([&] { return list.coordinator()->rowCount() == kFiles; }, 60000));
    list.settle();
    auto *table = list.view->findChild<QTableView *>(QStringLiteral("fileTable"));
    ASSERT_NE(table, nullptr);
    QScrollBar *bar = table->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    // The bar is compared with the application's style and not with a fixed answer, so the test
    // holds under styles with overlay bars as well as under those with permanent ones.
    EXPECT_EQ(bar->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar),
              QApplication::style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar))
        << "the style's own way of showing bars";
    const int rowHeight = table->rowHeight(0);
    // With scrolling per pixel, the maximum is the content's height less the viewport's. For rows
    // of 24 px and a viewport of 260 px that is 2,400,000 - 260 = 2,399,740. Multiplying row 0's
    // height is right because all rows share one height.
    EXPECT_EQ(bar->maximum() + table->viewport()->height(), kFiles * rowHeight) << "the range covers every row";
    bar->setValue(bar->maximum());
    // Reads the row at the viewport's last pixel. A range that is too long would leave empty space
    // there and give -1, one that is too short an earlier row.
    EXPECT_EQ(table->rowAt(table->viewport()->height() - 1), kFiles - 1) << "the last row comes into view";
    // The picture is for looking at and decides nothing in the test. The folder is made first
    // because saving an image does not create missing folders.
    QDir().mkpath(QStringLiteral(WF_BINARY_DIR "/review"));
    list.host.grab().save(QStringLiteral(WF_BINARY_DIR "/review/list-100k-rows.png"));
}

// Kind says what a file is in the MIME database's words: its column takes their width from Name.
TEST_F(ListViews, KindTakesItsTextsWidthFromNameFirst)
{
    tree.file("k/notes.txt", "x");
    tree.file("k/photo.png", "x");
    ListPane list(tree("k"));
    FileTableView::Coordinator *c = list.coordinator();
    list.settle();
    const int kind = c->sectionOf(Column::kind);
    ASSERT_GE(kind, 0);
    const int wanted = c->measuredWidth(kind, c->visibleRowList());
    // Guards the check below: if the texts fitted the default width, a column that had not grown
    // at all would pass as well.
    EXPECT_GT(wanted, FileTableView::traits(Column::kind).initialWidth) << "the MIME words are longer than the default";
    EXPECT_GE(c->columnWidth(kind), wanted);
    QDir().mkpath(QStringLiteral(WF_BINARY_DIR "/review"));
    list.host.grab().save(QStringLiteral(WF_BINARY_DIR "/review/list-kind-width.png"));
}

// ---- Scroll memory -------------------------------------------------------------------------------

TEST_F(ListViews, ReturningToAFolderRestoresItsPositionButNotAnotherModes)
{
    // 300 rows of at least 18 px are 5400 px or more, far above the 320 px of the view, so the
    // offset of 1000 can be reached and is not clamped.
    for (int at = 0; at < 300; ++at)
        tree.file(QStringLiteral("s/f%1.txt").arg(at, 3, 10, QLatin1Char('0')));
    tree.dir("s/sub");
    tree.dir("g");
    for (int at = 0; at < 300; ++at)
        tree.file(QStringLiteral("g/f%1.txt").arg(at, 3, 10, QLatin1Char('0')));
    ListPane list(tree("s"));
    QScrollBar *bar = list.view->table()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 1000);
    bar->setValue(1000);

    // Returns once the new folder is listed and the queued updates have run, because the list sets
    // its scroll position after the rows are there.
    const auto goTo = [&](const QUrl &url) {
        list.pane->navigate(url);
        EXPECT_TRUE(waitUntil([&] { return !list.pane->isLoading() && list.pane->listedURL() == url; }, 20000));
        list.settle();
    };
    goTo(platform::fileUrl(tree("s/sub")));
    // The offset is stored under the folder that was left, together with the view mode it was made
    // in. The mode is what the second half of the test turns on.
    EXPECT_EQ(list.pane->scrollOffsets().value(platform::fileUrl(tree("s"))).mode, ViewMode::list);
    list.pane->goBack();
    EXPECT_TRUE(waitUntil([&] { return !list.pane->isLoading() && list.pane->listedURL() == platform::fileUrl(tree("s")); }));
    list.settle();
    // The bar belongs to the same table all along, so returning to 1000 means that it was set
    // again after the listing of the subfolder had taken its place.
    EXPECT_EQ(bar->value(), 1000);

    // An offset the grid saved is not the list's: the folder opens at the top.
    list.pane->scrollOffsets().insert(platform::fileUrl(tree("g")), ScrollMemory::Offset{QPointF(0, 800), ViewMode::grid});
    // The stored 800 would be within reach, as this folder has 300 files too. A bar at 0 therefore
    // comes from the other mode and not from a short list.
    goTo(platform::fileUrl(tree("g")));
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(ListViews, GoingAwaySavesThePositionWhileThePaneLives)
{
    for (int at = 0; at < 200; ++at)
        tree.file(QStringLiteral("w/f%1.txt").arg(at, 3, 10, QLatin1Char('0')));
    ListPane list(tree("w"));
    list.view->table()->verticalScrollBar()->setValue(700);
    // The view goes while its pane lives on, as when a pane changes its view. The position has to
    // be written to the pane during the view's destruction, since afterwards there is no table to
    // ask.
    delete list.view;
    // ListPane deletes its view in its destructor; clearing the pointer keeps it from being
    // deleted twice.
    list.view = nullptr;
    const ScrollMemory::Offset saved = list.pane->scrollOffsets().value(platform::fileUrl(tree("w")));
    EXPECT_EQ(saved.mode, ViewMode::list);
    EXPECT_EQ(saved.fromTop.y(), 700);
}

// ---- Rename, menus and the pill ------------------------------------------------------------------

TEST_F(ListViews, EndingARenameQueuesTheFocusStepAndStartingOneDoesNot)
{
    tree.file("r/a.txt");
    ListPane list(tree("r"));
    // Where a rename field leaves the keyboard: the list takes it back.
    auto *field = new QLineEdit(&list.host);
    field->show();
    const FileItem item = list.pane->items().constFirst();
    list.pane->setSelection({item.url});
    list.settle();
    const struct {
        const char *name;
        std::function<void()> end;
    } endings[] = {
        // The unchanged name ends the rename at once and keeps the item for the next row.
        {"commit", [&] { list.pane->commitInlineRename(item, item.name); }},
        {"cancel", [&] { list.pane->cancelInlineRename(); }},
    };
    for (const auto &ending : endings) {
        const int before = list.coordinator()->focusAfterRenameCalls();
        list.pane->beginInlineRename(item.url);
        ASSERT_EQ(list.pane->renamingURL(), std::optional(item.url));
        list.settle();
        EXPECT_EQ(list.coordinator()->focusAfterRenameCalls(), before) << ending.name << ": a start queues nothing";
        // The keyboard is put elsewhere on purpose. Without this the table could still have the
        // focus from before, and the last check would hold even if the step did nothing.
        field->setFocus();
        ending.end();
        // The update notices the ended rename at once, yet the count must stay the same: the focus
        // step is queued behind it and runs in settle().
        list.view->updateNow();
        EXPECT_EQ(list.coordinator()->focusAfterRenameCalls(), before) << ending.name << ": not in the same turn";
        list.settle();
        EXPECT_EQ(list.coordinator()->focusAfterRenameCalls(), before + 1) << ending.name;
        // The host's own focus widget is asked and not the application's, so the check does not
        // depend on the window being active.
        EXPECT_EQ(list.host.focusWidget(), list.view->table()) << ending.name;
    }
}

TEST_F(ListViews, ARenameFieldCommitsOnlyWhileItsRenameIsOpen)
{
    tree.file("n/a.txt");
    ListPane list(tree("n"));
    const FileItem item = list.pane->items().constFirst();
    const struct {
        const char *name;
        // True clears the pane's renaming URL before the field loses the focus, so the field still
        // exists while its rename is already over.
        bool endedElsewhere;
        qsizetype commits;
    } cases[] = {
        {"the focus leaves the open field", false, 1},
        {"the rename ended elsewhere first", true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = list.pane->inlineRenameCommits().size();
        list.pane->setSelection({item.url});
        list.pane->beginInlineRename(item.url);
        ASSERT_EQ(list.pane->renamingURL(), std::optional(item.url));
        list.settle();
        // Takes a field that is visible, because hidden ones, for instance from the case before,
        // may still be among the host's children.
        RenameTextField *field = nullptr;
        for (RenameTextField *shown : list.host.findChildren<RenameTextField *>()) {
            if (shown->isVisible())
                field = shown;
        }
        ASSERT_NE(field, nullptr);
        // No events run between this and the focus event, so the field has had no chance to be
        // removed and must itself find that its rename has ended.
        if (c.endedElsewhere)
            list.pane->setRenamingURL(std::nullopt);
        // The event is sent by hand: the field gets its focus loss without the test depending on
        // an active window.
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(field, &out);
        list.settle();
        // The pane's list of commits grows over both cases, so the difference is compared: one
        // more for the open field, none for the one whose rename had ended.
        EXPECT_EQ(list.pane->inlineRenameCommits().size() - before, c.commits);
        list.pane->setRenamingURL(std::nullopt);
        list.settle();
    }
}

// Checks the selection a secondary click leaves behind and that the shared panel is asked for the
// menu, first through the view and then through the table's callbacks.
TEST_F(ListViews, ContextMenusGoThroughThePanelAtThePointer)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        tree.file(QStringLiteral("c/") + QLatin1String(name));
    ListPane list(tree("c"));
    ContextMenuPanel &panel = ContextMenuPanel::shared();
    const QList<FileItem> items = list.pane->items();
    using Kind = ContextMenuPanel::Call::Kind;

    const struct {
        const char *name;
        QSet<QUrl> before;
        int clicked;
        QSet<QUrl> after;
    } cases[] = {
        {"an unselected row becomes the selection alone", {items[0].url}, 1, {items[1].url}},
        {"a row of a multiple selection keeps it", {items[0].url, items[2].url}, 2, {items[0].url, items[2].url}},
        {"nothing selected", {}, 0, {items[0].url}},
    };
    for (const auto &k : cases) {
        list.pane->setSelection(k.before);
        panel.clearCallsForTesting();
        // The pointer is read before the menu is built, because the panel records the place it was
        // opened at and the two are compared below.
        const QPoint pointer = QCursor::pos();
        // A null result tells the caller that there is no QMenu to show: the panel has already
        // opened the menu itself.
        EXPECT_EQ(list.view->buildContextMenu(items[k.clicked]), nullptr) << k.name;
        EXPECT_EQ(list.pane->selection(), k.after) << k.name;
        ASSERT_EQ(panel.calls().size(), 1u) << k.name;
        EXPECT_EQ(panel.calls()[0].kind, Kind::fileMenu) << k.name;
        EXPECT_EQ(panel.calls()[0].at, pointer) << k.name;
        // The model the panel shows closes it.
        ASSERT_TRUE(panel.lastFileMenu() && panel.lastFileMenu()->dismiss) << k.name;
        EXPECT_EQ(panel.lastFileMenu()->selection.url, items[k.clicked].url) << k.name;
        EXPECT_TRUE(panel.isShowing()) << k.name;
        // The function is copied out before it is called. Closing may let go of the model that
        // holds it, and the copy keeps it alive until the call is over.
        const std::function<void()> close = panel.lastFileMenu()->dismiss;
        close();
        EXPECT_FALSE(panel.isShowing()) << k.name;
    }

    // Through the table: a row's menu and the empty space's.
    panel.clearCallsForTesting();
    ContextMenuTableView *table = list.view->table();
    EXPECT_EQ(table->menuBuilder(0), nullptr);
    table->backgroundMenuBuilder();
    // Two calls in this order: the row's file menu from menuBuilder(), then the folder menu for
    // the empty space.
    ASSERT_EQ(panel.calls().size(), 2u);
    EXPECT_EQ(panel.calls()[0].kind, Kind::fileMenu);
    EXPECT_EQ(panel.calls()[1].kind, Kind::folderMenu);
}

TEST_F(ListViews, KeysGoToAnOpenMenuAndNeverToTheListBehindIt)
{
    for (const char *name : {"Alpha 1.txt", "Beta 2.txt", "Gamma.txt"})
        tree.file(QStringLiteral("k/") + QLatin1String(name));
    ListPane list(tree("k"));
    list.host.activateWindow();
    // Keys sent to a window go to the widget with the focus, and that needs an active window;
    // without it the checks below would say nothing about the routing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list.host));
    ContextMenuTableView *table = list.view->table();
    table->setFocus();
    const QList<FileItem> items = list.pane->items();
    list.pane->setSelection({items[0].url});
    list.settle();
    list.view->buildContextMenu(items[0]);
    ContextMenuPanel &panel = ContextMenuPanel::shared();
    ASSERT_TRUE(panel.isShowing());
    QWidget *menu = panel.panel();
    ASSERT_TRUE(waitUntil([menu] { return QApplication::focusWidget() == menu; })) << "the menu has the keyboard";

    // As the window system delivers keys: to the list's window, which gives them to the menu.
    const QSet<QUrl> selected = list.pane->selection();
    // The sequence ends with Home, so the highlight must be on the first entry however many
    // entries the menu has. Had the keys reached the list, the same presses would have moved its
    // selection.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_End, Qt::Key_Up, Qt::Key_Home})
        QTest::keyClick(list.host.windowHandle(), key);
    list.settle();
    EXPECT_EQ(list.pane->selection(), selected) << "the list's selection stays while the menu is open";
    MenuKeyboard *keyboard = MenuKeyboard::of(menu);
    ASSERT_TRUE(keyboard && keyboard->current());
    EXPECT_EQ(keyboard->current(), keyboard->items().first()) << "the keys moved the menu's highlight";

    // Escape closes the menu and gives the list the keyboard back; the arrows are the list's again.
    QTest::keyClick(list.host.windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(panel.isShowing());
    ASSERT_TRUE(waitUntil([table] { return table->hasFocus(); }));
    // The list goes on from where it was: the first row is still current, so one Down selects the
    // second.
    QTest::keyClick(list.host.windowHandle(), Qt::Key_Down);
    list.settle();
    EXPECT_EQ(list.pane->selection(), QSet<QUrl>{items[1].url});
}

TEST_F(ListViews, ShiftF10OpensTheMenuOfTheCurrentRowAsTheMenuKeyDoes)
{
    for (const char *name : {"Alpha 1.txt", "Beta 2.txt", "Gamma.txt"})
        tree.file(QStringLiteral("m/") + QLatin1String(name));
    // Installed before the keys are sent, as it is what turns Shift+F10 into a request for a
    // context menu.
    installContextMenuKey();
    ListPane list(tree("m"));
    list.host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list.host));
    ContextMenuTableView *table = list.view->table();
    table->setFocus();
    const QList<FileItem> items = list.pane->items();
    list.pane->setSelection({items[1].url});
    list.settle();
    // A precondition for the rest: the pane's selection has also moved the table's current row,
    // which is the row the key asks the menu for.
    ASSERT_EQ(list.coordinator()->itemAt(table->currentIndex().row())->url, items[1].url);
    ContextMenuPanel &panel = ContextMenuPanel::shared();
    panel.clearCallsForTesting();
    QTest::keyClick(list.host.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&panel] { return panel.isShowing(); }));
    ASSERT_FALSE(panel.calls().empty());
    EXPECT_EQ(panel.calls().back().kind, ContextMenuPanel::Call::Kind::fileMenu);
    ASSERT_TRUE(panel.lastFileMenu());
    EXPECT_EQ(panel.lastFileMenu()->selection.url, items[1].url);
    // Sent to the widget alone, as a key the focused widget gets, it does the same.
    panel.dismiss();
    panel.clearCallsForTesting();
    // Sending to the widget skips the window's routing, so the key must be recognised on this way
    // too. The panel was dismissed and its calls cleared first, so the calls seen are new ones.
    QTest::keyClick(table, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&panel] { return panel.isShowing(); }));
    EXPECT_EQ(panel.calls().back().kind, ContextMenuPanel::Call::Kind::fileMenu);
    panel.dismiss();
    // F10 alone is no such key.
    panel.clearCallsForTesting();
    QTest::keyClick(list.host.windowHandle(), Qt::Key_F10);
    list.settle();
    EXPECT_TRUE(panel.calls().empty());
}

// Sets the selection and the current row apart from each other to show which of them decides the
// menu: the current row if it is selected, otherwise the topmost selected row, and with no
// selection the folder.
TEST_F(ListViews, TheKeyboardsMenuIsTheSelectionsAtItsRowOrTheFoldersWithoutOne)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        tree.file(QStringLiteral("k/") + QLatin1String(name));
    installContextMenuKey();
    ListPane list(tree("k"));
    ContextMenuTableView *table = list.view->table();
    ASSERT_EQ(list.pane->items().size(), 4);
    const auto urlAt = [&](int row) { return list.coordinator()->itemAt(row)->url; };
    ContextMenuPanel &panel = ContextMenuPanel::shared();
    using Kind = ContextMenuPanel::Call::Kind;
    struct Case {
        const char *name;
        QList<int> selected;
        int current;
        std::optional<int> menuOf; ///< none: the folder's menu
    };
    // In the second case rows 3 and 1 are selected while row 0 is current. The menu is for row 1,
    // first by position in the table and not by the order in which the case names the rows.
    const Case cases[] = {
        {"the current row, selected with another", {0, 2}, 2, 2},
        {"a selection without the current row: its first row", {3, 1}, 0, 1},
        {"no selection", {}, 1, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        list.host.activateWindow();
        table->setFocus();
        // The menu of the case before had taken the keyboard, so each case waits until the list
        // has it again.
        ASSERT_TRUE(waitUntil([&] { return list.host.isActiveWindow() && table->hasFocus(); }));
        QSet<QUrl> selection;
        for (int row : c.selected)
            selection.insert(urlAt(row));
        list.pane->setSelection(selection);
        list.settle();
        // NoUpdate moves the current row and leaves the selection alone, which is how a current
        // row outside the selection comes about.
        table->selectionModel()->setCurrentIndex(table->model()->index(c.current, 0), QItemSelectionModel::NoUpdate);
        panel.clearCallsForTesting();
        QTest::keyClick(list.host.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        ASSERT_TRUE(waitUntil([&panel] { return !panel.calls().empty(); }));
        EXPECT_EQ(panel.calls().back().kind, c.menuOf ? Kind::fileMenu : Kind::folderMenu);
        if (c.menuOf) {
            ASSERT_TRUE(panel.lastFileMenu());
            EXPECT_EQ(panel.lastFileMenu()->selection.url, urlAt(*c.menuOf));
            // Builds the row's rectangle in screen coordinates, because the panel records the
            // place of its menu in those. With the menu opened by a key, the pointer may be
            // anywhere, so the row is what counts.
            const QRect row(table->viewport()->mapToGlobal(QPoint(0, table->rowViewportPosition(*c.menuOf))),
                            QSize(table->viewport()->width(), table->rowHeight(*c.menuOf)));
            EXPECT_TRUE(row.contains(panel.calls().back().at)) << "the menu opens at its row";
        }
        EXPECT_EQ(list.pane->selection(), selection) << "the selection stays as it was";
        panel.dismiss();
    }
}

TEST_F(ListViews, ThePillHasActionsOnlyWhenItsSettingAndThePanelAllow)
{
    tree.file("p/a.txt");
    ListPane list(tree("p"));
    const QString key = QString::fromLatin1(kShowActionPillKey);
    // A stored false switches the pill off. A text such as "no" is not a boolean and counts like
    // an absent value, which leaves the pill on.
    const struct {
        const char *name;
        std::optional<QVariant> stored;
        bool actions;
    } cases[] = {
        {"true", true, true},
        {"false", false, false},
        {"a string", QStringLiteral("no"), true},
        {"absent", std::nullopt, true},
    };
    for (const auto &k : cases) {
        if (k.stored)
            defaults.set(key, *k.stored);
        else
            defaults.remove(key);
        EXPECT_EQ(actionPillEnabled(), k.actions) << k.name;
        EXPECT_EQ(list.view->buildPillActions().has_value(), k.actions) << k.name;
        // The table holds its own callback for the actions, so it is asked as well and must agree
        // with the view.
        EXPECT_EQ(list.view->tableValue().buildPillActions().has_value(), k.actions) << k.name;
    }
    // While a custom menu shows, none.
    ContextMenuPanel::shared().show(FolderContextMenuModel{}, QPoint());
    ASSERT_TRUE(ContextMenuPanel::shared().panel());
    // The setting is still absent and so allows the pill; the open panel alone takes the actions
    // away, and dismissing it brings them back.
    EXPECT_FALSE(list.view->buildPillActions().has_value());
    ContextMenuPanel::shared().dismiss();
    EXPECT_TRUE(list.view->buildPillActions().has_value());
}

// ---- Look ----------------------------------------------------------------------------------------

TEST_F(ListViews, TheListDrawsUnderAThemeAndUnderTheSystemLook)
{
    for (const char *name : {"Archive.zip", "Notes.txt", "Photo.png", "Song.mp3", "Report.pdf"})
        tree.file(QStringLiteral("k/") + QLatin1String(name), "some bytes");
    tree.dir("k/Folder");
    ListPane list(tree("k"));
    list.pane->setSelection({platform::fileUrl(tree("k/Notes.txt"))});
    list.settle();
    // With this variable set the pictures are also written to that folder; unset, the test only
    // checks them in memory.
    const QString out = qEnvironmentVariable("WF_LOOK_DIR");
    const QList<std::optional<QString>> themes{std::nullopt, QStringLiteral("nightshade")};
    for (const std::optional<QString> &theme : themes) {
        ThemeService::shared().apply(AppTheme::named(theme));
        list.settle();
        const QImage image = list.view->grab().toImage();
        EXPECT_FALSE(image.isNull());
        // Something besides the background is drawn in the rows.
        const QRgb corner = image.pixel(image.width() - 2, image.height() - 2);
        // Samples every third pixel in both directions and counts those that differ from a pixel
        // near the bottom right corner. More than 100 is a low bar that a blank list still fails.
        int different = 0;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                different += image.pixel(x, y) != corner;
        EXPECT_GT(different, 100);
        if (!out.isEmpty())
            image.save(out + QStringLiteral("/list-%1.png").arg(theme.value_or(QStringLiteral("system"))));
    }
    // The theme service is shared by the whole program, so the system look is put back for the
    // tests that follow.
    ThemeService::shared().apply(std::nullopt);
}

// Clicks rows and compares real pixels with the selection fill drawn on its own, once with the
// list focused and once with the keyboard elsewhere, under the system look and a theme.
TEST_F(ListViews, AClickedRowShowsItsSelectionFillOnOddAndEvenRowsUnderEveryLook)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"})
        tree.file(QStringLiteral("s/") + QLatin1String(name));
    defaults.set(QString::fromLatin1(kShowActionPillKey), false); // no pill over the pixels read
    const QList<std::optional<QString>> themes{std::nullopt, QStringLiteral("nightshade")};
    for (const std::optional<QString> &theme : themes) {
        ThemeService::shared().apply(AppTheme::named(theme));
        ListPane list(tree("s"));
        auto *field = new QLineEdit(&list.host);
        field->move(0, list.host.height() - field->sizeHint().height());
        field->show();
        list.host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&list.host));
        ContextMenuTableView *table = list.view->table();
        // The keyboard starts elsewhere, so the first click is also the one that focuses the list.
        field->setFocus();
        list.settle();
        // Makes sure that the first click has to do both things, move the keyboard to the list and
        // show the focused fill.
        ASSERT_FALSE(table->hasFocus());
        Coordinator *c = list.coordinator();
        const int nameSection = c->sectionOf(Column::name);
        ASSERT_GE(nameSection, 0);
        QWidget *viewport = table->viewport();
        // Right of the short names, inside the row's rounded shape; and at the far left, outside it.
        const int fillX = table->columnViewportPosition(nameSection) + table->columnWidth(nameSection) - 12;
        const int edgeX = 3;
        // Reads the colour at half the row's height. The point is mapped from the viewport to the
        // host, as the host was grabbed, and scaled by the pixel ratio because the image is in
        // device pixels: at a ratio of 2, x 100 is read at 200.
        const auto pixel = [&](const QImage &image, int row, int x) {
            const QPoint at = viewport->mapTo(&list.host, QPoint(x, table->rowViewportPosition(row) + table->rowHeight(row) / 2));
            return image.pixelColor(at * image.devicePixelRatio()).name(QColor::HexArgb);
        };
        // What a selection fill over the list's own background looks like.
        const auto filled = [&](const QString &background, bool emphasized) {
            // The expected colour comes from the same drawing function over the given background,
            // so no theme colour is written into the test. It is read in the middle, away from the
            // edges of the shape.
            QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(background));
            QPainter painter(&image);
            ThemedTableRowView::drawSelection(painter, {QRectF(0, 0, 40, 20), 0, false, emphasized}, table->palette());
            painter.end();
            return image.pixelColor(20, 10).name(QColor::HexArgb);
        };

        // Four rows give two even and two odd ones, while rows 4 and 5 stay unselected as
        // references.
        for (int row = 0; row < 4; ++row) {
            const std::string where = (theme ? theme->toStdString() : "system look") + ", row " + std::to_string(row);
            QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(fillX, table->rowViewportPosition(row) + 4));
            list.settle();
            ASSERT_EQ(list.pane->selection(), QSet<QUrl>{c->itemAt(row)->url}) << where;
            ASSERT_TRUE(table->hasFocus()) << where;
            QImage image = list.host.grab().toImage();
            // Rows 4 (even) and 5 (odd) are never selected.
            const QString background = pixel(image, 4, fillX);
            // The background is taken from row 4 for odd rows as well, so a selected odd row has
            // to look the same as a selected even one.
            EXPECT_EQ(pixel(image, row, fillX), filled(background, true)) << where << ": focused";
            EXPECT_EQ(pixel(image, row, edgeX), pixel(image, 4, edgeX)) << where << ": the fill keeps clear of the side";
            EXPECT_EQ(pixel(image, 5, edgeX), pixel(image, 4, edgeX)) << where << ": no stripe reaches the side";

            // The keyboard elsewhere: the same row, filled with the unfocused selection.
            field->setFocus();
            list.settle();
            // A new grab is needed, as the first image still shows the focused fill.
            image = list.host.grab().toImage();
            EXPECT_EQ(pixel(image, row, fillX), filled(background, false)) << where << ": unfocused";
        }
    }
    ThemeService::shared().apply(std::nullopt);
}

// ---- Keys after the rows change ------------------------------------------------------------------

TEST_F(ListViews, ArrowKeysMoveFromTheSelectedRowAfterAResetAnUnfoldOrAPaneSelection)
{
    tree.file("k/a.txt");
    tree.file("k/b.txt");
    tree.file("k/c/inner1.txt");
    tree.file("k/c/inner2.txt");
    for (int at = 0; at < 40; ++at)
        tree.file(QStringLiteral("k/z%1.txt").arg(at, 2, 10, QLatin1Char('0')));
    ListPane list(tree("k"));
    ContextMenuTableView *table = list.view->table();
    table->setFocus();
    const auto selectedNames = [&] {
        QStringList names;
        for (const QUrl &url : list.pane->selection())
            names << url.fileName();
        return names;
    };
    const auto click = [&](const QString &name) {
        // The index in rowNames() equals the row number as long as there are no group headers,
        // since that list leaves headers out. This test does not group.
        const int row = int(list.rowNames().indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(list.coordinator()->index(row, 0)).center());
        list.settle();
    };
    // Selects through the pane and not through the table, so the table hears of it in the update
    // cycle and has to move its current row there.
    const auto select = [&](const QString &name) {
        list.pane->setSelection({platform::fileUrl(tree("k/" + name))});
        list.settle();
    };
    // In descending order z37 follows z38, where the old order would give z39. After the unfold,
    // inner1.txt is the row right below its folder. In the last case the click leaves a.txt
    // current, so a Down that ignored the pane would give b.txt instead of z06.txt.
    const struct {
        const char *name;
        std::function<void()> before;
        QString expected;
    } cases[] = {
        {"the order turned round",
         [&] {
             click("z38.txt");
             list.pane->setSortAscending(false);
             list.settle();
         },
         "z37.txt"},
        {"a folder unfolded by key",
         [&] {
             list.pane->setSortAscending(true);
             list.settle();
             click("c");
             QTest::keyClick(table, Qt::Key_Right);
             ASSERT_TRUE(waitUntil([&] { return list.pane->outlineLoads().isEmpty() && list.rowNames().contains("inner1.txt"); }, 20000));
             list.settle();
         },
         "inner1.txt"},
        {"the pane selecting another row", [&] { click("a.txt"); select("z05.txt"); }, "z06.txt"},
    };
    // The cases share one pane: the second has to restore the ascending order, and its folder
    // stays unfolded in the third.
    for (const auto &each : cases) {
        each.before();
        QTest::keyClick(table, Qt::Key_Down);
        list.settle();
        EXPECT_EQ(selectedNames(), QStringList{each.expected}) << each.name;
    }

    // Selecting a row out of sight does not scroll the list by itself: the reveal step does.
    QScrollBar *bar = table->verticalScrollBar();
    // Starts from the top, where the last file is out of sight, so any scrolling caused by the
    // selection would show in the bar's value.
    bar->setValue(0);
    list.settle();
    select("z39.txt");
    EXPECT_EQ(bar->value(), 0);
    // Although the list did not scroll to it, z39.txt is the current row: Up reaches z38.txt and
    // does not start from the rows in view.
    QTest::keyClick(table, Qt::Key_Up);
    list.settle();
    EXPECT_EQ(selectedNames(), QStringList{"z38.txt"});
}
