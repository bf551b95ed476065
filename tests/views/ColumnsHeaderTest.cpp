// The pane header and kind chips above the columns: fed from the listing of the column on the
// pane's current folder and from the active column; gone in the mini layout.

#include "ColumnsTestSupport.h"

#include "browser/WindowRegistry.h"
#include "window/widgets/BrowserHeader.h"
#include "window/widgets/ContextMenuPanel.h"
#include "window/widgets/EnvironmentValues.h"
#include "ui/widgets/CapsuleSegments.h"
#include "window/widgets/FilterChipsBar.h"

#include <QtCore/QLocale>
#include <QtGui/QCursor>
#include <QtWidgets/QAbstractButton>

using namespace wf;
using namespace wf::test;

TEST(BrowserHeaderCount, CountTexts)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::pair<int, const char *> cases[] = {{0, "Empty"}, {1, "1 item"}, {2, "2 items"}, {12345, "12,345 items"}};
    for (const auto &[count, text] : cases)
        EXPECT_EQ(BrowserHeader::countText(count), QString::fromLatin1(text)) << count;
    QLocale::setDefault(before);
}

TEST_F(ColumnsTest, HeaderAndChipsFollowTheColumns)
{
    showColumnsOfA();
    if (HasFatalFailure())
        return;

    // Selecting "a" made it the pane's current folder: the header counts the listing of its
    // column (b, x and note.txt), not the root's four items.
    ASSERT_EQ(pane->currentURL(), at(QStringLiteral("a")));
    ASSERT_TRUE(view->currentListing());
    EXPECT_EQ(view->currentListing()->count, 3);
    ASSERT_TRUE(view->header());
    EXPECT_EQ(view->header()->shownCountText(), BrowserHeader::countText(3));

    // With no column focused the chips are the last column's.
    FilterChipsBar *chips = view->chipsBar();
    ASSERT_TRUE(chips);
    EXPECT_EQ(chips->columnFilters(), view->columns()[1].kinds);

    // Focusing the first column brings its chips.
    view->setFocusedColumn(view->columns()[0].id);
    view->renderColumns();
    EXPECT_EQ(chips->columnFilters(), view->columns()[0].kinds);

    // Choosing a chip of the focused "a" column filters it, and the header counts what it shows.
    view->setFocusedColumn(view->columns()[1].id);
    view->renderColumns();
    EXPECT_EQ(chips->columnFilters(), view->columns()[1].kinds);
    CapsuleSegment *folders = chips->chip(KindFilter::folders);
    ASSERT_TRUE(folders) << "a holds folders";
    EXPECT_FALSE(folders->isActive());
    folders->click();
    // The segments write the choice once their highlight has slid there.
    ASSERT_TRUE(waitUntil([&] { return view->columns()[1].filter == KindFilter::folders; }));
    view->renderColumns();
    EXPECT_TRUE(chips->chip(KindFilter::folders)->isActive());
    EXPECT_EQ(view->header()->shownCountText(), BrowserHeader::countText(2)) << "b and x";
}

TEST_F(ColumnsTest, AChipPickedActsOnTheColumnItWasPickedFor)
{
    showColumnsOfA();
    if (HasFatalFailure())
        return;
    FilterChipsBar *chips = view->chipsBar();
    ASSERT_TRUE(chips);
    const QUuid root = view->columns()[0].id;
    const QUuid a = view->columns()[1].id;
    // The focus moves to the first column while the pick's highlight still slides: the pick
    // is written when the slide ends, or at once when the chips turn to the first column.
    for (const bool turnedBeforeTheEnd : {false, true}) {
        SCOPED_TRACE(turnedBeforeTheEnd ? "the chips turn during the slide" : "the slide ends first");
        view->setFocusedColumn(a);
        view->setActiveColumnFilter(KindFilter::all);
        view->renderColumns();
        ASSERT_EQ(chips->columnFilters(), view->columns()[1].kinds);
        CapsuleSegment *folders = chips->chip(KindFilter::folders);
        ASSERT_TRUE(folders);
        folders->click();
        ASSERT_TRUE(chips->segments()->isSliding());
        view->setFocusedColumn(root);
        if (turnedBeforeTheEnd)
            view->renderColumns();
        else
            ASSERT_TRUE(waitUntil([&] { return !chips->segments() || !chips->segments()->isSliding(); }));
        EXPECT_EQ(view->columns()[1].filter, KindFilter::folders) << "the column whose chips were picked";
        EXPECT_EQ(view->columns()[0].filter, KindFilter::all) << "not the one focused since";
        view->renderColumns();
        EXPECT_EQ(chips->columnFilter(), KindFilter::all) << "the chips show the first column's choice";
    }
}

TEST_F(ColumnsTest, TheMiniLayoutHasNoHeaderChipsOrRule)
{
    view->resize(700, 400);
    view->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->headerGroup());
    EXPECT_TRUE(view->headerGroup()->isVisible());
    EnvironmentValues::setMiniLayout(view.get(), true);
    EXPECT_FALSE(view->headerGroup()->isVisible());
    EnvironmentValues::setMiniLayout(view.get(), false);
    EXPECT_TRUE(view->headerGroup()->isVisible());
}

TEST_F(ColumnsTest, TheFileMenuOpensAtTheClickAndOpensNewWindowsThroughTheBridge)
{
    QList<std::optional<QUrl>> opened;
    WindowOpenerBridge::shared().setOpenWindow([&](std::optional<QUrl> folder) -> QWindow * {
        opened << folder;
        return nullptr;
    });
    ContextMenuPanel::shared().clearCallsForTesting();
    QCursor::setPos(QPoint(40, 50));
    const FileItem item = view->columns()[0].shown.first();
    view->showFileContextMenu(item);
    QCursor::setPos(QPoint(400, 300)); // the pointer moves before the menu's turn
    QCoreApplication::processEvents();
    ASSERT_FALSE(ContextMenuPanel::shared().calls().empty());
    EXPECT_EQ(ContextMenuPanel::shared().calls().back().kind, ContextMenuPanel::Call::Kind::fileMenu);
    if (QCursor::pos() == QPoint(400, 300)) { // the offscreen platform may keep no pointer
        EXPECT_EQ(ContextMenuPanel::shared().calls().back().at, QPoint(40, 50));
    }
    const std::optional<FileContextMenuModel> &menu = ContextMenuPanel::shared().lastFileMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->selection.url, item.url);
    ASSERT_TRUE(menu->openInNewWindow);
    menu->openInNewWindow(at(QStringLiteral("a")));
    EXPECT_EQ(opened, (QList<std::optional<QUrl>>{at(QStringLiteral("a"))}));
    ASSERT_TRUE(menu->dismiss);
    menu->dismiss();
    EXPECT_FALSE(ContextMenuPanel::shared().isShowing());
    WindowOpenerBridge::shared().setOpenWindow(WindowOpenerBridge::OpenWindowAction{});
}
