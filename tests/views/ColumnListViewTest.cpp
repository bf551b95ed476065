// One Miller column's table over a real folder of 1,000 files: the update cycle (keyboard
// requests, render key, refresh or selection-only update), echo-free selection, context clicks,
// repeats of held keys, reveals, the keyboard's return after a rename and the row stripes.

#include "ColumnListSupport.h"

#include "model/DeviceImportIndex.h"
#include "terminal/GitStatusService.h"
#include "model/SystemColors.h"
#include "ui/ThemeService.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>

using namespace wf;
using namespace wf::test;

namespace {

class ColumnListUpdate : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        tree = new TempTree;
        fillFolder(*tree, 1000);
        items = new QList<FileItem>(listedItems(tree->path()));
    }
    static void TearDownTestSuite()
    {
        delete items;
        delete tree;
    }

    static TempTree *tree;
    static QList<FileItem> *items;
};

TempTree *ColumnListUpdate::tree = nullptr;
QList<FileItem> *ColumnListUpdate::items = nullptr;

bool activate(QWidget &window)
{
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    return waitUntil([&] { return window.isActiveWindow(); });
}

} // namespace

TEST_F(ColumnListUpdate, KeyboardRequestsAreServedOncePerNewTick)
{
    ASSERT_EQ(items->size(), 1000);
    ColumnList column(*items);
    auto *field = new QLineEdit(&column.window);
    auto *button = new QPushButton(QStringLiteral("Button"), &column.window);
    column.window.layout()->addWidget(field);
    column.window.layout()->addWidget(button);
    ASSERT_TRUE(activate(column.window));

    struct Step {
        const char *name;
        QWidget *focusedBefore; ///< null: nothing focused
        int tick;
        bool force;
        bool tableFocused;
    };
    const Step steps[] = {
        {"tick 0 before any request", nullptr, 0, false, false},
        {"a first request", nullptr, 1, false, true},
        {"the same tick again", nullptr, 1, false, false},
        {"a forced request while a text field types", field, 2, true, false},
        {"a non-forced one while a text field types", field, 3, false, false},
        {"a non-forced one while a button has the keyboard", button, 4, false, false},
        {"a forced one while a button has the keyboard", button, 5, true, true},
        {"the forced tick repeated", nullptr, 5, true, false},
    };
    for (const Step &step : steps) {
        if (QWidget *focused = column.window.focusWidget())
            focused->clearFocus();
        if (step.focusedBefore)
            step.focusedBefore->setFocus();
        QCoreApplication::processEvents();
        column.view.keyboard = ColumnListView::KeyboardRequest{step.tick, step.force};
        column.apply();
        EXPECT_FALSE(column.table->hasFocus()) << step.name << ": served on the next turn, not inside the update";
        QCoreApplication::processEvents();
        EXPECT_EQ(column.table->hasFocus(), step.tableFocused) << step.name;
        EXPECT_EQ(column.coordinator->keyboardTick(), step.tick) << step.name;
    }
}

TEST_F(ColumnListUpdate, ANonForcedRequestWaitsForTheTableToReachAWindow)
{
    ColumnList column(*items);
    column.window.hide();
    column.view.keyboard = ColumnListView::KeyboardRequest{7, false};
    column.apply();
    QCoreApplication::processEvents();
    EXPECT_FALSE(column.table->hasFocus());
    QTest::qWait(120); // two retries pass without a window
    column.window.show();
    ASSERT_TRUE(activate(column.window));
    EXPECT_TRUE(waitUntil([&] { return column.table->hasFocus(); }, 2000)) << "a later retry finds the window";
}

TEST_F(ColumnListUpdate, AppliedSelectionsAreNeverReportedButThePersonsAre)
{
    ColumnList column(*items);
    const QList<QList<int>> selections = {{3}, {3, 4, 5}, {999}, {0, 500, 999}, {}, {10}};
    for (const QList<int> &rows : selections) {
        column.select(rows);
        EXPECT_EQ(column.tableSelection(), rows);
    }
    EXPECT_TRUE(column.reports.isEmpty()) << "the column never echoes what it was given";
    EXPECT_EQ(column.table->verticalScrollBar()->value(), 0) << "and never scrolls to it";

    QTest::mouseClick(column.table->viewport(), Qt::LeftButton, {}, column.rowCentre(2));
    ASSERT_EQ(column.reports.size(), 1);
    EXPECT_EQ(column.reports[0].urls, QSet<QUrl>{column.url(2)});
    EXPECT_FALSE(column.reports[0].isRepeat);
    EXPECT_EQ(column.coordinator->selectedURLs(), QSet<QUrl>{column.url(10)})
        << "the coordinator waits for the columns view's answer";
}

TEST_F(ColumnListUpdate, AHeldDownReportsItsRepeats)
{
    ColumnList column(*items);
    column.select({0});
    column.table->setFocus();
    QTest::keyPress(column.table, Qt::Key_Down);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), /*autorep=*/true);
    QApplication::sendEvent(column.table, &repeat);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), /*autorep=*/true);
    QApplication::sendEvent(column.table, &again);
    ASSERT_EQ(column.reports.size(), 3);
    EXPECT_EQ(column.reports[0].urls, QSet<QUrl>{column.url(1)});
    EXPECT_FALSE(column.reports[0].isRepeat) << "the first move";
    EXPECT_TRUE(column.reports[1].isRepeat);
    EXPECT_EQ(column.reports[2].urls, QSet<QUrl>{column.url(3)});
    EXPECT_TRUE(column.reports[2].isRepeat);
}

TEST_F(ColumnListUpdate, ContextClicksAnnounceAndNeverOpenAMenu)
{
    ColumnList column(QList<FileItem>(items->cbegin(), items->cbegin() + 5), {320, 300});
    column.select({1, 2});
    const auto contextClick = [&](QPoint point) {
        // A right button as the window system sends it: the press, then the menu request.
        QTest::mousePress(column.table->viewport(), Qt::RightButton, {}, point);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, column.table->viewport()->mapToGlobal(point));
        QApplication::sendEvent(column.table->viewport(), &event);
        QTest::mouseRelease(column.table->viewport(), Qt::RightButton, {}, point);
    };

    contextClick(column.rowCentre(2));
    EXPECT_TRUE(column.reports.isEmpty()) << "a row of the selection keeps it";
    EXPECT_EQ(column.events, QStringList{QStringLiteral("menu:") + column.view.items[2].name});
    EXPECT_EQ(column.tableSelection(), (QList<int>{1, 2}));

    column.events.clear();
    contextClick(column.rowCentre(4));
    ASSERT_EQ(column.reports.size(), 1) << "an unselected row is selected alone first";
    EXPECT_EQ(column.reports[0].urls, QSet<QUrl>{column.url(4)});
    EXPECT_FALSE(column.reports[0].isRepeat);
    EXPECT_EQ(column.events, QStringList{QStringLiteral("menu:") + column.view.items[4].name});

    column.events.clear();
    column.reports.clear();
    contextClick(QPoint(40, column.table->viewport()->height() - 10));
    EXPECT_EQ(column.events, QStringList{QStringLiteral("background")});
    EXPECT_TRUE(column.reports.isEmpty());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu of the table's own";
}

TEST_F(ColumnListUpdate, ARevealScrollsOnlyToItemsOfTheColumn)
{
    ColumnList column(*items);
    QScrollBar *bar = column.table->verticalScrollBar();
    column.view.revealURL = platform::fileUrl(tree->path() + QStringLiteral("/elsewhere.txt"));
    column.apply();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(column.revealed, 0) << "an absent URL is ignored";

    column.view.revealURL = column.url(900);
    column.apply();
    EXPECT_EQ(column.revealed, 0) << "called on the next turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(column.revealed, 1);
    const QRect row = column.table->visualRect(column.coordinator->index(900, 0));
    EXPECT_EQ(row.bottom(), column.table->viewport()->height() - 1) << "the least scroll shows the row at the bottom";

    column.apply();
    QCoreApplication::processEvents();
    EXPECT_EQ(column.revealed, 1) << "an unchanged reveal is not served again";
}

TEST_F(ColumnListUpdate, TheRenameFieldFollowsTheRenamingURLAndGivesTheKeyboardBack)
{
    ColumnList column(*items);
    ASSERT_TRUE(activate(column.window));
    column.view.renamingURL = column.url(3);
    column.apply();
    QCoreApplication::processEvents();
    auto *field = qobject_cast<QLineEdit *>(column.table->indexWidget(column.coordinator->index(3, 0)));
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), column.view.items[3].name);
    EXPECT_EQ(column.coordinator->lastRenamingURL(), column.url(3));

    // Typing survives a reload of the rows.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("draft"));
    column.view.items.removeAt(0);
    EXPECT_EQ(column.apply(), ColumnListView::Coordinator::UpdatePath::reload);
    field = qobject_cast<QLineEdit *>(column.table->indexWidget(column.coordinator->index(2, 0)));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("draft"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(column.commits.size(), 1);
    EXPECT_EQ(column.commits[0].second, QStringLiteral("draft"));

    column.view.renamingURL.reset();
    column.apply();
    EXPECT_EQ(column.table->indexWidget(column.coordinator->index(2, 0)), nullptr);
    EXPECT_EQ(column.coordinator->lastRenamingURL(), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(column.table->hasFocus()) << "the keyboard returns to the table";
}

TEST_F(ColumnListUpdate, AListingChangedOnlyInTheMiddleRefreshesAtOnce)
{
    using Path = ColumnListView::Coordinator::UpdatePath;
    struct Case {
        const char *name;
        std::function<void(FileItem &)> change;
        Path path;
    };
    const Case cases[] = {
        {"renamed", [](FileItem &item) {
             item.name = QStringLiteral("renamed.txt");
             item.url = item.url.adjusted(QUrl::RemoveFilename).resolved(QUrl(item.name));
         }, Path::reload},
        {"locked", [](FileItem &item) { item.isLocked = true; }, Path::inPlace},
        {"became a folder", [](FileItem &item) { item.isDirectory = true; }, Path::inPlace},
        {"evicted to the cloud", [](FileItem &item) { item.isCloudEvicted = true; }, Path::inPlace},
        {"an equal copy", [](FileItem &) {}, Path::selectionOnly},
    };
    for (const Case &c : cases) {
        ColumnList column(*items);
        (void)column.paint();
        QList<FileItem> changed = *items;
        c.change(changed[500]);
        column.view.items = changed;
        EXPECT_EQ(column.apply(), c.path) << c.name;
        EXPECT_EQ(column.coordinator->items()[500].name, changed[500].name) << c.name;
        EXPECT_EQ(column.coordinator->items()[500].isLocked, changed[500].isLocked) << c.name;
    }
}

TEST_F(ColumnListUpdate, AnUnchangedUpdateResetsNothingAndRepaintsNoRow)
{
    // Icons asked for by the first paint never come: a late one would repaint its row, under
    // load after the count below is taken, which is no doing of the update's.
    ColumnNameCell::setIconLoaderForTesting([](const QUrl &, std::function<void(const IconImage &)>) {});
    const auto restoreIcons = qScopeGuard([] { ColumnNameCell::setIconLoaderForTesting({}); });
    ColumnList column(*items);
    column.select({4});
    (void)column.paint();
    QCoreApplication::processEvents();
    QSignalSpy resets(column.coordinator.get(), &QAbstractItemModel::modelAboutToBeReset);
    const int hashes = column.coordinator->itemHashes();
    const int painted = column.coordinator->delegate()->paintedRows();

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(column.apply(), ColumnListView::Coordinator::UpdatePath::selectionOnly);
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(column.coordinator->itemHashes(), hashes) << "the same shared list is not hashed again";
    EXPECT_EQ(column.coordinator->delegate()->paintedRows(), painted) << "no row repainted";

    // A new git status or device-import index repaints in place.
    GitStatusService::shared().setStatusForTesting(column.url(1), GitStatusService::Status::modified);
    EXPECT_EQ(column.apply(), ColumnListView::Coordinator::UpdatePath::inPlace);
    GitStatusService::shared().setStatusForTesting(column.url(1), std::nullopt);
    DeviceImportIndex::shared().setImported({{QStringLiteral("phone"), {QUrl(QStringLiteral("wrenfold-device://phone/a"))}}});
    EXPECT_EQ(column.apply(), ColumnListView::Coordinator::UpdatePath::inPlace);
    DeviceImportIndex::shared().setImported({});
    EXPECT_EQ(resets.count(), 0);
}

// The columns view hands the table a URL index and hash made beforehand (on the pool for a big
// folder): the table takes them for the very list they were made from and hashes nothing
// itself, and never takes the index of another list, however alike.
TEST_F(ColumnListUpdate, RowsMadeBeforehandServeOnlyTheirOwnList)
{
    ColumnList column(*items);
    const int hashes = column.coordinator->itemHashes();

    QList<FileItem> reversed(items->crbegin(), items->crend());
    column.view.items = reversed;
    column.view.rows = ColumnRows::of(reversed);
    EXPECT_EQ(column.apply(), ColumnListView::Coordinator::UpdatePath::reload);
    EXPECT_EQ(column.coordinator->itemHashes(), hashes) << "the hash came with the rows";
    EXPECT_EQ(column.coordinator->rowOf(reversed.constFirst().url), 0);
    EXPECT_EQ(column.coordinator->rowOf(reversed.constLast().url), reversed.size() - 1);

    // Rows made for an equal list that is not this one: the table makes its own.
    QList<FileItem> again(items->cbegin(), items->cend());
    column.view.items = again;
    column.view.rows = ColumnRows::of(QList<FileItem>(reversed.crbegin(), reversed.crend()));
    EXPECT_EQ(column.apply(), ColumnListView::Coordinator::UpdatePath::reload);
    EXPECT_EQ(column.coordinator->itemHashes(), hashes + 1);
    EXPECT_EQ(column.coordinator->rowOf(again.constFirst().url), 0);

    // Stale rows of another order are not taken either.
    QList<FileItem> shifted = again;
    shifted.move(0, shifted.size() - 1);
    column.view.items = shifted;
    EXPECT_EQ(column.apply(), ColumnListView::Coordinator::UpdatePath::reload);
    EXPECT_EQ(column.coordinator->rowOf(shifted.constFirst().url), 0);
    EXPECT_EQ(column.coordinator->rowOf(again.constFirst().url), shifted.size() - 1);
}

TEST_F(ColumnListUpdate, ASelectionOnlyUpdateRepaintsTheChangedRowsAlone)
{
    // As above: a late icon of the first paint would repaint a row the update never touched.
    ColumnNameCell::setIconLoaderForTesting([](const QUrl &, std::function<void(const IconImage &)>) {});
    const auto restoreIcons = qScopeGuard([] { ColumnNameCell::setIconLoaderForTesting({}); });
    ColumnList column(*items);
    column.select({2});
    (void)column.paint();
    QCoreApplication::processEvents();
    const int painted = column.coordinator->delegate()->paintedRows();
    column.view.selectedURLs = {column.url(5)};
    EXPECT_EQ(column.apply(), ColumnListView::Coordinator::UpdatePath::selectionOnly);
    QCoreApplication::processEvents();
    EXPECT_EQ(column.coordinator->delegate()->paintedRows() - painted, 2) << "the row left and the row selected";
    EXPECT_EQ(column.tableSelection(), QList<int>{5});
}

TEST_F(ColumnListUpdate, OddRowsCarryAFaintRoundedStripe)
{
    ColumnList column(QList<FileItem>(items->cbegin(), items->cbegin() + 6), {320, 300});
    const QImage image = column.paint();
    const auto pixel = [&](int row, int x) {
        const QRect rect = column.table->visualRect(column.coordinator->index(row, 0));
        return image.pixelColor(x, rect.center().y());
    };
    const int x = column.table->viewport()->width() - 60; // beside the name, before the trailing edge
    const QColor even = pixel(2, x);
    const QColor odd = pixel(3, x);
    EXPECT_LT(odd.lightness(), even.lightness()) << "the 4th row is striped";
    EXPECT_LE(even.lightness() - odd.lightness(), 10) << "faintly";
    EXPECT_EQ(pixel(3, 3), pixel(2, 3)) << "inset from the side";
    const QRect third = column.table->visualRect(column.coordinator->index(3, 0));
    EXPECT_EQ(image.pixelColor(x, third.top()), even) << "inset from the top";
}
