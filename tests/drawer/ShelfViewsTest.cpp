// The Shelf's capsule, card and rail over the real Shelf filled with real files: what they
// show for a few and for many items, the gestures on tiles and rows, the Move and Copy buttons
// acting on a real pane, the rail's menu, and what keyboards and screen readers reach.

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "drawer/ShelfService.h"
#include "drawer/widgets/ShelfIsland.h"
#include "drawer/widgets/ShelfRail.h"
#include "operations/widgets/TransferGauges.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "ui/widgets/PillButton.h"

#include "support/ShelfItems.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

class ShelfViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        ShelfService::shared().clear();
        ShelfService::shared().setPosition(ShelfService::Position::floating);
    }
    void TearDown() override
    {
        ShelfService::shared().clear();
        ShelfService::shared().setPosition(ShelfService::Position::floating);
        platform::DefaultsStore::setShared(nullptr);
    }

    /// `count` real files, made and built into items at once (no wait for the pool).
    QList<ShelfService::Item> files(int count, const QString &prefix = QStringLiteral("f"))
    {
        QList<ShelfService::Item> items;
        for (int i = 0; i < count; ++i)
            items.append(ShelfService::Item::make(platform::fileUrl(tree.file(QStringLiteral("src/%1%2.txt").arg(prefix).arg(i), "x"))));
        return items;
    }
    static QList<QUrl> urlsOf(const QList<ShelfService::Item> &items)
    {
        QList<QUrl> urls;
        for (const ShelfService::Item &item : items)
            urls.append(item.url);
        return urls;
    }
    /// Keeps a picture of `widget` as `name`.png when WF_SHOT_DIR names a folder.
    static void shoot(QWidget &widget, const QString &name)
    {
        const QImage image = widget.grab().toImage();
        EXPECT_FALSE(image.isNull());
        if (const QString dir = qEnvironmentVariable("WF_SHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(dir + u'/' + name + QStringLiteral(".png"));
        }
    }

    platform::MemoryDefaultsStore defaults;
    TempTree tree;
    ShelfService &shelf = ShelfService::shared();
};

TEST_F(ShelfViewsTest, TheCapsuleShowsTheFirstThreeAndCountsTheRest)
{
    struct Case {
        int items;
        qsizetype thumbs;
        QString more; ///< empty: no "+"
    };
    const Case cases[] = {{1, 1, {}}, {3, 3, {}}, {4, 3, QStringLiteral("+1")}, {10, 3, QStringLiteral("+7")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.items);
        const QList<ShelfService::Item> items = files(c.items, QStringLiteral("c%1-").arg(c.items));
        shelf.setItemsForTesting(items);
        ShelfCapsule capsule(nullptr);
        capsule.resize(capsule.sizeHint());
        EXPECT_EQ(capsule.sizeHint().height(), 54);
        EXPECT_EQ(capsule.thumbs().size(), c.thumbs);
        EXPECT_EQ(capsule.more() ? capsule.more()->text() : QString(), c.more);
        EXPECT_EQ(capsule.findChild<QLabel *>(QStringLiteral("shelf.summary"))->text(), shelf.summary());
        if (c.items == 10)
            shoot(capsule, QStringLiteral("shelf-capsule-10"));
        // The first items, in Shelf order: the thumbs are laid out left to right.
        const QList<ShelfThumb *> thumbs = capsule.thumbs();
        for (qsizetype i = 1; i < thumbs.size(); ++i)
            EXPECT_LT(thumbs.at(i - 1)->x(), thumbs.at(i)->x());
        capsule.openButton()->click();
        EXPECT_TRUE(shelf.isExpanded()) << "the round button opens the card";
        shelf.setExpanded(false);
    }
}

TEST_F(ShelfViewsTest, TheEmptyCardInvitesAndDisablesItsFooter)
{
    shelf.setExpanded(true);
    ShelfCard card(nullptr);
    card.resize(card.sizeHint());
    card.show();
    ASSERT_TRUE(waitUntil([&] { return card.isVisible(); }));
    EXPECT_TRUE(card.findChild<QWidget *>(QStringLiteral("shelf.emptyNote"))->isVisible());
    EXPECT_EQ(card.findChild<QLabel *>(QStringLiteral("shelf.empty"))->text(),
              QStringLiteral("Drag files here to collect them from anywhere, then drop them all at once."));
    EXPECT_FALSE(card.tiles()->isVisible());
    EXPECT_FALSE(card.clearButton()->isEnabled());
    EXPECT_FALSE(card.copyButton()->isEnabled());
    EXPECT_FALSE(card.moveButton()->isEnabled());
    EXPECT_DOUBLE_EQ(card.moveButton()->drawnOpacity(), 0.45);
    EXPECT_EQ(card.tileArea()->height(), ShelfTileView::kMinimumHeight);
    shoot(card, QStringLiteral("shelf-card-empty"));
}

TEST_F(ShelfViewsTest, TheTileAreaGrowsWithItsRowsUpTo248ThenScrolls)
{
    shelf.setExpanded(true);
    shelf.setItemsForTesting(files(3));
    ShelfCard card(nullptr);
    card.resize(ShelfCard::kIdealWidth, card.sizeHint().height());
    card.show();
    ASSERT_TRUE(waitUntil([&] { return card.tiles()->isVisible(); }));
    // One row: the tile's height and the padding above and below.
    EXPECT_EQ(card.tileArea()->height(), std::max(ShelfTileView::kMinimumHeight, ShelfTileView::kTileSize.height() + 28));
    EXPECT_TRUE(card.clearButton()->isEnabled());
    EXPECT_DOUBLE_EQ(card.moveButton()->drawnOpacity(), 1.0);
    // Items with a file record show their thumbnails, made as their tiles are painted.
    ASSERT_TRUE(waitUntil([&] {
        card.tiles()->viewport()->repaint();
        return card.tiles()->thumbnailCount() == 3;
    }, 20000));
    shoot(card, QStringLiteral("shelf-card-few"));

    shelf.setItemsForTesting(files(40, QStringLiteral("many")));
    card.resize(ShelfCard::kIdealWidth, card.sizeHint().height());
    ASSERT_TRUE(waitUntil([&] { return card.tileArea()->height() == ShelfTileView::kMaximumHeight; }));
    ASSERT_TRUE(waitUntil([&] { return card.tiles()->verticalScrollBar()->isVisible(); })) << "scroll bars only once it scrolls";
    EXPECT_GT(card.tiles()->verticalScrollBar()->maximum(), 0);
    shoot(card, QStringLiteral("shelf-card-many"));
}

TEST_F(ShelfViewsTest, AShelfOfFiveThousandPaintsOnlyWhatIsInView)
{
    QList<QUrl> urls;
    for (int i = 0; i < 5000; ++i)
        urls.append(platform::fileUrl(QStringLiteral("/nonexistent/shelf/%1.txt").arg(i)));
    shelf.setItemsForTesting(bareShelfItems(urls));
    shelf.setExpanded(true);
    ShelfCard card(nullptr);
    card.resize(ShelfCard::kIdealWidth, card.sizeHint().height());
    card.show();
    ASSERT_TRUE(waitUntil([&] { return card.tiles()->isVisible(); }));
    // The list lays its items out a moment after it is shown.
    ASSERT_TRUE(waitUntil([&] {
        card.tiles()->viewport()->repaint();
        return card.tiles()->paintedTileCount() > 0;
    }, 20000));
    const int columns = (card.tiles()->viewport()->width()) / (ShelfTileView::kTileSize.width() + ShelfTileView::kSpacing) + 1;
    const int rows = ShelfTileView::kMaximumHeight / (ShelfTileView::kTileSize.height() + ShelfTileView::kSpacing) + 2;
    EXPECT_GT(card.tiles()->paintedTileCount(), 0);
    EXPECT_LE(card.tiles()->paintedTileCount(), columns * rows) << "what is visible plus one row";
    EXPECT_TRUE(card.findChildren<ShelfThumb *>().isEmpty()) << "no widget per tile";
}

TEST_F(ShelfViewsTest, TilesSelectAndTakeOff)
{
    const QList<ShelfService::Item> items = files(3);
    shelf.setItemsForTesting(items);
    shelf.setExpanded(true);
    ShelfCard card(nullptr);
    card.resize(ShelfCard::kIdealWidth, card.sizeHint().height());
    card.show();
    ASSERT_TRUE(waitUntil([&] { return card.tiles()->isVisible(); }));
    ShelfTileView *tiles = card.tiles();
    const auto centre = [&](int row) { return tiles->visualRect(tiles->model()->index(row, 0)).center(); };

    QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, centre(0));
    EXPECT_EQ(shelf.selection(), QSet<QUrl>{items.at(0).url}) << "a plain click";
    QTest::mouseClick(tiles->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(2));
    EXPECT_EQ(shelf.selection(), (QSet<QUrl>{items.at(0).url, items.at(2).url})) << "Ctrl extends";
    QTest::mouseClick(tiles->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(0));
    EXPECT_EQ(shelf.selection(), QSet<QUrl>{items.at(2).url}) << "Shift toggles";
    QTest::mouseDClick(tiles->viewport(), Qt::LeftButton, {}, centre(1));
    EXPECT_TRUE(QFile::exists(platform::localPathOrEmpty(items.at(1).url))) << "a double click opens nothing";

    // A selected tile's remove button works with the pointer elsewhere.
    shelf.select(items.at(2).url, false);
    ASSERT_EQ(shelf.selection(), QSet<QUrl>{items.at(2).url});
    QTest::mouseMove(tiles->viewport(), QPoint(tiles->viewport()->width() - 2, tiles->viewport()->height() - 2));
    const QRect remove = tiles->removeButtonRect(tiles->model()->index(2, 0));
    QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, remove.center());
    EXPECT_EQ(shelf.urls(), (QList<QUrl>{items.at(0).url, items.at(1).url}));
    EXPECT_TRUE(QFile::exists(platform::localPathOrEmpty(items.at(2).url))) << "the file stays";

    shelf.remove(items.at(0).url);
    shelf.remove(items.at(1).url);
    EXPECT_TRUE(shelf.isExpanded()) << "the card stays open";
    EXPECT_TRUE(card.findChild<QWidget *>(QStringLiteral("shelf.emptyNote"))->isVisible());
}

TEST_F(ShelfViewsTest, MoveHereMovesTheSelectionIntoTheActivePane)
{
    const QString folder = tree.dir(QStringLiteral("dst"));
    AppState app(platform::fileUrl(folder));
    ASSERT_TRUE(app.activeBrowser());
    const QList<ShelfService::Item> items = files(5);
    shelf.setItemsForTesting(items);
    shelf.select(items.at(1).url, false);
    shelf.select(items.at(3).url, true);
    shelf.setExpanded(true);
    ShelfCard card(&app);
    card.moveButton()->mainPart()->click();
    ASSERT_TRUE(waitUntil([&] { return shelf.items().size() == 3; }, 20000));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/f1.txt")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/f3.txt")));
    EXPECT_TRUE(QFile::exists(tree(QStringLiteral("src/f0.txt"))));
    EXPECT_EQ(shelf.urls(), (QList<QUrl>{items.at(0).url, items.at(2).url, items.at(4).url}));

    // A Move Here that empties the Shelf closes it.
    card.moveButton()->mainPart()->click();
    ASSERT_TRUE(waitUntil([&] { return shelf.items().isEmpty(); }, 20000));
    EXPECT_FALSE(shelf.isExpanded());
    EXPECT_EQ(card.moveButton()->menu()->actions().size(), 3);
    QStringList titles;
    for (QAction *action : card.moveButton()->menu()->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Move Here"), QStringLiteral("Copy Here"), QStringLiteral("Make Alias Here")}));
}

TEST_F(ShelfViewsTest, TheRailShowsTheLastItemsAndItsMenu)
{
    shelf.setPosition(ShelfService::Position::rightEdge);
    struct Case {
        int items;
        int fileSlots;
        QString overflow;
    };
    const Case cases[] = {{4, 4, {}}, {5, 3, QStringLiteral("+2")}, {12, 3, QStringLiteral("+9")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.items);
        const QList<ShelfService::Item> items = files(c.items, QStringLiteral("r%1-").arg(c.items));
        shelf.setItemsForTesting(items);
        ShelfRail rail(nullptr);
        ASSERT_EQ(rail.fileSlots().size(), c.fileSlots);
        EXPECT_EQ(rail.overflowSlot() ? rail.overflowSlot()->label() : QString(), c.overflow);
        if (rail.overflowSlot()) {
            EXPECT_EQ(rail.overflowSlot()->toolTip(), QStringLiteral("Show all"));
        }
        // The last items when they do not all fit.
        EXPECT_EQ(rail.fileSlots().last()->url(), items.last().url);
        EXPECT_EQ(rail.fileSlots().first()->toolTip(), items.at(c.items - c.fileSlots).name);
        EXPECT_EQ(rail.shelfSlot()->badge(), c.items);
        EXPECT_EQ(rail.actionSlots().size(), 3);
        QAction *selectAll = nullptr;
        for (QAction *action : rail.menu()->actions()) {
            if (action->text() == QStringLiteral("Select All in Shelf"))
                selectAll = action;
        }
        ASSERT_TRUE(selectAll);
        EXPECT_TRUE(selectAll->isEnabled());
        selectAll->trigger();
        EXPECT_EQ(shelf.selection().size(), c.items);
    }
    shelf.clear();
    ShelfRail empty(nullptr);
    EXPECT_EQ(empty.shelfSlot()->badge(), 0);
    EXPECT_TRUE(empty.fileSlots().isEmpty());
    QStringList rows;
    for (QAction *action : empty.menu()->actions())
        rows << (action->isSeparator() ? (action->text().isEmpty() ? QStringLiteral("-") : QStringLiteral("[") + action->text() + u']')
                                       : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"))
                                             + (action->isChecked() ? QStringLiteral(" *") : QString()));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Clear Shelf (off)"), QStringLiteral("Select All in Shelf (off)"), QStringLiteral("-"),
                                 QStringLiteral("[Position]"), QStringLiteral("Right Edge *"), QStringLiteral("Floating")}));
}

TEST_F(ShelfViewsTest, RowsAndFileSlotsTakeOffWhatTheyShowWhileHovered)
{
    shelf.setPosition(ShelfService::Position::rightEdge);
    const QList<ShelfService::Item> items = files(3);
    shelf.setItemsForTesting(items);
    shelf.setExpanded(true);
    ShelfRail rail(nullptr);
    rail.resize(rail.sizeHint());
    rail.show();
    RailFileSlot *slot = rail.fileSlots().first();
    EXPECT_FALSE(slot->removeButton()->isVisibleTo(slot)) << "hidden until hovered";
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(slot, &enter);
    ASSERT_TRUE(slot->removeButton()->isVisibleTo(slot));
    EXPECT_EQ(slot->removeButton()->accessibleName(), QStringLiteral("Take off the Shelf"));
    slot->removeButton()->click();
    EXPECT_EQ(shelf.urls(), (QList<QUrl>{items.at(1).url, items.at(2).url}));
    EXPECT_EQ(rail.fileSlots().size(), 2);

    ShelfRow *row = rail.list()->rows().first();
    QApplication::sendEvent(row, &enter);
    ASSERT_TRUE(row->removeButton()->isVisibleTo(row));
    row->removeButton()->click();
    EXPECT_EQ(shelf.urls(), QList<QUrl>{items.at(2).url});
    EXPECT_EQ(rail.list()->rows().size(), 1);
    EXPECT_TRUE(QFile::exists(platform::localPathOrEmpty(items.at(0).url))) << "the files stay";
    EXPECT_TRUE(QFile::exists(platform::localPathOrEmpty(items.at(1).url)));
}

TEST_F(ShelfViewsTest, TheRailsListOpensLeftwardAndFloatingKeepsItOpen)
{
    shelf.setPosition(ShelfService::Position::rightEdge);
    shelf.setItemsForTesting(files(2));
    ShelfRail rail(nullptr);
    const QSize closed = rail.sizeHint();
    EXPECT_EQ(closed.width(), ShelfRail::railWidth);
    rail.shelfSlot()->click();
    ASSERT_TRUE(shelf.isExpanded());
    ASSERT_TRUE(rail.list());
    EXPECT_EQ(rail.sizeHint().width(), closed.width() + 300);
    EXPECT_EQ(rail.list()->rows().size(), 2);
    rail.resize(rail.sizeHint());
    shoot(rail, QStringLiteral("shelf-rail-list"));

    // The last item taken off: the rail stays with its header and disabled buttons.
    shelf.setItemsForTesting({});
    EXPECT_TRUE(rail.list());
    EXPECT_TRUE(rail.list()->rows().isEmpty());

    // Floating: the Shelf leaves the rail and stays open, as the island's card.
    for (QAction *action : rail.menu()->actions()) {
        if (action->text() == QStringLiteral("Floating"))
            action->trigger();
    }
    EXPECT_EQ(shelf.position(), ShelfService::Position::floating);
    EXPECT_EQ(defaults.stringValue(ShelfService::kPositionKey), QStringLiteral("floating"));
    EXPECT_TRUE(shelf.isExpanded());
}

TEST_F(ShelfViewsTest, KeyboardAndScreenReaders)
{
    const QString folder = tree.dir(QStringLiteral("dst"));
    AppState app(platform::fileUrl(folder));
    const QList<ShelfService::Item> items = files(2);
    shelf.setItemsForTesting(items);
    tree.file(QStringLiteral("src/gone.txt"), "g");
    ShelfService::Item gone = ShelfService::Item::make(platform::fileUrl(tree(QStringLiteral("src/gone.txt"))));
    QFile::remove(tree(QStringLiteral("src/gone.txt")));
    gone.isMissing = true;
    shelf.setItemsForTesting(items + QList<ShelfService::Item>{gone});
    shelf.setExpanded(true);
    ShelfCard card(&app);
    card.resize(ShelfCard::kIdealWidth, card.sizeHint().height());
    card.show();
    card.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return card.isActiveWindow(); }, 20000));

    // Tab reaches the Move button's main part.
    QWidget *main = card.moveButton()->mainPart();
    card.tiles()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return card.tiles()->hasFocus(); }));
    card.tiles()->selectionModel()->setCurrentIndex(card.tiles()->model()->index(1, 0), QItemSelectionModel::NoUpdate);
    for (int presses = 0; presses < 20 && QApplication::focusWidget() != main; ++presses)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), main);
    // The tile that was current no longer reads as focused beside the button; back in the
    // tiles, the keyboard stands on it again.
    QAccessibleInterface *tileList = QAccessible::queryAccessibleInterface(card.tiles());
    ASSERT_TRUE(tileList);
    for (int i = 0; i < tileList->childCount(); ++i)
        EXPECT_FALSE(tileList->child(i) && tileList->child(i)->state().focused) << "tile " << i;
    card.tiles()->setFocus(Qt::BacktabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return card.tiles()->hasFocus(); }));
    EXPECT_EQ(card.tiles()->currentIndex().row(), 1);
    main->setFocus(Qt::TabFocusReason);
    QAccessibleInterface *move = QAccessible::queryAccessibleInterface(main);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->text(QAccessible::Name), QStringLiteral("Move Here"));
    EXPECT_EQ(move->role(), QAccessible::Button);

    // Space on a focused tile selects it; Ctrl+Space extends.
    ShelfTileView *tiles = card.tiles();
    tiles->setFocus();
    tiles->setCurrentIndex(tiles->model()->index(1, 0));
    QTest::keyClick(tiles, Qt::Key_Space);
    EXPECT_EQ(shelf.selection(), QSet<QUrl>{items.at(1).url});
    tiles->setCurrentIndex(tiles->model()->index(0, 0));
    QTest::keyClick(tiles, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(shelf.selection(), (QSet<QUrl>{items.at(0).url, items.at(1).url}));

    // Names, descriptions and selected states as a screen reader reads them.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(tiles);
    ASSERT_TRUE(list);
    QStringList read;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface *tile = list->child(i);
        if (!tile || tile->role() != QAccessible::ListItem)
            continue;
        read << tile->text(QAccessible::Name) + u'|' + tile->text(QAccessible::Description)
                    + (tile->state().selected ? QStringLiteral("|selected") : QString());
    }
    EXPECT_EQ(read, (QStringList{items.at(0).name + u'|' + items.at(0).subtitle + QStringLiteral("|selected"),
                                 items.at(1).name + u'|' + items.at(1).subtitle + QStringLiteral("|selected"),
                                 QStringLiteral("gone.txt|Missing")}));

    // The rail's rows read the same way, and Space selects there too.
    shelf.setPosition(ShelfService::Position::rightEdge);
    ShelfRail rail(&app);
    rail.show();
    ASSERT_TRUE(rail.list());
    const QList<ShelfRow *> rows = rail.list()->rows();
    ASSERT_EQ(rows.size(), 3);
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(rows.at(2));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("gone.txt"));
    EXPECT_EQ(row->text(QAccessible::Description), QStringLiteral("Missing"));
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_FALSE(row->state().selected);
    rows.at(2)->setFocus();
    QTest::keyClick(rows.at(2), Qt::Key_Space);
    EXPECT_EQ(shelf.selection(), QSet<QUrl>{gone.url});
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(rows.at(2))->state().selected);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(rail.shelfSlot())->text(QAccessible::Name), QStringLiteral("Shelf"));
}

TEST_F(ShelfViewsTest, DropsAreTakenAsCopiesAndNeverAsMoves)
{
    const QUrl copied = platform::fileUrl(tree.file(QStringLiteral("copied.txt"), "c"));
    const QUrl movedOnly = platform::fileUrl(tree.file(QStringLiteral("moved-only.txt"), "m"));
    ShelfCapsule capsule(nullptr);
    capsule.resize(capsule.sizeHint());
    const auto files = [](const QUrl &file) {
        return [file] {
            auto *data = new QMimeData;
            data->setUrls({file});
            return data;
        };
    };
    const auto text = [] {
        auto *data = new QMimeData;
        data->setText(QStringLiteral("some words"));
        return data;
    };
    struct Case {
        const char *name;
        std::function<QMimeData *()> data;
        Qt::DropActions offered;
        bool accepted;
    };
    const Case cases[] = {
        {"copy or move", files(copied), Qt::CopyAction | Qt::MoveAction, true},
        {"move only", files(movedOnly), Qt::MoveAction, false},
        {"text", text, Qt::CopyAction | Qt::MoveAction, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QMimeData> data(c.data());
        QDragEnterEvent enter(QPoint(10, 10), c.offered, data.get(), Qt::LeftButton, {});
        enter.setAccepted(false);
        QApplication::sendEvent(&capsule, &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);
        EXPECT_DOUBLE_EQ(capsule.scale(), c.accepted ? 1.04 : 1.0) << "grown exactly while a file drag is over it";
        if (c.accepted) {
            EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        }
        QDragLeaveEvent leave;
        QApplication::sendEvent(&capsule, &leave);
        EXPECT_DOUBLE_EQ(capsule.scale(), 1.0);
        QDropEvent drop(QPointF(10, 10), c.offered, data.get(), Qt::LeftButton, {});
        drop.setAccepted(false);
        // Straight to the capsule: the application's own delivery of a drop looks for the drag
        // this synthetic event never began.
        static_cast<QObject &>(capsule).event(&drop);
        EXPECT_EQ(drop.isAccepted(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "never a move";
        }
    }
    ASSERT_TRUE(waitUntil([&] { return shelf.items().size() == 1; }, 20000));
    EXPECT_EQ(shelf.urls(), QList<QUrl>{copied});
    EXPECT_TRUE(QFile::exists(platform::localPathOrEmpty(copied)));
    EXPECT_TRUE(QFile::exists(platform::localPathOrEmpty(movedOnly)));
}

} // namespace
// "Copy Here" wears the card's button style, as "Clear" beside it does: a capsule, not a
// plain square button.
TEST_F(ShelfViewsTest, CopyHereIsACapsuleAsTheCardsOtherButtons)
{
    shelf.setExpanded(true);
    shelf.setItemsForTesting(files(2));
    ShelfCard card(nullptr);
    card.resize(ShelfCard::kIdealWidth, card.sizeHint().height());
    card.show();
    ASSERT_TRUE(waitUntil([&] { return card.isVisible() && card.copyButton()->isEnabled(); }));
    EXPECT_EQ(card.copyButton()->style(), card.clearButton()->style());
    EXPECT_EQ(card.copyButton()->text(), QStringLiteral("Copy Here"));
    EXPECT_EQ(card.copyButton()->height(), card.clearButton()->height()) << "one row of buttons of one height";
}

} // namespace wf::test
