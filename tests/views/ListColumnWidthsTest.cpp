// The list's column widths: fitting to the viewport and the drop order, the absence of needless
// header work, per-folder widths in a real FolderViews.sqlite, the wait for the end of a live
// resize, the per-layout column settings and the header menu.

#include "ListTableSupport.h"

#include "diskspace/FolderSizeCache.h"
#include "model/FolderViewStore.h"
#include "support/FolderViewRows.h"
#include "platform/LiveResizeTracker.h"
#include "platform/NotificationCenter.h"
#include "platform/TimeSource.h"
#include "views/FileTableTextCell.h"
#include "views/ListCellValues.h"
#include "window/ResizeInFlight.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtGui/QWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>

#include <QtGui/QFontMetricsF>

#include <cmath>
#include <future>

using namespace wf;
using namespace wf::test;
using Coordinator = FileTableView::Coordinator;
using Column = FileTableView::Column;
using Layout = FileTableView::TableLayout;

namespace {

const QString kListColumns = QStringLiteral("Wrenfold.settings.listColumns");

QStringList raw(const QSet<Column> &columns)
{
    QStringList names;
    for (const Column column : columns)
        names << FileTableView::rawValue(column);
    names.sort();
    return names;
}

QSet<Column> hiddenColumns(const ListTable &list)
{
    QSet<Column> hidden;
    for (int section = 0; section < list.coordinator->columns().size(); ++section) {
        if (list.table.horizontalHeader()->isSectionHidden(section))
            hidden.insert(list.coordinator->columns()[section]);
    }
    return hidden;
}

/// Makes the table's viewport exactly `width` wide and fits.
void fitAt(ListTable &list, int width)
{
    list.table.resize(width + (list.table.width() - list.table.viewport()->width()), list.table.height());
    QCoreApplication::processEvents();
    ASSERT_EQ(list.table.viewport()->width(), width);
    list.coordinator->fitColumnsToClip(true);
}

class ListColumnWidths : public ListTest
{
protected:
    TempTree tree;
};

} // namespace

// ---- Fitting ----------------------------------------------------------------------------------

TEST_F(ListColumnWidths, NarrowingDropsColumnsInOrderAndNameTakesTheRest)
{
    tree.dir("empty");
    // Worked out from the minimums and initial widths: each threshold is Name's minimum plus the
    // remaining columns' widths, each with its 8 of spacing.
    struct Case {
        int width;
        QSet<Column> hidden;
    };
    const struct {
        Layout layout;
        QList<Case> cases;
    } layouts[] = {
        // name 208 + modified 178 + dateAdded 178 + lastOpened 188 + size 98 + kind 138 = 988
        {Layout::standard,
         {{1000, {}},
          {988, {}},
          {987, {Column::kind}},
          {850, {Column::kind}},
          {849, {Column::kind, Column::size}},
          {752, {Column::kind, Column::size}},
          {751, {Column::kind, Column::size, Column::lastOpened}},
          {564, {Column::kind, Column::size, Column::lastOpened}},
          {563, {Column::kind, Column::size, Column::lastOpened, Column::dateAdded}},
          {400, {Column::kind, Column::size, Column::lastOpened, Column::dateAdded}}}},
        // name 208 + location 328 + modified 178 + kind 138 + size 98 = 950
        {Layout::search,
         {{960, {}},
          {949, {Column::kind}},
          {812, {Column::kind}},
          {811, {Column::kind, Column::size}},
          {714, {Column::kind, Column::size}},
          {713, {Column::kind, Column::size, Column::location}},
          {390, {Column::kind, Column::size, Column::location}}}},
    };
    defaults.set(kListColumns, QVariantList{"modified", "dateAdded", "lastOpened", "size", "kind"});
    for (const auto &layout : layouts) {
        ListTable list(tree("empty"));
        list.view.layout = layout.layout;
        list.coordinator->setView(list.view);
        list.view.applyColumns(&list.table);
        const auto check = [&](const Case &at) {
            fitAt(list, at.width);
            EXPECT_EQ(raw(hiddenColumns(list)), raw(at.hidden)) << "at " << at.width;
            EXPECT_NEAR(list.table.horizontalHeader()->length(), at.width, 0.5) << "at " << at.width;
            EXPECT_GE(list.coordinator->columnWidth(list.coordinator->sectionOf(Column::name)), 200);
        };
        for (const Case &at : layout.cases)
            check(at);
        for (auto at = layout.cases.crbegin(); at != layout.cases.crend(); ++at)
            check(*at);
    }
}

TEST_F(ListColumnWidths, TooNarrowAViewportNeverFitsAndNameStaysAtItsMinimum)
{
    tree.dir("empty");
    ListTable list(tree("empty"));
    fitAt(list, 300);
    const int name = list.coordinator->sectionOf(Column::name);
    EXPECT_EQ(list.coordinator->columnWidth(name), 200);
    // Everything droppable is gone, and what is left scrolls sideways.
    EXPECT_EQ(raw(hiddenColumns(list)), raw({Column::size, Column::kind}));
    EXPECT_GT(list.table.horizontalHeader()->length(), 300);

    const int fits = list.coordinator->fitsRun();
    list.coordinator->lastFitWidth = 0;
    list.table.resize(list.table.width() - list.table.viewport()->width() + 1, list.table.height());
    QCoreApplication::processEvents();
    ASSERT_LE(list.table.viewport()->width(), 1);
    list.coordinator->fitColumnsToClip(true);
    EXPECT_EQ(list.coordinator->fitsRun(), fits);
}

TEST_F(ListColumnWidths, ScrollingAndRepeatedFitsNeverTouchTheHeader)
{
    for (int at = 0; at < 200; ++at)
        tree.file(QStringLiteral("s/f%1.txt").arg(at, 3, 10, QLatin1Char('0')));
    ListTable list(tree("s"));
    fitAt(list, 640);
    QHeaderView *header = list.table.horizontalHeader();
    QSignalSpy resized(header, &QHeaderView::sectionResized);
    QSignalSpy counted(header, &QHeaderView::sectionCountChanged);
    QScrollBar *bar = list.table.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    const int fits = list.coordinator->fitsRun();
    for (int step = 0; step < 100; ++step) {
        bar->setValue(step * (bar->maximum() / 100));
        list.coordinator->tableDidScroll();
    }
    EXPECT_EQ(list.coordinator->fitsRun(), fits) << "an unforced fit at the same width does nothing";
    for (int fit = 0; fit < 10; ++fit)
        list.coordinator->fitColumnsToClip(true);
    EXPECT_EQ(resized.count(), 0);
    EXPECT_EQ(counted.count(), 0);
}

// ---- Live resize -------------------------------------------------------------------------------

TEST_F(ListColumnWidths, ADividerDragWaitsForItsEndAndAnotherWindowsEndFitsNothing)
{
    tree.dir("empty");
    ListPane list(tree("empty"));
    Coordinator *coordinator = list.coordinator();
    list.view->resize(900, 320);
    list.settle();
    // On a loaded machine the fit to 900 may come a few turns later: count from after it.
    const auto fitted = [&] {
        return qAbs(list.view->table()->horizontalHeader()->length() - list.view->table()->viewport()->width()) <= 0.5;
    };
    ASSERT_TRUE(waitUntil(fitted));
    list.settle();
    const int fits = coordinator->fitsRun();

    setResizeInFlight(true);
    list.view->resize(700, 320);
    list.settle();
    list.view->resize(600, 320);
    list.settle();
    EXPECT_EQ(coordinator->fitsRun(), fits) << "nothing is fitted per step";
    EXPECT_TRUE(coordinator->needsFitAfterResize);

    // Another window's end is not this table's.
    QWindow other;
    coordinator->resizeDidEnd(&other);
    EXPECT_EQ(coordinator->fitsRun(), fits);

    setResizeInFlight(false);
    platform::NotificationCenter::shared().post(QString(kResizeInFlightDidEnd));
    EXPECT_EQ(coordinator->fitsRun(), fits + 1);
    EXPECT_NEAR(list.view->table()->horizontalHeader()->length(), list.view->table()->viewport()->width(), 0.5);
    platform::NotificationCenter::shared().post(QString(kResizeInFlightDidEnd));
    EXPECT_EQ(coordinator->fitsRun(), fits + 1) << "one forced fit per end";
}

TEST_F(ListColumnWidths, AWindowsLiveResizeFitsOnceWhenItEnds)
{
    // The live resize ends on a clock of the test's own, however slowly the steps come.
    const auto clock = std::make_shared<platform::ManualTimeSource>();
    platform::LiveResizeTracker tracker(clock);
    platform::LiveResizeTracker::setSharedForTesting(&tracker);
    const auto restore = qScopeGuard([] { platform::LiveResizeTracker::setSharedForTesting(nullptr); });
    tree.dir("empty");
    ListPane list(tree("empty"));
    Coordinator *coordinator = list.coordinator();
    // The view follows its window, as the pane does in the app.
    auto *layout = new QHBoxLayout(&list.host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list.view);
    list.settle();
    // The first step of a drag starts the live resize and may fit on its own.
    list.host.resize(740, 320);
    list.settle();
    const int fits = coordinator->fitsRun();

    for (const int width : {760, 820, 880}) {
        list.host.resize(width, 320);
        list.settle();
    }
    EXPECT_EQ(coordinator->fitsRun(), fits) << "nothing is fitted while the window is resized";
    clock->advanceBy(platform::LiveResizeTracker::kQuietPeriod);
    EXPECT_TRUE(waitUntil([&] { return coordinator->fitsRun() > fits; }, 2000));
    list.settle();
    EXPECT_EQ(coordinator->fitsRun(), fits + 1);
    EXPECT_NEAR(list.view->table()->horizontalHeader()->length(), list.view->table()->viewport()->width(), 0.5);
}

// ---- Per-folder widths -------------------------------------------------------------------------

class FolderWidths : public ListColumnWidths
{
protected:
    void SetUp() override
    {
        ListColumnWidths::SetUp();
        if (!hasProgram(QStringLiteral("sqlite3")))
            GTEST_SKIP() << "the sqlite3 tool is the oracle of the rows written";
        tree.dir("data");
        tree.file("A/a.txt");
        tree.file("B/b.txt");
        store = std::make_unique<FolderViewStore>(QUrl::fromLocalFile(databasePath()));
    }

    QString databasePath() const { return tree(QStringLiteral("data/FolderViews.sqlite")); }

    /// The stored widths by folder path, once every write has reached the file.
    QHash<QString, QJsonObject> storedWidths()
    {
        QHash<QString, QJsonObject> widths;
        const QHash<QString, QJsonObject> rows = folderViewRows(*store, databasePath());
        for (auto row = rows.cbegin(); row != rows.cend(); ++row) {
            if (row->contains(QLatin1String("widths")))
                widths.insert(row.key(), row->value(QLatin1String("widths")).toObject());
        }
        return widths;
    }

    std::unique_ptr<ListPane> open(const QString &folder)
    {
        auto list = std::make_unique<ListPane>(folder, false);
        list->pane->setFolderViews(*store);
        EXPECT_TRUE(list->loaded());
        list->settle();
        return list;
    }
    static void goTo(ListPane &list, const QUrl &url)
    {
        list.pane->navigate(url);
        EXPECT_TRUE(waitUntil([&] { return !list.pane->isLoading() && list.pane->listedURL() == url; }, 20000));
        list.settle();
    }
    /// Drags the handle at the right edge of `column`'s section by `dx` with the mouse.
    static void dragHandle(ListPane &list, Column column, int dx)
    {
        QHeaderView *header = list.view->table()->horizontalHeader();
        const int section = list.coordinator()->sectionOf(column);
        const int x = header->sectionViewportPosition(section) + header->sectionSize(section) - 1;
        const QPoint from(x, header->height() / 2);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(header->viewport(), from + QPoint(dx * step / 4, 0));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, from + QPoint(dx, 0));
        list.settle();
    }
    int width(ListPane &list, Column column) const
    {
        return list.coordinator()->columnWidth(list.coordinator()->sectionOf(column));
    }

    std::unique_ptr<FolderViewStore> store;
};

TEST_F(FolderWidths, ADraggedWidthIsStoredForTheFolderAndComesBackWithIt)
{
    auto list = open(tree("A"));
    ASSERT_EQ(width(*list, Column::size), 90);
    dragHandle(*list, Column::size, 40);
    const int dragged = width(*list, Column::size);
    EXPECT_GT(dragged, 110);
    EXPECT_TRUE(list->coordinator()->sizedByHand);

    const QJsonObject stored = storedWidths().value(tree("A"));
    EXPECT_EQ(stored.keys(), (QStringList{"kind", "modified", "size"}));
    for (const QString &key : stored.keys()) {
        const double value = stored.value(key).toDouble();
        EXPECT_EQ(value, std::round(value)) << key.toStdString();
    }
    EXPECT_EQ(stored.value(QLatin1String("size")).toInt(), dragged);

    // Elsewhere the defaults; back again the folder's own.
    goTo(*list, platform::fileUrl(tree("B")));
    EXPECT_EQ(width(*list, Column::size), 90);
    goTo(*list, platform::fileUrl(tree("A")));
    EXPECT_EQ(width(*list, Column::size), dragged);

    // A reload of the same folder keeps what was done since arriving.
    list->coordinator()->setColumnWidth(list->coordinator()->sectionOf(Column::size), 150);
    list->pane->reload();
    EXPECT_TRUE(waitUntil([&] { return !list->pane->isLoading(); }, 20000));
    list->settle();
    EXPECT_EQ(width(*list, Column::size), 150);
}

TEST_F(FolderWidths, AStoredWidthBelowTheMinimumComesBackAtTheMinimum)
{
    const ProcessResult seeded = run(QStringLiteral("sqlite3"),
                                     {databasePath(), QStringLiteral("INSERT OR REPLACE INTO views(path, data, stamp) VALUES('%1', "
                                                                     "CAST('{\"widths\":{\"size\":30,\"kind\":200}}' AS BLOB), 1);")
                                                          .arg(tree("A"))});
    ASSERT_EQ(seeded.exitCode, 0) << seeded.err.toStdString();
    store = std::make_unique<FolderViewStore>(QUrl::fromLocalFile(databasePath()));
    ASSERT_TRUE(store->entry(platform::fileUrl(tree("A"))));
    auto list = open(tree("B"));
    goTo(*list, platform::fileUrl(tree("A")));
    EXPECT_EQ(width(*list, Column::size), 70);
    EXPECT_EQ(width(*list, Column::kind), 200);
}

TEST_F(FolderWidths, NothingIsStoredWhereFolderViewsAreNotRemembered)
{
    defaults.setBool(QStringLiteral("Wrenfold.settings.rememberFolderViews"), false);
    auto list = open(tree("A"));
    dragHandle(*list, Column::size, 40);
    EXPECT_TRUE(list->coordinator()->sizedByHand);
    EXPECT_TRUE(storedWidths().isEmpty());
    // The dragged widths last until the next arrival.
    goTo(*list, platform::fileUrl(tree("B")));
    goTo(*list, platform::fileUrl(tree("A")));
    EXPECT_EQ(width(*list, Column::size), 90);
}

TEST_F(FolderWidths, UnfoldingLeavesAFoldersStoredWidthsAlone)
{
    tree.file(QStringLiteral("A/deep/%1.txt").arg(QString(120, QLatin1Char('w'))));
    auto list = open(tree("A"));
    dragHandle(*list, Column::size, 40);
    goTo(*list, platform::fileUrl(tree("B")));
    goTo(*list, platform::fileUrl(tree("A")));
    ASSERT_TRUE(list->coordinator()->showsFolderWidths);
    ASSERT_FALSE(list->coordinator()->sizedByHand);
    const int name = width(*list, Column::name);
    const int kind = width(*list, Column::kind);

    list->pane->unfold(*list->coordinator()->itemAt(list->coordinator()->rowCount() - 1), false);
    ASSERT_TRUE(waitUntil([&] { return list->pane->outlineLoads().isEmpty() && list->coordinator()->isNested(); }, 20000));
    list->settle();
    EXPECT_EQ(width(*list, Column::name), name);
    EXPECT_EQ(width(*list, Column::kind), kind);
}

// ---- Settings and the header menu --------------------------------------------------------------

TEST_F(ListColumnWidths, LayoutsReadTheirStoredColumnSets)
{
    const QString downloadsKey = QStringLiteral("Wrenfold.settings.listColumns.downloads");
    const QString chmod = QStringLiteral("Wrenfold.settings.devtools.chmodAdvanced");
    const struct {
        const char *what;
        std::function<void(platform::DefaultsStore &)> store;
        Layout layout;
        QSet<Column> hidden;
        QStringList expected;
    } cases[] = {
        {"nothing stored", {}, Layout::standard, {}, {"name", "modified", "size", "kind"}},
        {"nothing stored, downloads", {}, Layout::downloads, {}, {"name", "dateAdded", "size", "kind", "modified"}},
        {"nothing stored, recents", {}, Layout::recents, {}, {"name", "kind", "lastOpened", "size"}},
        {"the shared key", [&](auto &d) { d.set(kListColumns, QVariantList{"kind", "dateAdded"}); }, Layout::standard, {},
         {"name", "dateAdded", "kind"}},
        {"downloads keeps its own", [&](auto &d) { d.set(kListColumns, QVariantList{"kind"}); }, Layout::downloads, {},
         {"name", "dateAdded", "size", "kind", "modified"}},
        {"downloads' own set", [&](auto &d) { d.set(downloadsKey, QVariantList{"size"}); }, Layout::downloads, {}, {"name", "size"}},
        {"all off", [&](auto &d) { d.set(kListColumns, QVariantList{}); }, Layout::standard, {}, {"name"}},
        {"all off, search keeps Where", [&](auto &d) { d.set(QStringLiteral("Wrenfold.settings.listColumns.search"), QVariantList{}); },
         Layout::search, {}, {"name", "location"}},
        {"a stray name", [&](auto &d) { d.set(kListColumns, QVariantList{"bogus", "size"}); }, Layout::standard, {}, {"name", "size"}},
        {"numbers", [&](auto &d) { d.set(kListColumns, QVariantList{1, 2}); }, Layout::standard, {}, {"name", "modified", "size", "kind"}},
        {"the developer setting", [&](auto &d) { d.setBool(chmod, true); }, Layout::standard, {},
         {"name", "modified", "size", "kind", "permissions"}},
        {"the developer setting, mail", [&](auto &d) { d.setBool(chmod, true); }, Layout::mail, {},
         {"name", "from", "subject", "received", "size", "account", "mailbox"}},
        {"the developer setting, server", [&](auto &d) { d.setBool(chmod, true); }, Layout::server, {},
         {"name", "modified", "size", "kind", "permissions", "owner", "group"}},
        {"hiddenColumns wins", [&](auto &d) { d.set(kListColumns, QVariantList{"kind", "size"}); }, Layout::standard, {Column::kind},
         {"name", "size"}},
    };
    for (const auto &each : cases) {
        platform::MemoryDefaultsStore store;
        platform::DefaultsStore::setShared(&store);
        if (each.store)
            each.store(store);
        QStringList shown;
        for (const Column column : FileTableView::displayedColumns(each.layout, each.hidden))
            shown << FileTableView::rawValue(column);
        EXPECT_EQ(shown, each.expected) << each.what;
    }
    platform::DefaultsStore::setShared(&defaults);
}

TEST_F(ListColumnWidths, AnEmptyStoredSetSurvivesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    {
        platform::FileDefaultsStore store(path);
        FileTableView::toggleStoredColumn(Column::modified, Layout::standard, store);
        FileTableView::toggleStoredColumn(Column::size, Layout::standard, store);
        FileTableView::toggleStoredColumn(Column::kind, Layout::standard, store);
        ASSERT_TRUE(store.flush());
    }
    platform::FileDefaultsStore reread(path);
    EXPECT_EQ(reread.arrayValue(kListColumns), std::optional<QVariantList>(QVariantList{}));
    EXPECT_TRUE(FileTableView::storedOptionalColumns(Layout::standard, reread).isEmpty());
}

TEST_F(ListColumnWidths, TheHeaderMenuFollowsTheLayoutAndTheSettings)
{
    tree.file("s/a.txt");
    ListPane list(tree("s"));
    Coordinator *coordinator = list.coordinator();
    QMenu *menu = coordinator->headerMenu();
    ASSERT_TRUE(menu);
    const auto action = [&](const QString &name) -> QAction * {
        for (QAction *each : menu->actions()) {
            if (each->data().toString() == name || each->objectName() == name)
                return each;
        }
        return nullptr;
    };

    coordinator->updateHeaderMenu();
    EXPECT_TRUE(action("modified")->isChecked());
    EXPECT_FALSE(action("dateAdded")->isChecked());
    EXPECT_FALSE(action("calculateFolderSizes")->isChecked());

    for (const Layout layout : {Layout::server, Layout::mail}) {
        FileTableView view = coordinator->view();
        view.layout = layout;
        coordinator->setView(view);
        coordinator->updateHeaderMenu();
        for (QAction *each : menu->actions())
            EXPECT_FALSE(each->isVisible());
    }
    FileTableView view = coordinator->view();
    view.layout = Layout::standard;
    coordinator->setView(view);

    // A toggle stores the set and sets the columns up again.
    action("dateAdded")->trigger();
    EXPECT_TRUE(coordinator->sectionOf(Column::dateAdded) >= 0);
    EXPECT_EQ(defaults.arrayValue(kListColumns), std::optional<QVariantList>(QVariantList{"modified", "dateAdded", "size", "kind"}));

    // Sizes on with Size off switches Size on; sizes off leaves it.
    action("size")->trigger();
    EXPECT_LT(coordinator->sectionOf(Column::size), 0);
    const int rebuilds = coordinator->rowRebuilds();
    action("calculateFolderSizes")->trigger();
    EXPECT_TRUE(FolderSizeCache::calculatesFolderSizes());
    EXPECT_GE(coordinator->sectionOf(Column::size), 0);
    EXPECT_GT(coordinator->rowRebuilds(), rebuilds) << "the notification reloads the table";
    action("calculateFolderSizes")->trigger();
    EXPECT_FALSE(FolderSizeCache::calculatesFolderSizes());
    EXPECT_GE(coordinator->sectionOf(Column::size), 0);
}

// ---- Sizing by content ---------------------------------------------------------------------------

namespace {

/// Double-clicks the divider at the right edge of `column`'s header section.
void doubleClickHandle(QTableView *table, Coordinator *coordinator, Column column, Qt::KeyboardModifiers modifiers = {})
{
    QHeaderView *header = table->horizontalHeader();
    const int section = coordinator->sectionOf(column);
    const int x = header->sectionViewportPosition(section) + header->sectionSize(section) - 1;
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, modifiers, QPoint(x, header->height() / 2));
    QCoreApplication::processEvents();
}

int widthOf(const Coordinator &coordinator, Column column)
{
    return coordinator.columnWidth(coordinator.sectionOf(column));
}

/// The widest text of `column` among the visible rows, measured as a text cell draws it.
double widestText(const Coordinator &coordinator, Column column, const QFont &font)
{
    PermissionModes modes;
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const int row : coordinator.visibleRowList()) {
        if (const FileItem *item = coordinator.itemAt(row))
            widest = std::max(widest, metrics.horizontalAdvance(cellText(*item, FileTableView::rawValue(column), modes)));
    }
    return widest;
}

} // namespace

TEST_F(ListColumnWidths, ADoubleClickOnADividerFitsTheColumnToItsVisibleTextOnly)
{
    tree.file("s/a.txt", "x");
    tree.file("s/b.json", "{}");
    tree.file("s/c.tar.gz");
    QFile big(tree.file("s/big.iso"));
    ASSERT_TRUE(big.resize(qint64(123456789)));
    ListPane list(tree("s"));
    Coordinator *coordinator = list.coordinator();
    ContextMenuTableView *table = list.view->table();
    const QFont font = listCellFont(Coordinator::textFontSize(coordinator->sizes()));
    const int fits = coordinator->fitsRun();

    for (const Column column : {Column::size, Column::kind, Column::modified}) {
        coordinator->setColumnWidth(coordinator->sectionOf(column), 260);
        doubleClickHandle(table, coordinator, column);
        const int header = table->horizontalHeader()->sectionSizeHint(coordinator->sectionOf(column)) - 8;
        const int expected = std::max({FileTableView::traits(column).minWidth, header,
                                       int(std::ceil(std::ceil(widestText(*coordinator, column, font) + 8) + 8))});
        EXPECT_EQ(widthOf(*coordinator, column), expected) << FileTableView::rawValue(column).toStdString();
        // Drawn in that width, no visible text is cut.
        PermissionModes modes;
        const double label = coordinator->columnWidth(coordinator->sectionOf(column)) + 8 - 8;
        for (const int row : coordinator->visibleRowList()) {
            const QString text = cellText(*coordinator->itemAt(row), FileTableView::rawValue(column), modes);
            EXPECT_EQ(QFontMetricsF(font).elidedText(text, Qt::ElideRight, label), text);
        }
    }
    EXPECT_TRUE(coordinator->sizedByHand) << "the widths are the person's";
    EXPECT_GT(coordinator->fitsRun(), fits) << "Name takes the rest";
    EXPECT_NEAR(table->horizontalHeader()->length(), table->viewport()->width(), 0.5);

    // A divider beyond the columns changes nothing.
    QSignalSpy resized(table->horizontalHeader(), &QHeaderView::sectionResized);
    EXPECT_EQ(coordinator->sizeColumnToFit(int(coordinator->columns().size()), false), 0);
    EXPECT_EQ(coordinator->sizeColumnToFit(-1, true), 0);
    EXPECT_EQ(resized.count(), 0);
}

TEST_F(ListColumnWidths, AltDoubleClickSizesEveryColumnAndNameTakesFromTheRightFirst)
{
    const QString longName = QString(60, QLatin1Char('n')) + QStringLiteral(".txt");
    tree.file("s/" + longName);
    tree.file("s/b.txt");
    ListPane list(tree("s"));
    Coordinator *coordinator = list.coordinator();
    ContextMenuTableView *table = list.view->table();
    list.view->resize(900, 320);
    list.settle();
    const QList<int> rows = coordinator->visibleRowList();
    ASSERT_EQ(rows.size(), 2);

    doubleClickHandle(table, coordinator, Column::size, Qt::AltModifier);
    const int nameSection = coordinator->sectionOf(Column::name);
    for (const Column column : {Column::modified, Column::size, Column::kind}) {
        const int section = coordinator->sectionOf(column);
        EXPECT_EQ(coordinator->columnWidth(section),
                  std::max(FileTableView::traits(column).minWidth, coordinator->measuredWidth(section, rows)))
            << FileTableView::rawValue(column).toStdString();
    }
    EXPECT_GE(coordinator->columnWidth(nameSection), 200);
    EXPECT_TRUE(coordinator->sizedByHand);

    // Making room for Name: Kind, the rightmost, gives way first, then Size; none below its floor.
    const QList<std::pair<Column, int>> wide{{Column::modified, 200}, {Column::size, 120}, {Column::kind, 200}};
    for (const auto &[column, width] : wide)
        coordinator->setColumnWidth(coordinator->sectionOf(column), width);
    coordinator->fitColumnsToClip(true);
    const int name = coordinator->columnWidth(nameSection);
    coordinator->makeRoomForName(rows, name + 20);
    EXPECT_EQ(widthOf(*coordinator, Column::kind), 200 - 20);
    EXPECT_EQ(widthOf(*coordinator, Column::size), 120);
    EXPECT_EQ(widthOf(*coordinator, Column::modified), 200);
    EXPECT_EQ(coordinator->columnWidth(nameSection), name + 20);

    coordinator->makeRoomForName(rows, 5000);
    for (const Column column : {Column::modified, Column::size, Column::kind}) {
        const int section = coordinator->sectionOf(column);
        EXPECT_EQ(coordinator->columnWidth(section),
                  std::max(FileTableView::traits(column).minWidth, coordinator->measuredWidth(section, rows)))
            << "at its floor: " << FileTableView::rawValue(column).toStdString();
    }
    EXPECT_NEAR(table->horizontalHeader()->length(), table->viewport()->width(), 0.5) << "Name has the rest";
}

TEST_F(ListColumnWidths, NamesAreMeasuredWithTheirDecorationsIconAndFont)
{
    const QString name = QStringLiteral("report.txt");
    FileItem plain = FileItem::placeholderFor(platform::fileUrl(tree.file("m/" + name)));
    FileItem tagged = plain;
    tagged.url = platform::fileUrl(tree.file("m/t/" + name));
    tagged.tagNames = QStringList{"Red", "Green", "Blue"};
    FileItem cloud = plain;
    cloud.url = platform::fileUrl(tree.file("m/c/" + name));
    cloud.isCloudEvicted = false; // any cloud state at all
    ListTable list(tree("m"), false);
    list.pane->setItems({plain, tagged, cloud});
    list.reload();
    Coordinator &c = *list.coordinator;
    ASSERT_EQ(c.rowCount(), 3);
    const auto rowOf = [&](const FileItem &item) {
        for (int row = 0; row < c.rowCount(); ++row) {
            if (c.itemAt(row)->url == item.url)
                return row;
        }
        return -1;
    };
    const int section = c.sectionOf(Column::name);
    const int base = c.measuredWidth(section, {rowOf(plain)});
    EXPECT_EQ(c.measuredWidth(section, {rowOf(tagged)}) - base, int(std::ceil(9 + 9 * 0.55 * 2 + 5))) << "three tag dots: 23.9";
    EXPECT_EQ(c.measuredWidth(section, {rowOf(cloud)}) - base, 22) << "the cloud badge";
    EXPECT_EQ(c.measuredWidth(section, {0, 1, 2}), base + 24);
    EXPECT_EQ(c.measuredWidth(section, {7, -1}), c.measuredWidth(section, {})) << "rows out of range are passed over";

    // Small and large: 11- and 13-pixel type, 14- and 26-pixel icons.
    const struct {
        IconSize size;
        int font;
        int icon;
    } sizes[] = {{IconSize::small, 11, 14}, {IconSize::medium, 13, 18}, {IconSize::large, 13, 26}};
    // A folder that may unfold leaves room for the triangle before the icon.
    const int indent = c.hasTree() ? 16 + 4 : 4;
    for (const auto &each : sizes) {
        c.setSizes(each.size);
        const double text = std::ceil(QFontMetricsF(listCellFont(each.font)).horizontalAdvance(name));
        EXPECT_NEAR(c.measuredWidth(section, {rowOf(plain)}), indent + each.icon + 8 + text + 4, 1) << each.icon;
    }
}

// ---- Room for unfolded folders -------------------------------------------------------------------

namespace {

/// Unfolds the row named `name` and waits for its children and the update that shows them.
void unfoldRow(ListPane &list, const QString &name)
{
    const FileItem *item = nullptr;
    for (int row = 0; row < list.coordinator()->rowCount(); ++row) {
        if (const FileItem *each = list.coordinator()->itemAt(row); each && each->name == name)
            item = each;
    }
    ASSERT_TRUE(item);
    list.pane->unfold(*item, false);
    ASSERT_TRUE(waitUntil([&] { return list.pane->outlineLoads().isEmpty() && list.coordinator()->isNested(); }, 20000));
    list.settle();
}

} // namespace

TEST_F(ListColumnWidths, UnfoldingLongNamesWidensNameOnceAndAgainAfterAFold)
{
    for (int at = 0; at < 3; ++at)
        tree.file(QStringLiteral("r/deep/%1%2.txt").arg(at).arg(QString(120, QLatin1Char('w'))));
    tree.file("r/a.txt");
    ListPane list(tree("r"));
    Coordinator *coordinator = list.coordinator();
    const auto others = [&] {
        return widthOf(*coordinator, Column::modified) + widthOf(*coordinator, Column::size) + widthOf(*coordinator, Column::kind);
    };
    const int name = widthOf(*coordinator, Column::name);
    const int before = others();
    const int measured = coordinator->unfoldedRowsMeasured();

    unfoldRow(list, "deep");
    EXPECT_EQ(coordinator->unfoldedRowsMeasured() - measured, 3);
    EXPECT_GT(widthOf(*coordinator, Column::name), name);
    EXPECT_EQ(widthOf(*coordinator, Column::name) - name, before - others()) << "the others gave way";
    EXPECT_TRUE(coordinator->narrowedForNames);
    const int widened = widthOf(*coordinator, Column::name);

    // Another update measures nothing again.
    list.pane->setSelection({platform::fileUrl(tree("r/a.txt"))});
    list.pane->bumpRefreshToken();
    list.settle();
    EXPECT_EQ(coordinator->unfoldedRowsMeasured() - measured, 3);
    EXPECT_EQ(widthOf(*coordinator, Column::name), widened);

    // Folded and unfolded: measured again.
    list.pane->fold(platform::fileUrl(tree("r/deep")), false);
    list.settle();
    unfoldRow(list, "deep");
    EXPECT_EQ(coordinator->unfoldedRowsMeasured() - measured, 6);
}

TEST_F(ListColumnWidths, WidthsSetByHandAreNotTouchedByUnfolding)
{
    tree.file(QStringLiteral("r/deep/%1.txt").arg(QString(120, QLatin1Char('w'))));
    tree.file("r/a.txt");
    ListPane list(tree("r"));
    Coordinator *coordinator = list.coordinator();
    ContextMenuTableView *table = list.view->table();
    doubleClickHandle(table, coordinator, Column::kind);
    ASSERT_TRUE(coordinator->sizedByHand);
    QList<int> before;
    for (int section = 0; section < coordinator->columns().size(); ++section)
        before << coordinator->columnWidth(section);

    unfoldRow(list, "deep");
    QList<int> after;
    for (int section = 0; section < coordinator->columns().size(); ++section)
        after << coordinator->columnWidth(section);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(coordinator->narrowedForNames);
}

TEST_F(ListColumnWidths, AtMostFiveHundredUnfoldedRowsAreMeasured)
{
    for (int at = 0; at < 2000; ++at)
        tree.file(QStringLiteral("r/many/f%1.txt").arg(at, 4, 10, QLatin1Char('0')));
    ListPane list(tree("r"));
    const int measured = list.coordinator()->unfoldedRowsMeasured();
    unfoldRow(list, "many");
    ASSERT_EQ(list.coordinator()->rowCount(), 2001);
    EXPECT_EQ(list.coordinator()->unfoldedRowsMeasured() - measured, Coordinator::kMaxMeasuredRows);
}
