/*
 * Drives a real ContentView over a real AppState and checks what the window shows: which title
 * row, sidebar form, pane area, Shelf rail and toast appear, where they lie and how they move.
 * Each test builds the AppState first and the view second, so the view, which holds a pointer to
 * the state, is destroyed before it. Tests change the state or send input, then read the view's
 * widgets, either at once where the change is synchronous or after a bounded wait where an
 * animation or delay lies between. Process-wide services are shared between tests, so those that
 * fill them also empty them.
 */
#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/PaneLayout.h"
#include "browser/widgets/BrowserView.h"
#include "drawer/ShelfService.h"
#include "model/MountTable.h"
#include "drawer/widgets/ShelfRail.h"
#include "operations/widgets/ComparisonBar.h"
#include "operations/widgets/ComparisonView.h"
#include "platform/DefaultsStore.h"
#include "sidebar/StartPage.h"
#include "sidebar/widgets/SidebarRailView.h"
#include "sidebar/widgets/SidebarResizeHandle.h"
#include "support/MouseDrags.h"
#include "sidebar/widgets/SidebarView.h"
#include "window/PaneSlot.h"
#include "ui/widgets/FadeOutSnapshot.h"
#include "workspaces/WorkspacesService.h"
#include "window/widgets/CompareToolbarButton.h"
#include "window/widgets/ContentView.h"
#include "window/widgets/EdgeTransition.h"
#include "window/widgets/EnvironmentValues.h"
#include "window/widgets/MiniTitleBar.h"
#include "window/widgets/MultiPaneSplitView.h"
#include "window/widgets/PaneLayoutPickerButton.h"
#include "window/widgets/PaneView.h"
#include "window/widgets/StatusBar.h"
#include "window/ToolbarLayoutStore.h"
#include "window/widgets/TopToolbar.h"
#include "platform/TimeSource.h"
#include "ui/WindowMotion.h"
#include "workspaces/widgets/WorkspaceToastView.h"

#include "support/ShelfItems.h"
#include "support/TestSupport.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QVariantAnimation>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <utility>

namespace wf::test {
namespace {

// Gives a test its own settings store in memory and a temporary folder tree. The store is
// installed as the shared one for the length of the test, so a setting written through `defaults`
// reaches the state and the view as a saved setting would, and nothing carries over through it to
// the next test.
class ContentViewTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    TempTree tree;

    void SetUp() override
    {
        // The store has to be in place first: the toolbar items set next, and the state and view a
        // test builds later, are to work with this store and not with one left from elsewhere.
        platform::DefaultsStore::setShared(&defaults);
        // Compare and the pane layout picker are toolbar items the default list leaves out.
        ToolbarLayoutStore::shared().setItems({ToolbarItemID::compare, ToolbarItemID::split});
    }
    void TearDown() override
    {
        // Widgets let go with deleteLater are destroyed here, while the shared store still points
        // at a living object. The fixture's own store goes away after TearDown, so the shared
        // pointer is cleared last, once those destructors have run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::DefaultsStore::setShared(nullptr);
    }
};

// Finds the compare button in the toolbar the view has now. Gives null when there is no toolbar,
// as in the mini layout, or when the item is not in it. The title row can be replaced, and its
// toolbar with it, so a result kept across such a change may belong to the old row.
CompareToolbarButton *compareIn(const ContentView &view)
{
    return view.toolbar() ? view.toolbar()->findChild<CompareToolbarButton *>(QStringLiteral("toolbar.compare")) : nullptr;
}

/// Reveals or hides the compact sidebar and waits out the delay the window state puts
/// before it.
void revealNow(AppState &app, bool revealed)
{
    // The state takes the new value only after its delay, so the wait runs the event loop until it
    // does, for up to two seconds. When the value is already the wanted one the wait ends at its
    // first look, which lets table cases pass false without cost.
    app.setCompactSidebarRevealed(revealed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.compactSidebarRevealed() == revealed; }, 2000));
}

// The merged row needs a single unpinned tab and a main column of at least 380 px; 379 and 380
// stand on either side of that edge. Otherwise the tab bar has a row of its own, except in the
// mini layout, whose title bar is used whatever the tabs and the width are. The sidebar is hidden
// so that the main column is as wide as the view.
TEST_F(ContentViewTest, TitleRowFollowsTabsModeAndMainColumnWidth)
{
    struct Case {
        const char *name;
        LayoutMode mode;
        int tabs;
        bool pinned;
        int mainWidth;
        const char *row;
        std::optional<bool> titleAccessories; ///< none: no toolbar row
    };
    const Case cases[] = {
        {"one tab, wide", LayoutMode::regular, 1, false, 900, "mergedTitleRow", true},
        {"one tab, just room", LayoutMode::regular, 1, false, 380, "mergedTitleRow", true},
        {"one tab, too narrow", LayoutMode::regular, 1, false, 379, "tabBarTitleRow", false},
        {"two tabs", LayoutMode::regular, 2, false, 900, "tabBarTitleRow", false},
        {"pinned tab", LayoutMode::floating, 1, true, 900, "tabBarTitleRow", false},
        {"mini", LayoutMode::mini, 1, false, 900, "miniTitleBar", std::nullopt},
        {"mini, two tabs", LayoutMode::mini, 2, false, 379, "miniTitleBar", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
        app.setSidebarVisible(false);
        app.setLayoutMode(c.mode);
        // The state starts with one tab, so the count begins at 1: a case of two tabs adds one and
        // a case of one tab adds none.
        for (int i = 1; i < c.tabs; ++i)
            app.addTab(QUrl::fromLocalFile(tree.dir(QStringLiteral("b"))));
        if (c.pinned)
            app.pinTab(app.tabs().front()->id());
        ContentView view(&app);
        view.resize(c.mainWidth, 500);
        view.show();
        ASSERT_TRUE(view.titleRow());
        EXPECT_EQ(view.titleRow()->objectName(), QLatin1String(c.row));
        // Room depends on the width alone, not on the row chosen. The pinned tab at 900 px has
        // room yet shows the tab bar row, and the mini case at 379 px has none and still shows its
        // title bar.
        EXPECT_EQ(view.roomForMergedRow(), c.mainWidth >= 380);
        // An assertion rather than an expectation, because the next lines go through the toolbar
        // pointer, which is null for the mini cases.
        ASSERT_EQ(view.toolbar() != nullptr, c.titleAccessories.has_value());
        if (c.titleAccessories) {
            EXPECT_EQ(view.toolbar()->titleAccessories(), *c.titleAccessories);
            EXPECT_GE(view.titleRowHeight(), TopToolbar::minimumRowHeight);
            EXPECT_TRUE(view.toolbar()->findChild<PaneLayoutPickerButton *>(QStringLiteral("toolbar.split"))) << "the toolbar holds the pane layout picker";
        }
        // The mini layout's own title bar, with no toolbar and so no picker.
        EXPECT_EQ(view.titleRow()->findChild<MiniTitleBar *>() != nullptr, c.mode == LayoutMode::mini);
        EXPECT_EQ(view.titleRow()->findChild<PaneLayoutPickerButton *>() != nullptr, c.mode != LayoutMode::mini);
    }
}

/// Gives its window a frame as it is shown, as the app's windows get theirs.
class FrameAtShow : public QObject
{
public:
    // Owned by the window it watches, so a test creates it with new and keeps no pointer. The
    // frame should be a valid size; an invalid one makes the filter do nothing.
    FrameAtShow(QWidget *window, QSize frame)
        : QObject(window)
        , m_frame(frame)
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter runs before the window handles its own Show event, so the resize comes first.
        // Exchanging the stored frame for an invalid QSize makes this happen once: a second Show
        // finds nothing to apply. The cast holds because the filter is installed on a QWidget and
        // on nothing else.
        if (event->type() == QEvent::Show && m_frame.isValid())
            static_cast<QWidget *>(watched)->resize(std::exchange(m_frame, QSize()));
        // False lets the event go on to the window; true would swallow the Show event.
        return false;
    }

private:
    QSize m_frame;
};

// A window is laid out for its placeholder size before it is shown and gets its frame as it
// shows: the title row is made for the frame alone, once, and a window that keeps a narrow
// placeholder still gets the row its width calls for before its first frame.
TEST_F(ContentViewTest, AWindowsTitleRowIsMadeOnceForTheFrameItIsShownAt)
{
    struct Case {
        const char *name;
        std::optional<QSize> frame; ///< none: shown at the placeholder size
        const char *row;
        bool madeOnce; ///< the row made before the show is the one shown
    };
    const Case cases[] = {
        {"wide frame at show", QSize(900, 600), "mergedTitleRow", true},
        {"narrow placeholder kept", std::nullopt, "tabBarTitleRow", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
        app.setSidebarVisible(false);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // Without margins the view is exactly as wide as the window, so the window's 300 or 900 px
        // is also the width the title row is chosen by.
        layout->setContentsMargins(0, 0, 0, 0);
        auto *view = new ContentView(&app, &window);
        layout->addWidget(view);
        // The placeholder is 300 px wide, below the 380 px a merged row needs. The wide case must
        // still end with a merged row and must not have built a tab bar row on the way, while the
        // narrow case keeps these 300 px and must end with the tab bar row.
        window.resize(300, 400);
        if (c.frame)
            new FrameAtShow(&window, *c.frame);
        // A QPointer turns null when its widget is destroyed. If the row were made again and the
        // old one deleted, the comparison below would fail cleanly, even if the new row happened
        // to be allocated at the old address.
        const QPointer<QWidget> before = view->titleRow();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(view->titleRow());
        EXPECT_EQ(view->titleRow()->objectName(), QLatin1String(c.row));
        if (c.madeOnce) {
            EXPECT_EQ(view->titleRow(), before.data()) << "the row was made again";
        }
        EXPECT_EQ(view->roomForMergedRow(), view->width() >= ContentView::mergedRowMinimumWidth);
    }
}

// The toolbar takes a second row, or gives it up, while the window keeps its size (here, as its
// items change): the band around it follows each time, never clipping the second row nor
// leaving an empty strip, and the content below starts under it.
TEST_F(ContentViewTest, TheTitleRowFollowsTheToolbarsRowsWithoutAResize)
{
    AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
    app.setSidebarVisible(false);
    ContentView view(&app);
    view.resize(1500, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QList<ToolbarItemID> few{ToolbarItemID::compare, ToolbarItemID::split};
    const auto every = allCases<ToolbarItemID>();
    const QList<ToolbarItemID> all(every.begin(), every.end());
    // True once three things agree: the toolbar has the height its rows ask for, the band's height
    // matches the size hint of the row widget, and that widget has really been laid out at that
    // height. Checking one alone could pass while the others are still on their way.
    const auto followed = [&] {
        TopToolbar *toolbar = view.toolbar();
        return toolbar && toolbar->height() == std::max(toolbar->minimumHeight(), TopToolbar::minimumRowHeight)
            && int(view.titleRowHeight()) == view.titleRow()->sizeHint().height()
            && view.titleRow()->height() == int(view.titleRowHeight());
    };
    bool sawTwoRows = false;
    bool sawOneRow = false;
    // Alternating twice covers growing to two rows, shrinking back, and growing again after a
    // shrink. The first entry equals the items SetUp has set, so it checks the starting state.
    for (const QList<ToolbarItemID> &items : {few, all, few, all}) {
        ToolbarLayoutStore::shared().setItems(items);
        EXPECT_TRUE(waitUntil(followed, 10000)) << "toolbar " << view.toolbar()->height() << " of "
                                                << view.toolbar()->minimumHeight() << ", band " << view.titleRowHeight();
        (view.toolbar()->layoutState().twoRow ? sawTwoRows : sawOneRow) = true;
    }
    // Guards the loop above against proving nothing: if both item lists gave the same number of
    // rows at 1500 px, the band would never have had to follow a change.
    EXPECT_TRUE(sawTwoRows && sawOneRow) << "the items change the number of rows at this width";
}

// Whatever the focused pane shows (a short name, a long one, the Network page), the toolbar has
// as many rows at one window width, so the sidebar's rows and the panes never move under a
// drag that springs a place open or moves the focus to another pane. Swept across widths, so
// that the edge between one row and two is crossed.
TEST_F(ContentViewTest, TheToolbarsRowsFollowTheWindowsWidthAndNotThePlaceShown)
{
    const QList<QUrl> places{QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))),
                             QUrl::fromLocalFile(tree.dir(QStringLiteral("A folder with a rather long name, longer than most"))),
                             networkPageURL(), QUrl::fromLocalFile(tree.dir(QStringLiteral("Pictures")))};
    AppState app(places[0]);
    // The first place is the state's own pane and the other three fill the rest of the grid, so
    // the pane at an index shows the place at that index. The loop below relies on this when it
    // compares URLs.
    app.setPaneLayout(PaneLayout::grid2x2, places.mid(1));
    ContentView view(&app);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    bool sawOneRow = false;
    bool sawTwoRows = false;
    for (int width = 1000; width <= 1600; width += 20) {
        SCOPED_TRACE(width);
        view.resize(width, 700);
        // Filled by the first place at each width and compared with the other three. They start
        // empty at each width, because the number of rows may differ between widths but not
        // between places.
        std::optional<int> sidebarTop;
        std::optional<bool> twoRows;
        for (int index = 0; index < int(places.size()); ++index) {
            SCOPED_TRACE(places.at(index).toString().toStdString());
            app.focusPane(index, false);
            // The toolbar follows the focused pane and has decided for the width; the band and
            // the sidebar follow it.
            const auto settled = [&] {
                // Asking that the toolbar's state be the focused browser keeps the test from
                // reading rows still worked out for the pane focused before. The URLs are compared
                // without a trailing slash, since the same folder may be written with or without
                // one. The sidebar's rows and the pane area both start one pixel under the band,
                // the pixel being the divider.
                TopToolbar *toolbar = view.toolbar();
                return app.activeBrowser() && toolbar && toolbar->state() == app.activeBrowser()
                    && app.activeBrowser()->currentURL().adjusted(QUrl::StripTrailingSlash) == places.at(index).adjusted(QUrl::StripTrailingSlash)
                    && view.width() == width && toolbar->height() == std::max(toolbar->minimumHeight(), TopToolbar::minimumRowHeight)
                    && view.titleRow()->height() == int(view.titleRowHeight())
                    && int(view.titleRowHeight()) == view.titleRow()->sizeHint().height()
                    && view.sidebar()->topBar() == int(view.titleRowHeight()) + 1 && view.paneArea()->y() == view.sidebar()->topBar();
            };
            ASSERT_TRUE(waitUntil(settled, 10000));
            if (!twoRows) {
                twoRows = view.toolbar()->layoutState().twoRow;
                sidebarTop = view.sidebar()->topBar();
                (*twoRows ? sawTwoRows : sawOneRow) = true;
                continue;
            }
            EXPECT_EQ(view.toolbar()->layoutState().twoRow, *twoRows);
            EXPECT_EQ(view.sidebar()->topBar(), *sidebarTop);
        }
    }
    EXPECT_TRUE(sawOneRow && sawTwoRows) << "the sweep crosses from two rows to one";
}

/// Waits for the sidebar, rail, floating sidebar and Shelf rail to finish moving. The limit
/// only stops a move that never ends; a busy machine may stretch a 0.18 s move a long way.
bool settles(const std::function<bool()> &done)
{
    // Returns as soon as the condition holds, so the long limit costs time only in a failing test.
    // The event loop runs meanwhile, which is what lets the animations advance.
    return QTest::qWaitFor(done, 30000);
}

// Each case gives the state and the sidebar form that must follow. Mini shows no form at all, even
// docked and forced. Otherwise a hidden sidebar shows none, a docked one replaces the rail, and a
// reveal puts the floating sidebar over the rail, but only in a compact layout: the regular layout
// ignores a reveal left over. For instance, regular, forced, docked and revealed gives the docked
// sidebar alone.
TEST_F(ContentViewTest, SidebarFormsFollowModeVisibilityDockRevealAndForcedCompact)
{
    struct Case {
        const char *name;
        LayoutMode mode;
        bool visible;
        bool docked;
        bool revealed;
        bool forced;
        bool dockedSidebar; ///< with its handle
        bool rail;
        bool floating;
    };
    const Case cases[] = {
        {"regular", LayoutMode::regular, true, false, false, false, true, false, false},
        {"regular, a reveal left over", LayoutMode::regular, true, false, true, false, true, false, false},
        {"regular, hidden", LayoutMode::regular, false, false, false, false, false, false, false},
        {"forced compact", LayoutMode::regular, true, false, false, true, false, true, false},
        {"forced compact, revealed", LayoutMode::regular, true, false, true, true, false, true, true},
        {"forced compact, docked and revealed", LayoutMode::regular, true, true, true, true, true, false, false},
        {"floating, revealed", LayoutMode::floating, true, false, true, false, false, true, true},
        {"floating, hidden and revealed", LayoutMode::floating, false, false, true, false, false, false, false},
        {"floating, docked", LayoutMode::floating, true, true, false, false, true, false, false},
        {"rail, docked", LayoutMode::rail, true, true, false, false, true, false, false},
        {"rail", LayoutMode::rail, true, false, false, false, false, true, false},
        {"rail, revealed", LayoutMode::rail, true, false, true, false, false, true, true},
        {"mini, revealed", LayoutMode::mini, true, false, true, false, false, false, false},
        {"mini, docked", LayoutMode::mini, true, true, false, true, false, false, false},
    };
    ShelfService &shelf = ShelfService::shared();
    shelf.setPosition(ShelfService::Position::rightEdge);
    // One shelved item at the right edge makes the Shelf rail due in each case, so its visibility
    // below depends on the mini layout alone.
    ASSERT_TRUE(shelve({QUrl::fromLocalFile(tree.file(QStringLiteral("shelved.txt")))}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
        app.setLayoutMode(c.mode);
        app.setSidebarVisible(c.visible);
        app.setCompactSidebarDocked(c.docked);
        // The state is complete before the view exists, so the view is built straight into its
        // final form. That is why visibility and geometry can be read right after show, with no
        // move to wait out.
        revealNow(app, c.revealed);
        // Written for false as well as true: the store lives as long as the test, so a true from
        // one case would otherwise still hold in the next.
        defaults.setBool(QStringLiteral("Wrenfold.settings.forceCompactLayout"), c.forced);
        ContentView view(&app);
        EXPECT_EQ(app.forceCompactLayout(), c.forced);
        view.resize(1200, 700);
        view.show();
        const bool mini = c.mode == LayoutMode::mini;
        EXPECT_EQ(view.sidebar()->isVisible(), c.dockedSidebar);
        EXPECT_EQ(view.sidebarHandle()->isVisible(), c.dockedSidebar);
        EXPECT_EQ(view.sidebarRail()->isVisible(), c.rail);
        // Made only once it is first revealed.
        EXPECT_EQ(view.floatingSidebar() != nullptr, c.floating);
        EXPECT_EQ(view.floatingSidebar() && view.floatingSidebar()->isVisible(), c.floating);
        EXPECT_EQ(view.toolbar() != nullptr, !mini);
        EXPECT_EQ(view.statusBar()->isVisible(), !mini);
        EXPECT_EQ(view.shelfRail()->isVisible(), !mini);
        EXPECT_EQ(EnvironmentValues::miniLayout(view.paneView()), mini);
        EXPECT_TRUE(EnvironmentValues::onBackdrop(view.paneView()));
        // The main column starts where the docked sidebar, or the rail and its divider, end.
        const int sidebarWidth = int(std::lround(app.sidebarWidth()));
        // With the sidebar docked the column starts at its rounded width; with the rail it starts
        // one pixel past the rail, the pixel being the divider; with neither it starts at 0. The
        // floating sidebar lies over the panes and so never shifts the column.
        const int mainX = c.dockedSidebar ? sidebarWidth : c.rail ? SidebarRailView::railWidth + 1 : 0;
        EXPECT_EQ(view.paneView()->x(), mainX);
        EXPECT_EQ(view.statusBar()->x(), mainX);
        if (c.dockedSidebar) {
            EXPECT_EQ(view.sidebar()->geometry(), QRect(0, 0, mainX, 700));
            EXPECT_EQ(view.titleRow()->x(), mainX);
        }
        if (c.rail) {
            // The rail lies under the title row and its divider.
            EXPECT_EQ(view.sidebarRail()->y(), view.titleRow()->height() + 1);
            EXPECT_EQ(view.titleRow()->x(), 0);
        }
        if (c.floating) {
            // Over the rail and the panes, below the title row, as wide as the sidebar.
            EXPECT_EQ(view.floatingSidebar()->geometry(), QRect(0, view.titleRow()->height() + 1, sidebarWidth, 700 - view.titleRow()->height() - 1));
            EXPECT_TRUE(view.floatingSidebar()->geometry().intersects(view.paneView()->geometry()));
        }
    }
    // The Shelf is one service for the whole process and the shelved file belongs to this test's
    // tree, so the item is taken out and the position put back for the tests that follow.
    shelf.setItemsForTesting({});
    shelf.setPosition(ShelfService::Position::floating);
}

TEST_F(ContentViewTest, FloatingSidebarKeepsItsRevealWhileHoveredAndCastsItsShadowRight)
{
    tree.dir(QStringLiteral("a"));
    AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
    app.setLayoutMode(LayoutMode::floating);
    ContentView view(&app);
    view.resize(1200, 700);
    view.show();
    const int y = view.height() / 2;
    const int edge = int(std::lround(app.sidebarWidth()));
    // The picture without the sidebar is the reference. Comparing the two pictures pixel by pixel
    // measures the shadow itself, whatever colour the pane has under it.
    const QImage bare = view.grab().toImage();

    revealNow(app, true);
    // The sidebar must be at rest at the edge with its fading effect gone. A picture taken earlier
    // would show it displaced and half transparent, and its shadow weaker than the values checked
    // below.
    ASSERT_TRUE(settles([&] { return view.floatingSidebar()->isVisible() && view.floatingSidebar()->x() == 0 && !view.floatingSidebar()->graphicsEffect(); }));
    const QImage shadowed = view.grab().toImage();
    // Darkest right at the edge, pushed 6 px out, gone some 30 px further.
    const auto darkening = [&](int x) { return qGray(bare.pixel(x, y)) - qGray(shadowed.pixel(x, y)); };
    EXPECT_GE(darkening(edge + 1), 20);
    EXPECT_GE(darkening(edge + 1), darkening(edge + 10));
    EXPECT_GT(darkening(edge + 10), darkening(edge + 20));
    EXPECT_LE(std::abs(darkening(edge + 40)), 2);
    // The separator along the trailing edge sets it off from its shadow.
    EXPECT_NE(shadowed.pixel(edge - 1, y), shadowed.pixel(edge - 3, y));
    // A click on the shadow reaches the pane under it.
    EXPECT_TRUE(view.paneView()->isAncestorOf(view.childAt(edge + 3, y)));

    // The hover is sent as events straight to the sidebar, so the result doesn't depend on where
    // the real pointer is. Entering must keep the reveal; leaving ends it after the state's delay,
    // and then the sidebar still needs its move before it is hidden.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(view.floatingSidebar(), &enter);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.compactSidebarRevealed(); }, 2000));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view.floatingSidebar(), &leave);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.compactSidebarRevealed(); }, 2000));
    EXPECT_TRUE(settles([&] { return !view.floatingSidebar()->isVisible(); }));
}

TEST_F(ContentViewTest, ForcedCompactSettingIsCopiedWhenItChanges)
{
    AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
    ContentView view(&app);
    view.resize(1200, 700);
    view.show();
    EXPECT_FALSE(app.forceCompactLayout());
    EXPECT_TRUE(view.sidebar()->isVisible());
    defaults.setBool(QStringLiteral("Wrenfold.settings.forceCompactLayout"), true);
    // No event loop runs between the write and these checks, so the setting must reach both the
    // state and the view within the store's change signal. The widgets take longer because the
    // sidebar and the rail move, hence the wait that follows.
    EXPECT_TRUE(app.forceCompactLayout());
    EXPECT_TRUE(view.forceCompact());
    EXPECT_TRUE(settles([&] { return !view.sidebar()->isVisible() && view.sidebarRail()->isVisible(); }));
    // Leaving the compact layout hides a revealed compact sidebar.
    revealNow(app, true);
    defaults.setBool(QStringLiteral("Wrenfold.settings.forceCompactLayout"), false);
    EXPECT_FALSE(app.forceCompactLayout());
    // Checked without a wait, unlike a reveal asked for through the state: leaving the compact
    // layout clears the flag at once.
    EXPECT_FALSE(app.compactSidebarRevealed());
    EXPECT_TRUE(settles([&] { return view.sidebar()->isVisible() && !view.sidebarRail()->isVisible(); }));
}

TEST_F(ContentViewTest, SidebarMovesInAndOutButJumpsWithTheLayoutMode)
{
    AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
    ContentView view(&app);
    view.resize(1200, 700);
    view.show();
    ASSERT_TRUE(view.sidebar()->isVisible());

    // Hiding it: it leaves to the leading edge, fading, over the whole move's time (read from
    // the move itself: wall time on a busy machine says nothing), and is hidden at the end.
    auto *move = view.sidebar()->findChild<EdgeTransition *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(move);
    auto *animation = move->findChild<QVariantAnimation *>();
    ASSERT_TRUE(animation);
    app.setSidebarVisible(false);
    EXPECT_TRUE(view.sidebar()->isVisible());
    EXPECT_TRUE(move->isMoving());
    EXPECT_EQ(animation->duration(), EdgeTransition::durationMs);
    // Waits for the move to be under way before looking at the fade. The sidebar stays visible
    // during the whole move, so its visibility alone can't tell a move in progress from one that
    // hasn't begun.
    ASSERT_TRUE(settles([&] { return view.sidebar()->x() < 0; }));
    EXPECT_TRUE(view.sidebar()->graphicsEffect()) << "fading while it moves";
    EXPECT_TRUE(settles([&] { return !view.sidebar()->isVisible(); }));
    EXPECT_FALSE(move->isMoving());
    EXPECT_EQ(move->progress(), 0.0);
    // Showing it: back at rest, painting directly again.
    app.setSidebarVisible(true);
    EXPECT_TRUE(view.sidebar()->isVisible());
    // Showing starts from outside the leading edge, so straight after the call the sidebar is
    // visible yet still left of 0. At rest the effect must be gone again, since with one in place
    // the widget would keep being painted through it.
    EXPECT_LT(view.sidebar()->x(), 0);
    EXPECT_TRUE(settles([&] { return view.sidebar()->x() == 0 && !view.sidebar()->graphicsEffect(); }));

    // A window resized into another mode changes its furniture at once.
    app.setLayoutMode(LayoutMode::floating);
    EXPECT_FALSE(view.sidebar()->isVisible());
    EXPECT_TRUE(view.sidebarRail()->isVisible());
    EXPECT_EQ(view.sidebarRail()->x(), 0);
    EXPECT_FALSE(view.sidebarRail()->graphicsEffect());
    app.setLayoutMode(LayoutMode::mini);
    EXPECT_FALSE(view.sidebarRail()->isVisible());
}

// The pane area is one of three views, in this order of precedence: the comparison, the split
// view, the single pane. The first two exist only while they are shown and their accessors give
// null otherwise; the single pane's view stays and is hidden or emptied. All the swaps are
// synchronous, so nothing is waited for.
TEST_F(ContentViewTest, PaneAreaShowsComparisonThenSplitThenOnePane)
{
    AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
    ContentView view(&app);
    view.resize(1200, 700);
    view.show();
    app.setPaneLayout(PaneLayout::row2, {QUrl::fromLocalFile(tree.dir(QStringLiteral("b")))});
    ASSERT_EQ(app.panes().size(), 2);

    // A comparison wins over the split layout.
    app.setComparison(AppState::ComparisonPair{0, 1});
    ASSERT_TRUE(view.comparisonView());
    EXPECT_EQ(view.paneArea(), view.comparisonView());
    EXPECT_TRUE(view.comparisonView()->isVisible());
    EXPECT_EQ(view.comparisonView()->left(), app.panes()[0]->browser());
    EXPECT_EQ(view.comparisonView()->right(), app.panes()[1]->browser());
    EXPECT_EQ(view.comparisonView()->gutter(), 64);
    EXPECT_FALSE(view.splitView());
    EXPECT_FALSE(view.paneView()->isVisible());
    EXPECT_EQ(view.comparisonView()->geometry().top(), view.titleRow()->height() + 1);

    // Then the split view, pane 0 in it; the single pane's view shows nothing meanwhile.
    app.setComparison(std::nullopt);
    EXPECT_FALSE(view.comparisonView());
    ASSERT_TRUE(view.splitView());
    EXPECT_EQ(view.paneArea(), view.splitView());
    EXPECT_EQ(view.splitView()->firstPane()->slot(), app.panes()[0]);
    // Pane 0 is shown inside the split view now. The single pane's view must have let go of its
    // browser view, or the same pane would be shown twice.
    EXPECT_FALSE(view.paneView()->browserView());

    // Otherwise the one pane.
    app.setPaneLayout(PaneLayout::single);
    EXPECT_FALSE(view.splitView());
    EXPECT_EQ(view.paneArea(), view.paneView());
    ASSERT_TRUE(view.paneView()->browserView());
    EXPECT_TRUE(view.paneView()->isVisible());
    EXPECT_EQ(view.paneView()->browserView()->state(), app.panes().front()->browser());
}

TEST_F(ContentViewTest, TheLayoutCommandsFollowEachOtherKeepingEveryPane)
{
    AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
    tree.file(QStringLiteral("a/one.txt"), "1");
    ContentView view(&app);
    view.resize(1600, 1000);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // As the View menu chooses them, one after the other: each a moving change.
    for (int round = 0; round < 3; ++round) {
        for (PaneLayout layout : allCases<PaneLayout>()) {
            SCOPED_TRACE(paneLayouts::title(layout).toStdString());
            {
                // The scope marks changes made while it lives as moving ones. The inner braces end
                // it right after the layout is set, so the event processing below runs outside it.
                const WindowMotion::Scope moving;
                app.setPaneLayout(layout);
            }
            // The arrival of the moving panes and whatever was let go, before the next command.
            QCoreApplication::processEvents();
            // Events of this type have to be asked for by name, as processEvents may leave
            // deletions from deleteLater waiting. With them done, a view still pointing at a
            // removed pane would show up in the checks below and not several commands later.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const int count = paneLayouts::paneCount(layout);
            ASSERT_EQ(app.panes().size(), count);
            if (layout == PaneLayout::single) {
                ASSERT_TRUE(view.paneView()->isVisible());
                continue;
            }
            ASSERT_TRUE(view.splitView());
            for (int i = 0; i < count; ++i) {
                // Each pane index must have a view, be bound to the state's pane of the same index
                // and sit in a visible container. A pane lost or swapped during the move fails one
                // of the three.
                ASSERT_TRUE(view.splitView()->paneView(i)) << "pane " << i;
                EXPECT_EQ(view.splitView()->paneView(i)->slot(), app.panes()[i]) << "pane " << i;
                EXPECT_TRUE(view.splitView()->leafContainer(i)->isVisible()) << "pane " << i;
            }
        }
    }
}

// The partner is the pane after the focused one, wrapping round at the end, and the focused pane
// becomes the left side. With two panes and the second focused, (1 + 1) % 2 = 0 gives the pair 1,
// 0; with three and the middle one focused it is 1, 2. A lone pane has no partner, and a partner
// on the start page has no folder to compare, so the button is disabled in both.
TEST_F(ContentViewTest, ToolbarCompareItemComparesTheFocusedPaneWithTheNext)
{
    struct Case {
        const char *name;
        PaneLayout layout;
        int focused;
        bool partnerOnStartPage;
        bool enabled;
        std::optional<AppState::ComparisonPair> pair; ///< what a click sets
    };
    const Case cases[] = {
        {"one pane", PaneLayout::single, 0, false, false, std::nullopt},
        {"two panes", PaneLayout::row2, 0, false, true, AppState::ComparisonPair{0, 1}},
        {"two panes, the second focused", PaneLayout::stack2, 1, false, true, AppState::ComparisonPair{1, 0}},
        {"three panes, the middle focused", PaneLayout::row3, 1, false, true, AppState::ComparisonPair{1, 2}},
        {"the partner on the start page", PaneLayout::row2, 0, true, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
        ContentView view(&app);
        view.resize(1200, 700);
        view.show();
        // Two folders are enough for the largest layout in the table, which adds two panes to the
        // first.
        const QList<QUrl> folders{QUrl::fromLocalFile(tree.dir(QStringLiteral("b"))), QUrl::fromLocalFile(tree.dir(QStringLiteral("c")))};
        app.setPaneLayout(c.layout, folders);
        app.focusPane(c.focused, false);
        if (c.partnerOnStartPage)
            app.panes().at((c.focused + 1) % app.panes().size())->browser()->setCurrentURL(StartPage::pageURL());

        ASSERT_TRUE(view.toolbar());
        CompareToolbarButton *compare = compareIn(view);
        ASSERT_TRUE(compare);
        EXPECT_TRUE(compare->isVisible());
        EXPECT_EQ(compare->toolTip(), QStringLiteral("Compare Folders"));
        EXPECT_EQ(compare->symbol(), QStringLiteral("arrow.left.arrow.right"));
        EXPECT_EQ(compare->isEnabled(), c.enabled);
        EXPECT_FALSE(compare->isActive());

        // Clicked in the disabled cases too: the click must then leave the comparison unset, as
        // their empty pair says.
        QTest::mouseClick(compare, Qt::LeftButton, {}, compare->rect().center());
        EXPECT_EQ(app.comparison(), c.pair);
        if (!c.pair) {
            EXPECT_FALSE(view.comparisonView());
            continue;
        }
        ASSERT_TRUE(view.comparisonView());
        EXPECT_EQ(view.paneArea(), view.comparisonView());
        EXPECT_EQ(view.comparisonView()->left(), app.panes().at(c.pair->left)->browser());
        EXPECT_EQ(view.comparisonView()->right(), app.panes().at(c.pair->right)->browser());
        EXPECT_TRUE(compare->isActive());

        // Pressed again, it stops comparing; the split panes come back at once.
        QTest::mouseClick(compare, Qt::LeftButton, {}, compare->rect().center());
        EXPECT_EQ(app.comparison(), std::nullopt);
        EXPECT_FALSE(view.comparisonView());
        EXPECT_EQ(view.paneArea(), view.splitView());
        EXPECT_FALSE(compare->isActive());
        // Ending a comparison from the toolbar swaps the views with no fading picture, unlike the
        // Done button of the comparison's own bar.
        EXPECT_FALSE(view.findChild<FadeOutSnapshot *>());
    }
}

TEST_F(ContentViewTest, ToolbarCompareItemFollowsWhatThePanesShow)
{
    AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
    ContentView view(&app);
    view.resize(1200, 700);
    view.show();
    CompareToolbarButton *compare = compareIn(view);
    EXPECT_FALSE(compare->isEnabled()) << "one pane";
    app.setPaneLayout(PaneLayout::row2, {QUrl::fromLocalFile(tree.dir(QStringLiteral("b")))});
    EXPECT_TRUE(compare->isEnabled());
    // Changing what the partner shows has to update the button although focus and layout stay the
    // same, so the item must follow the neighbouring pane's location and not just the focused one.
    BrowserState *second = app.panes().at(1)->browser();
    second->setCurrentURL(StartPage::pageURL());
    EXPECT_FALSE(compare->isEnabled()) << "the partner moved to the start page";
    second->setCurrentURL(QUrl::fromLocalFile(tree.dir(QStringLiteral("c"))));
    EXPECT_TRUE(compare->isEnabled());
    // A comparison set elsewhere shows as active; so does the item of a toolbar built later.
    app.setComparison(AppState::ComparisonPair{0, 1});
    EXPECT_TRUE(compare->isActive());
    // A second tab turns the merged row into the tab bar row, and a new toolbar is built with it.
    // From here the button is looked up afresh each time; the old pointer serves only for the
    // comparison of addresses.
    app.addTab(QUrl::fromLocalFile(tree.dir(QStringLiteral("d"))));
    ASSERT_TRUE(view.toolbar());
    EXPECT_NE(compareIn(view), compare) << "the tab bar brings a toolbar row of its own";
    EXPECT_TRUE(compareIn(view)->isActive());
    app.setPaneLayout(PaneLayout::single);
    EXPECT_FALSE(compareIn(view)->isEnabled());
    EXPECT_FALSE(compareIn(view)->isActive()) << "one pane left: no comparison";
}

TEST_F(ContentViewTest, DoneFadesTheComparisonOutOverTheSplitPanes)
{
    AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
    ContentView view(&app);
    view.resize(1200, 700);
    view.show();
    app.setPaneLayout(PaneLayout::row2, {QUrl::fromLocalFile(tree.dir(QStringLiteral("b")))});
    app.setComparison(AppState::ComparisonPair{0, 1});
    ASSERT_TRUE(view.comparisonView());
    // The toolbar's rows for the new panes settle the band's height, and the area under it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Read after the pending layout requests are delivered. If the band's height changed after
    // this point, the picture would lie at the new place and the comparison with this rectangle
    // would fail.
    const QRect area = view.comparisonView()->geometry();

    QTest::mouseClick(view.comparisonView()->bar()->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.comparison(); }, 2000));
    EXPECT_FALSE(view.comparisonView());
    ASSERT_TRUE(view.splitView());
    EXPECT_TRUE(view.splitView()->isVisible());

    // A picture of the comparison lies where it was, over the split panes and under the title
    // row, and fades out in 0.18 s, easing in and out.
    auto *fading = view.findChild<FadeOutSnapshot *>();
    ASSERT_TRUE(fading);
    EXPECT_EQ(fading->geometry(), area);
    EXPECT_TRUE(fading->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Qt paints sibling widgets in the order of this list, later ones on top. The picture must
    // therefore come after the split view, which it covers, and before the title row, which stays
    // above it.
    const QObjectList &children = view.children();
    EXPECT_GT(children.indexOf(fading), children.indexOf(view.splitView()));
    EXPECT_LT(children.indexOf(fading), children.indexOf(view.titleRow()));
    QVariantAnimation *animation = fading->animation();
    EXPECT_EQ(animation->duration(), 180);
    EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::InOutQuad);
    // The fade has been running since the click. Pausing it and setting its time by hand makes the
    // values exact, however slow the machine is.
    animation->pause();
    animation->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(fading->opacity(), 1.0);
    // InOutQuad gives 2t² in its first half: 45 of 180 ms is t = 0.25, so 0.125 of the fade is
    // done and the opacity is 0.875. A linear fade would stand at 0.75 here and fail. At 90 ms
    // both halves meet at 0.5.
    animation->setCurrentTime(45);
    EXPECT_GT(fading->opacity(), 0.85) << "slow at first";
    animation->setCurrentTime(90);
    EXPECT_NEAR(fading->opacity(), 0.5, 0.01);
    animation->setCurrentTime(180);
    EXPECT_DOUBLE_EQ(fading->opacity(), 0.0);
    // Reaching the end lets the picture go with a deferred deletion, so it is still a child of the
    // view until those events are sent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view.findChild<FadeOutSnapshot *>()) << "gone once faded";

    // Removing a compared pane ends the comparison without a fade.
    app.setComparison(AppState::ComparisonPair{0, 1});
    app.setPaneLayout(PaneLayout::single);
    EXPECT_FALSE(view.comparisonView());
    EXPECT_FALSE(view.findChild<FadeOutSnapshot *>());
}

// The rail needs the right edge position, a layout other than mini, and either an item or the
// expanded state. The last two cases each have items and expansion but miss one of the other
// conditions.
TEST_F(ContentViewTest, ShelfRailShowsAtTheRightEdgeWithItemsOrExpanded)
{
    struct Case {
        const char *name;
        ShelfService::Position position;
        bool items;
        bool expanded;
        LayoutMode mode;
        bool rail;
    };
    const Case cases[] = {
        {"right edge, items", ShelfService::Position::rightEdge, true, false, LayoutMode::regular, true},
        {"right edge, expanded", ShelfService::Position::rightEdge, false, true, LayoutMode::floating, true},
        {"right edge, empty", ShelfService::Position::rightEdge, false, false, LayoutMode::regular, false},
        {"right edge, mini", ShelfService::Position::rightEdge, true, true, LayoutMode::mini, false},
        {"floating, items and expanded", ShelfService::Position::floating, true, true, LayoutMode::regular, false},
    };
    ShelfService &shelf = ShelfService::shared();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        shelf.setPosition(c.position);
        // Cases without items set an empty list explicitly, because the Shelf is shared and would
        // still hold the previous case's item.
        shelf.setItemsForTesting(c.items ? bareShelfItems({QUrl::fromLocalFile(tree.file(QStringLiteral("shelved.txt")))}) : QList<ShelfService::Item>{});
        shelf.setExpanded(c.expanded);
        AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
        app.setLayoutMode(c.mode);
        ContentView view(&app);
        view.resize(1200, 700);
        view.show();
        EXPECT_EQ(view.shelfRail()->isVisible(), c.rail);
        if (c.rail) {
            // 12 px in from the panes' trailing edge, centred on them.
            const QRect panes = view.paneArea()->geometry();
            // QRect::right() is the last pixel inside, so 1 is added on both sides to compare true
            // edges. With panes ending at 1200 and 12 px of padding, the rail's right() is 1187,
            // and 1187 + 1 + 12 = 1200.
            EXPECT_EQ(view.shelfRail()->geometry().right() + 1 + ShelfRail::trailingPadding, panes.right() + 1);
            // One pixel of slack, since centring halves whole numbers and an odd difference can't
            // be split evenly.
            EXPECT_LE(std::abs(view.shelfRail()->geometry().center().y() - panes.center().y()), 1);
            // Beside the rail, and on its shadow, clicks reach the panes.
            const QRect rail = view.shelfRail()->geometry();
            for (const QPoint beside : {QPoint(rail.left() - 4, rail.center().y()), QPoint(rail.center().x(), rail.bottom() + 4)}) {
                const QWidget *hit = view.childAt(beside);
                // childAt gives the deepest widget at the point, so a hit on the pane area itself
                // or on something inside it counts. A hit on the rail or on a widget carrying its
                // shadow would mean that clicks are caught there.
                EXPECT_TRUE(hit == view.paneArea() || view.paneArea()->isAncestorOf(hit)) << hit;
            }
            // Emptying the Shelf takes it away, moving out to the trailing edge.
            shelf.setItemsForTesting({});
            // Both have to go: items or expansion alone would keep the rail shown, and the cases
            // of the table come here with either one.
            shelf.setExpanded(false);
            EXPECT_TRUE(settles([&] { return !view.shelfRail()->isVisible(); }));
        }
    }
    shelf.setItemsForTesting({});
    shelf.setExpanded(false);
    shelf.setPosition(ShelfService::Position::floating);
}

TEST_F(ContentViewTest, WorkspaceToastIsReplacedAndGoesByItself)
{
    // The toast's lifetime runs on this clock and passes only when the test advances it, while its
    // fade and move run in real time and are waited for. The guard is declared before the state
    // and the view, so they are destroyed first and the normal clock comes back after the last
    // toast is gone.
    const auto clock = std::make_shared<platform::ManualTimeSource>();
    WorkspaceToastView::setTimeSource(clock);
    const auto restoreClock = qScopeGuard([] { WorkspaceToastView::setTimeSource(nullptr); });
    AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
    ContentView view(&app);
    view.resize(1200, 700);
    view.show();
    const auto toasts = [&] { return view.findChildren<WorkspaceToastView *>(); };
    EXPECT_FALSE(view.workspaceToast());

    using Toast = AppState::WorkspaceToast;
    // Takes one of the toast kind's makers and calls it with the same workspace, so the toasts
    // differ in kind alone.
    const auto work = [](auto kind) { return kind(QStringLiteral("Work"), WorkspaceColor::teal, WorkspaceSymbol::code); };
    app.setWorkspaceToast(Toast{QUuid::createUuid(), work(Toast::Kind::created)});
    ASSERT_TRUE(view.workspaceToast());
    EXPECT_EQ(view.workspaceToast()->texts().first(), QStringLiteral("Created “Work”"));
    ASSERT_TRUE(settles([&] { return !view.workspaceToast()->graphicsEffect(); }));
    // 28 px above the bottom, centred.
    EXPECT_EQ(view.workspaceToast()->geometry().bottom() + 1, 700 - ContentView::toastBottomPadding);
    EXPECT_LE(std::abs(view.workspaceToast()->geometry().center().x() - 600), 1);

    // A new toast takes the place; the old one leaves and is gone.
    clock->advanceBy(std::chrono::seconds(2));
    app.setWorkspaceToast(Toast{QUuid::createUuid(), work(Toast::Kind::openedWindow)});
    ASSERT_TRUE(view.workspaceToast());
    EXPECT_EQ(view.workspaceToast()->toast().text(), QStringLiteral("“Work” opened in a new window, Ctrl+` to cycle"));
    // For a short while there are two toast widgets: the view's accessor already gives the new
    // one, while the old one is still a child finishing its way out. The count then falls to one
    // when it is deleted.
    EXPECT_EQ(toasts().size(), 2) << "the old toast leaves over 0.18 s";
    EXPECT_TRUE(settles([&] { return toasts().size() == 1; }));

    // Three seconds after it came it clears the request and leaves.
    clock->advanceBy(std::chrono::milliseconds(2900));
    EXPECT_TRUE(app.workspaceToast()) << "the newer toast has its own three seconds";
    clock->advanceBy(std::chrono::milliseconds(100));
    EXPECT_FALSE(app.workspaceToast());
    EXPECT_FALSE(view.workspaceToast());
    EXPECT_TRUE(settles([&] {
        // The toast leaves first and is then deleted later, so the deletions are sent on each look
        // for the count to reach zero.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return toasts().isEmpty();
    }));
}

TEST_F(ContentViewTest, SidebarHandleResizesWritesOnceOrCollapses)
{
    const QString key = QStringLiteral("Wrenfold.settings.sidebar.width");
    AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
    app.minimumSidebarWidth = 200; // not the measured one: the steps below are worked out from 200
    ContentView view(&app);
    view.resize(1200, 700);
    view.show();
    SidebarResizeHandle *handle = view.sidebarHandle();
    ASSERT_TRUE(handle->isVisible());
    int writes = 0;
    // Counts changes of the width key alone; the comparison adds 1 or 0. With the view as context
    // the connection ends with the view, while the store lives on in the fixture.
    QObject::connect(&defaults, &platform::DefaultsStore::valueChanged, &view, [&](const QString &changed) { writes += changed == key; });

    // Within the range: live, rounded, clamped, written once at the end.
    dragHorizontally(handle, {10.4, 30.6, 500});
    // The last offset goes far past the upper limit, so the width ends at the maximum of 400.
    // Three moves but a single write show that the width is saved on release and not during the
    // drag.
    EXPECT_EQ(app.sidebarWidth(), 400);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(defaults.doubleValue(key), 400);
    // 400 - 150.3 = 249.7, which is rounded to 250, well inside the range of 200 to 400.
    dragHorizontally(handle, {-150.3});
    EXPECT_EQ(app.sidebarWidth(), 250);
    EXPECT_EQ(defaults.doubleValue(key), 250);
    EXPECT_EQ(writes, 2);

    // Far below the minimum: the docked sidebar hides while the handle stays; release hides it.
    writes = 0;
    bool sidebarHiddenMidDrag = false;
    bool handleShownMidDrag = false;
    QObject::connect(&app, &AppState::sidebarCollapsedByDragChanged, &view, [&] {
        // The signal comes when the flag is set and again when it is cleared. Only the first is
        // sampled, because that is the moment in mid drag when the sidebar must be gone while the
        // handle, which holds the mouse, is still there.
        if (app.sidebarCollapsedByDrag()) {
            sidebarHiddenMidDrag = !view.sidebar()->isVisible();
            handleShownMidDrag = view.sidebarHandle()->isVisible();
        }
    });
    // The drag starts from 250, so the first offset already asks for 150, under the minimum of
    // 200, and the second goes further and collapses the sidebar. On release the collapsed flag
    // turns into an ordinary hidden sidebar, with no width written.
    dragHorizontally(handle, {-100, -111});
    EXPECT_TRUE(sidebarHiddenMidDrag);
    EXPECT_TRUE(handleShownMidDrag);
    EXPECT_FALSE(app.sidebarVisible());
    EXPECT_FALSE(app.sidebarCollapsedByDrag());
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(app.sidebarWidth(), 250) << "the width the drag began with comes back";

    // A minimum above the maximum gives the range 400 to 400.
    app.setSidebarVisible(true);
    // Set after the sidebar is shown again, since the handle is there to be dragged only with a
    // docked sidebar. The upper limit wins over the minimum, so both ends of the range are 400 and
    // a drag leaves the width there.
    app.minimumSidebarWidth = 450;
    EXPECT_EQ(SidebarResizeHandle::range(450), std::make_pair(400.0, 400.0));
    dragHorizontally(view.sidebarHandle(), {150});
    EXPECT_EQ(app.sidebarWidth(), 400);
    EXPECT_TRUE(app.sidebarVisible());
}

TEST_F(ContentViewTest, WorkspaceColourTintsTheTitleRow)
{
    using Color = WorkspaceColor;
    const auto workspace = [](const char *id, Color color) {
        WorkspacesService::Workspace made;
        made.id = QString::fromLatin1(id);
        made.color = color;
        return made;
    };
    WorkspacesService::shared().addForTesting(workspace("red", Color::red));
    WorkspacesService::shared().addForTesting(workspace("plain", Color::none));
    AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
    ContentView view(&app);
    view.resize(1200, 700);
    view.show();
    // Takes one pixel near the top right corner of the title row, 4 px in from both edges. The
    // view is painted afresh on each call, so a change of workspace shows in the next sample
    // without waiting.
    const auto sample = [&] {
        const QRect row = view.titleRow()->geometry();
        return view.grab().toImage().pixelColor(row.right() - 4, row.top() + 4);
    };
    const QColor untinted = sample();
    app.setActiveWorkspaceID(QStringLiteral("red"));
    const QColor tinted = sample();
    // Compares how far red exceeds green, not red itself, so the check holds for a light or a dark
    // row: a grey pixel has an excess of about 0 and the tinted one must have over 30 more.
    EXPECT_GT(tinted.red() - tinted.green(), untinted.red() - untinted.green() + 30);
    app.setActiveWorkspaceID(QStringLiteral("plain"));
    EXPECT_EQ(sample(), untinted);
    // An id that matches no workspace must look like no workspace at all, the same as one whose
    // colour is none.
    app.setActiveWorkspaceID(QStringLiteral("missing"));
    EXPECT_EQ(sample(), untinted);
    // The workspaces were added to the process-wide service and would otherwise still be there for
    // later tests.
    WorkspacesService::shared().removeAllForTesting();
}

TEST_F(ContentViewTest, MainColumnShowsTheFocusedPane)
{
    AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
    ContentView view(&app);
    view.resize(1200, 700);
    view.show();
    ASSERT_TRUE(view.paneView()->browserView());
    EXPECT_EQ(view.paneView()->browserView()->state(), app.panes().front()->browser());
    EXPECT_TRUE(view.paneView()->browserView()->isVisible());
    // Another pane given to the slot shows there.
    BrowserState other(QUrl::fromLocalFile(tree.dir(QStringLiteral("b"))));
    // The slot's new browser must appear in the pane view with no further call, so the view has to
    // follow the slot and not the browser it was first given.
    app.panes().front()->setBrowser(&other);
    EXPECT_EQ(view.paneView()->browserView()->state(), &other);
    // The local browser was created after the state and the view and is destroyed before them.
    // Giving the slot its tab's browser back keeps both from holding a pointer to a dead object as
    // the test ends.
    app.panes().front()->setBrowser(app.activeTab());
}

/// The window in its three looks, with a Shelf on the rail and a toast. With WF_LOOK_DIR set
/// the pictures are written there to be looked at.
TEST_F(ContentViewTest, LooksInRegularRailAndMini)
{
    for (const char *name : {"a", "b", "c"})
        tree.file(QStringLiteral("a/%1.txt").arg(QLatin1String(name)), "text");
    ShelfService &shelf = ShelfService::shared();
    shelf.setPosition(ShelfService::Position::rightEdge);
    ASSERT_TRUE(shelve({QUrl::fromLocalFile(tree.file(QStringLiteral("shelved.txt")))}));
    struct Look {
        const char *name;
        LayoutMode mode;
        bool revealed;
        QSize size;
    };
    const Look looks[] = {
        {"regular", LayoutMode::regular, false, {1100, 640}},
        {"rail", LayoutMode::rail, false, {700, 520}},
        {"rail-revealed", LayoutMode::rail, true, {700, 520}},
        {"mini", LayoutMode::mini, false, {520, 420}},
    };
    const QString dir = qEnvironmentVariable("WF_LOOK_DIR");
    for (const Look &look : looks) {
        SCOPED_TRACE(look.name);
        AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
        app.setLayoutMode(look.mode);
        revealNow(app, look.revealed);
        ContentView view(&app);
        view.resize(look.size);
        view.show();
        using Toast = AppState::WorkspaceToast;
        app.setWorkspaceToast(Toast{QUuid::createUuid(), Toast::Kind::created(QStringLiteral("Work"), WorkspaceColor::blue, WorkspaceSymbol::stack)});
        // Waits until the toast has arrived and its effect is removed, so that the picture shows
        // it at full strength and in its place. The short wait after it lets remaining layout and
        // painting work run.
        ASSERT_TRUE(settles([&] { return !view.workspaceToast()->graphicsEffect(); }));
        QTest::qWait(50);
        const QImage picture = view.grab().toImage();
        // A grabbed picture is measured in device pixels, so the widget size is scaled by the
        // ratio: 700 x 520 at a ratio of 2 gives 1400 x 1040. This is the one check on the picture
        // when no folder is named for it.
        EXPECT_EQ(picture.size(), look.size * picture.devicePixelRatio());
        if (!dir.isEmpty())
            picture.save(dir + QStringLiteral("/%1.png").arg(QLatin1String(look.name)));
    }
    shelf.setItemsForTesting({});
    shelf.setPosition(ShelfService::Position::floating);
}

} // namespace
} // namespace wf::test
