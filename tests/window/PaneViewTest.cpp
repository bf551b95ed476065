// A pane's composition: which parts surround its folder content for its mode, width, model and
// window, the chrome its parts read, the preview's drag and the terminal dock.

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/PreviewSettings.h"
#include "browser/widgets/BrowserView.h"
#include "inspect/widgets/FloatingInspector.h"
#include "inspect/widgets/PreviewPanel.h"
#include "inspect/widgets/PreviewResizeHandle.h"
#include "platform/DefaultsStore.h"
#include "remote/widgets/ServerSplitView.h"
#include "search/widgets/SearchOptionsPanel.h"
#include "terminal/widgets/TerminalPanel.h"
#include "window/PaneSlot.h"
#include "window/widgets/CompactInfoBar.h"
#include "window/widgets/EnvironmentValues.h"
#include "window/widgets/MiniActionBar.h"
#include "window/widgets/MiniSearchRow.h"
#include "window/widgets/PaneView.h"

#include "support/TestSupport.h"
#include "support/WindowStateTest.h"

#include <QtGui/QMouseEvent>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QGraphicsOpacityEffect>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// Taken from the pane's own constants, so the tests write and read the very settings the pane
// uses.
const QString kTerminalKey = QLatin1String(PaneView::kEmbeddedTerminalKey);
const QString kPreviewWidthKey = QLatin1String(PaneView::kPreviewWidthKey);

// Folder a holds a single file, so the front item of a loaded state is one.txt. The tests select
// that item and expect its name in the info bar.
class PaneViewTest : public WindowStateTest
{
protected:
    void SetUp() override
    {
        WindowStateTest::SetUp();
        tree.file(QStringLiteral("a/one.txt"), "1");
    }
    QUrl folder(const char *name) { return QUrl::fromLocalFile(tree.dir(QLatin1String(name))); }

    /// The chrome a widget inside the pane's folder content reads.
    static PaneChrome contentChrome(const PaneView &pane)
    {
        // The chrome is looked up from a widget's place in the tree, so a throwaway child of the
        // folder content sees what real content would see. The pane must have a browser view: a
        // server pane has none, and the probe would then have no parent to read from.
        auto *probe = new QWidget(pane.browserView());
        const PaneChrome chrome = EnvironmentValues::paneChrome(probe);
        // Deleted at once, since this helper is polled in waits and would otherwise leave a child
        // behind on each call.
        delete probe;
        return chrome;
    }
};

/// A pane of a split: the window's second slot, deriving its layout from its width.
struct SplitPane {
    // The order of the members matters: the state and the pane are both taken from the app's
    // second slot, so the app is built first. Destruction runs the other way, and the pane goes
    // while its app still exists.
    AppState app;
    // Its initialiser uses the comma operator to set the two-pane layout first; before that there
    // may be no slot at index 1. The pointer is borrowed from the slot.
    BrowserState *state;
    PaneView pane;

    SplitPane(const QUrl &folder, int width)
        : app(folder)
        , state((app.setPaneLayout(PaneLayout::row2), app.panes().at(1)->browser()))
        , pane(app.panes().at(1))
    {
        // With the preview wanted from the start, the pane's width and the selection decide which
        // form it takes.
        state->setShowPreview(true);
        pane.setDerivesLayoutFromWidth(true);
        // Sized before it is shown, so the first visible layout is already the one for this width.
        pane.setFixedSize(width, 500);
        pane.show();
    }
};

TEST_F(PaneViewTest, ASplitPaneDerivesItsModeChromeAndPreviewFormFromItsWidth)
{
    // mode and chrome follow from the pane's own width; contentChrome differs from chrome where
    // the inspector's column takes part of that width.
    struct Case {
        int width;
        bool selection;
        LayoutMode mode;
        PaneChrome chrome;
        PaneChrome contentChrome; ///< the folder content's: its own width's beside the inspector
        bool sidePreview, inspector, infoBar;
    };
    // The widths come in pairs around a change: 679 and 680 for the side preview, 653 and 654 for
    // the inspector. The content needs 380 px beside the column, so 654 just fitting puts the
    // column at 274.
    const Case cases[] = {
        {679, false, LayoutMode::floating, PaneChrome::full, PaneChrome::full, false, false, false},
        {679, true, LayoutMode::floating, PaneChrome::full, PaneChrome::medium, false, true, false},
        // The column leaves the content the least width of the medium chrome.
        {654, true, LayoutMode::floating, PaneChrome::full, PaneChrome::medium, false, true, false},
        // Narrower, the content beside it would lose its header: no inspector. Two panes of a
        // 1280 px window are 540 px wide.
        {653, true, LayoutMode::floating, PaneChrome::full, PaneChrome::full, false, false, false},
        {540, true, LayoutMode::floating, PaneChrome::medium, PaneChrome::medium, false, false, false},
        {680, false, LayoutMode::regular, PaneChrome::full, PaneChrome::full, true, false, false},
        {680, true, LayoutMode::regular, PaneChrome::full, PaneChrome::full, true, false, false},
        {479, false, LayoutMode::rail, PaneChrome::medium, PaneChrome::medium, false, false, false},
        {479, true, LayoutMode::rail, PaneChrome::medium, PaneChrome::medium, false, false, true},
        {379, false, LayoutMode::rail, PaneChrome::compact, PaneChrome::compact, false, false, false},
        {379, true, LayoutMode::rail, PaneChrome::compact, PaneChrome::compact, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.selection ? " with a selection" : " without a selection"));
        // A new window for each case, because the checks below close the inspector and so switch
        // the preview off in the state.
        SplitPane split(folder("a"), c.width);
        if (c.selection) {
            // The folder is listed asynchronously; calling front() on a list still empty would be
            // undefined.
            ASSERT_TRUE(waitUntil([&] { return !split.state->items().isEmpty(); }));
            split.state->setSelection({split.state->items().front().url});
        }
        PaneView &pane = split.pane;
        EXPECT_EQ(pane.effectiveMode(), c.mode);
        EXPECT_EQ(pane.baseChrome(), c.chrome);
        // The stack carries the base chrome, and the narrower value reaches the folder content
        // alone. At 679 with a selection the stack says full, while the content, 679 - 274 = 405
        // px wide, says medium.
        EXPECT_EQ(EnvironmentValues::paneChrome(pane.contentStack()), c.chrome);
        ASSERT_TRUE(pane.browserView());
        // Polled, as the content's chrome may settle a little after the layout.
        ASSERT_TRUE(waitUntil([&] { return contentChrome(pane) == c.contentChrome; })) << int(contentChrome(pane));
        EXPECT_EQ(pane.sidePreview() != nullptr, c.sidePreview);
        // The handle exists exactly when there is a side preview to resize.
        EXPECT_EQ(pane.previewHandle() != nullptr, c.sidePreview);
        EXPECT_EQ(pane.floatingInspector() != nullptr, c.inspector);
        EXPECT_EQ(pane.infoBar() != nullptr, c.infoBar);
        if (pane.floatingInspector()) {
            // Its own column at the trailing edge: nothing of the content lies under it.
            const QRect column(c.width - FloatingInspector::totalWidth, 0, FloatingInspector::totalWidth, 500);
            // The inspector slides in, so its geometry is read for the overlap check only after it
            // has reached its column.
            EXPECT_TRUE(waitUntil([&] { return pane.floatingInspector()->geometry() == column; })) << "moved in";
            const QRect inspector = pane.floatingInspector()->geometry();
            EXPECT_EQ(pane.browserView()->geometry(), QRect(0, 0, c.width - FloatingInspector::totalWidth, 500));
            EXPECT_FALSE(pane.browserView()->geometry().intersects(inspector));
            // The overlay lies outside the stack: it keeps the host's chrome.
            EXPECT_NE(pane.floatingInspector()->parentWidget(), pane.contentStack());
            // Comes last in this block: the click changes the state, and the inspector pointer is
            // null afterwards.
            pane.floatingInspector()->closeButton()->click();
            EXPECT_FALSE(split.state->showPreview()) << "its close hides the preview";
            EXPECT_EQ(pane.floatingInspector(), nullptr);
            EXPECT_EQ(pane.browserView()->width(), c.width) << "the content takes the column back";
        } else if (c.mode == LayoutMode::floating) {
            // Floating without an inspector, for want of a selection or of room: no column is set
            // aside.
            EXPECT_EQ(pane.browserView()->width(), c.width);
        }
        if (pane.infoBar()) {
            EXPECT_EQ(pane.infoBar()->text(), QStringLiteral("one.txt"));
        }
        if (pane.sidePreview()) {
            EXPECT_EQ(pane.sidePreview()->width(), 288);
            // One pixel is left between content and preview: at 680 the content gets 680 - 1 - 288
            // = 391.
            EXPECT_EQ(pane.browserView()->width(), c.width - 1 - 288);
        }
    }
}

// A pane dragged narrower and wider again: the inspector goes when the content beside its
// column would drop to the compact chrome, and comes back with the room.
TEST_F(PaneViewTest, TheInspectorColumnGoesAndComesBackWithTheRoomForIt)
{
    // Starts wide enough for the column, 670 - 274 = 396, with a selection to show in it.
    SplitPane split(folder("a"), 670);
    ASSERT_TRUE(waitUntil([&] { return !split.state->items().isEmpty(); }));
    split.state->setSelection({split.state->items().front().url});
    PaneView &pane = split.pane;
    // The inspector has to be there first, or its later absence would prove nothing.
    ASSERT_TRUE(pane.floatingInspector());
    // Crosses the limit in both directions: 654 to 653 takes the column away, 560 to 654 brings it
    // back.
    for (const int width : {660, 654, 653, 560, 654, 679}) {
        SCOPED_TRACE(width);
        pane.setFixedSize(width, 500);
        // 380 px is the least width of the medium chrome: 654 - 274 reaches it, 653 - 274 = 379
        // does not.
        const bool fits = width - FloatingInspector::totalWidth >= 380;
        EXPECT_EQ(pane.floatingInspector() != nullptr, fits);
        // Checked without waiting: the content gets its new width at once, even while a returning
        // inspector is still moving.
        EXPECT_EQ(pane.browserView()->width(), fits ? width - FloatingInspector::totalWidth : width);
    }
}

TEST_F(PaneViewTest, ASinglePaneKeepsFullChromeAndTakesTheWindowsMode)
{
    AppState app(folder("a"));
    BrowserState *state = app.activeTab();
    state->setShowPreview(true);
    // Something must be selected, or the info bar expected in rail mode further down would stay
    // away.
    state->setSelection({folder("a")});
    // Without a slot the pane has no state of its own, so it is handed one and follows the mode it
    // is given.
    PaneView pane(nullptr);
    pane.setState(state);
    // At 300 px a split pane would turn to rail mode with compact chrome. Here the width must
    // change nothing.
    pane.setFixedSize(300, 400);
    pane.show();
    EXPECT_EQ(pane.metrics(), PaneMetrics{}) << "nothing derived";
    EXPECT_EQ(pane.baseChrome(), PaneChrome::full);
    EXPECT_EQ(contentChrome(pane), PaneChrome::full);
    EXPECT_EQ(pane.effectiveMode(), LayoutMode::regular);
    EXPECT_TRUE(pane.sidePreview());

    // The mode comes from outside, and it swaps the side preview for the info bar while the chrome
    // stays full.
    pane.setLayoutMode(LayoutMode::rail);
    EXPECT_EQ(pane.effectiveMode(), LayoutMode::rail);
    EXPECT_FALSE(pane.sidePreview());
    EXPECT_TRUE(pane.infoBar());
    EXPECT_EQ(contentChrome(pane), PaneChrome::full);
}

TEST_F(PaneViewTest, TheFiltersPanelNarrowsTheContentsChromeAndReplacesTheSidePreview)
{
    AppState app(folder("a"));
    BrowserState *state = app.activeTab();
    state->setShowPreview(true);
    PaneView pane(nullptr);
    pane.setState(state);
    // Leaves exactly 500 px for the content once the 280 px panel and the 1 px column beside it
    // are in.
    pane.setFixedSize(500 + 1 + SearchOptionsPanel::panelWidth, 500);
    pane.show();
    // The preview must be there before the panel opens, so that its going can be put down to the
    // panel.
    ASSERT_TRUE(pane.sidePreview());
    EXPECT_EQ(contentChrome(pane), PaneChrome::full) << "no Filters panel: the base chrome";

    state->setShowSearchOptions(true);
    ASSERT_TRUE(pane.searchOptionsPanel());
    EXPECT_EQ(pane.searchOptionsPanel()->width(), 280);
    EXPECT_EQ(pane.browserView()->width(), 500);
    EXPECT_EQ(pane.besideFilters(), PaneChrome::medium);
    EXPECT_EQ(pane.baseChrome(), PaneChrome::full);
    EXPECT_EQ(contentChrome(pane), PaneChrome::medium);
    // The narrowing applies to the folder content alone; the rest of the stack keeps the pane's
    // base chrome.
    EXPECT_EQ(EnvironmentValues::paneChrome(pane.contentStack()), PaneChrome::full);
    EXPECT_FALSE(pane.sidePreview()) << "never beside the Filters panel";
    EXPECT_FALSE(pane.previewHandle());

    state->setShowSearchOptions(false);
    EXPECT_FALSE(pane.searchOptionsPanel());
    // The wish for a preview stayed in the state, so closing the panel brings it back without
    // another call.
    EXPECT_TRUE(pane.sidePreview());
    EXPECT_EQ(contentChrome(pane), PaneChrome::full);

    // A split pane's compact base chrome stays compact beside the panel.
    SplitPane split(folder("a"), 370);
    split.state->setShowSearchOptions(true);
    EXPECT_EQ(contentChrome(split.pane), PaneChrome::compact);
}

TEST_F(PaneViewTest, TheSidePreviewStaysAwayFromPagesViewsAndServerPanesThatHaveNone)
{
    // set changes the state after the pane has taken it, so a case checks that the pane follows
    // the change, not just how it starts.
    struct Case {
        const char *name;
        std::function<void(BrowserState &)> set;
        bool sidePreview;
    };
    // List view keeps the side preview, while columns and gallery go without it. The pages are
    // addressed by paths under one reserved folder, and a path below such a page counts as part of
    // it.
    const Case cases[] = {
        {"a folder", [](BrowserState &) {}, true},
        {"the Network page", [](BrowserState &s) { s.setCurrentURL(QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Network"))); }, false},
        {"inside the Network page",
         [](BrowserState &s) { s.setCurrentURL(QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Network/host"))); }, false},
        {"the Activity page", [](BrowserState &s) { s.setCurrentURL(QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Activity"))); }, false},
        {"the Links You Sent page, with its own inspector",
         [](BrowserState &s) { s.setCurrentURL(QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Shared"))); }, false},
        {"columns", [](BrowserState &s) { s.setViewMode(ViewMode::columns); }, false},
        {"gallery", [](BrowserState &s) { s.setViewMode(ViewMode::gallery); }, false},
        {"list", [](BrowserState &s) { s.setViewMode(ViewMode::list); }, true},
        {"preview off", [](BrowserState &s) { s.setShowPreview(false); }, false},
        {"a server pane",
         [](BrowserState &s) {
             // The state shares ownership of its companion. With one set, the pane shows a server
             // view and a local view side by side instead of its folder content.
             s.setServerCompanion(std::make_shared<BrowserState>(QUrl::fromLocalFile(QDir::tempPath())));
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppState app(folder("a"));
        BrowserState *state = app.activeTab();
        state->setShowPreview(true);
        PaneView pane(nullptr);
        pane.setState(state);
        // Never shown: which parts a pane has is decided without it being visible.
        pane.resize(1200, 600);
        c.set(*state);
        EXPECT_EQ(pane.sidePreview() != nullptr, c.sidePreview);
        EXPECT_EQ(pane.previewHandle() != nullptr, c.sidePreview);
        if (state->serverCompanion()) {
            ASSERT_TRUE(pane.serverSplitView());
            // The pane's own state is the server side, the companion the local one; swapped, the
            // two halves would trade places.
            EXPECT_EQ(pane.serverSplitView()->server(), state);
            EXPECT_EQ(pane.serverSplitView()->local(), state->serverCompanion().get());
            EXPECT_EQ(pane.browserView(), nullptr);
            // Nor in another form, with a selection.
            state->setSelection({folder("a")});
            // The selection is set by now, since without one the info bar would be missing in any
            // pane.
            pane.setLayoutMode(LayoutMode::floating);
            EXPECT_FALSE(pane.floatingInspector());
            pane.setLayoutMode(LayoutMode::rail);
            EXPECT_FALSE(pane.infoBar());
        }
    }
}

TEST_F(PaneViewTest, DraggingThePreviewEdgeStaysInRangeAndStoresTheWidthOnceAtTheEnd)
{
    AppState app(folder("a"));
    BrowserState *state = app.activeTab();
    state->setShowPreview(true);
    PaneView pane(nullptr);
    pane.setState(state);
    // Wide enough for the largest preview: 1600 - 1 - 1200 still leaves 399 px of content, so the
    // range alone stops the drag.
    pane.setFixedSize(1600, 500);
    pane.show();
    PreviewResizeHandle *handle = pane.previewHandle();
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle->showsDivider());
    // The handle is wider than the 1 px column it sits on, so its centre is compared, here with
    // 1600 - 1 - 288 = 1311.
    EXPECT_EQ(handle->x() + handle->width() / 2, pane.browserView()->width()) << "on the column between";

    // Installed after the set-up, so the count covers the drag alone.
    QSignalSpy writes(&defaults, &platform::DefaultsStore::valueChanged);
    const auto send = [&](QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
        // Mapped anew for each event, because the handle moves along with the edge while the
        // global position stays the reference.
        const QPointF local = handle->mapFromGlobal(global);
        QMouseEvent event(type, local, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
        // Delivered synchronously, so the new width can be checked on the next line.
        QCoreApplication::sendEvent(handle, &event);
    };
    const QPointF start = handle->mapToGlobal(QPointF(3, 100));
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPointF(-100, 0), Qt::LeftButton);
    EXPECT_EQ(state->previewWidth(), 388) << "left widens";
    EXPECT_EQ(pane.sidePreview()->width(), 388);
    // 288 + 5000 is held at the upper end of the range, and the move after it, 288 - 5000, at 240.
    send(QEvent::MouseMove, start + QPointF(-5000, 0), Qt::LeftButton);
    EXPECT_EQ(state->previewWidth(), 1200);
    send(QEvent::MouseMove, start + QPointF(5000, 0), Qt::LeftButton);
    EXPECT_EQ(state->previewWidth(), 240);
    // Movement counts from the press, not from the previous event: 288 - 12 = 276, although the
    // width was held at 240 just before.
    send(QEvent::MouseMove, start + QPointF(12, 0), Qt::LeftButton);
    EXPECT_EQ(state->previewWidth(), 276);
    EXPECT_TRUE(writes.isEmpty()) << "nothing is stored during the drag";
    // On a release the pressed button is no longer among the buttons held, hence none here.
    send(QEvent::MouseButtonRelease, start + QPointF(12, 0), Qt::NoButton);

    ASSERT_EQ(writes.count(), 1);
    // The signal's first argument is the key that changed.
    EXPECT_EQ(writes.front().front().toString(), kPreviewWidthKey);
    const QVariant stored = defaults.value(kPreviewWidthKey);
    // The stored type is part of the check, since a text or an integer would also convert to 276.
    EXPECT_EQ(stored.typeId(), QMetaType::Double);
    EXPECT_EQ(stored.toDouble(), 276.0);
    EXPECT_EQ(storedPreviewWidth(defaults), 276.0) << "what new panes read";
}

TEST_F(PaneViewTest, TheMiniLayoutOpensItsSearchRowOnlyWhenSearchIsEngaged)
{
    AppState app(folder("a"));
    BrowserState *state = app.activeTab();
    PaneView pane(nullptr);
    pane.setState(state);
    // A single pane does not turn to mini by its width; the mode is set in the next line.
    pane.resize(500, 500);
    pane.setLayoutMode(LayoutMode::mini);
    pane.show();
    ASSERT_TRUE(pane.miniActionBar());
    // QRect's bottom is top + height - 1, so the 1 gives the true lower edge. The bar floats 14 px
    // above the pane's end.
    EXPECT_EQ(pane.miniActionBar()->geometry().bottom() + 1, pane.height() - 14);
    EXPECT_FALSE(pane.miniSearchRow()) << "nothing typed, no filter, the default scope";

    // Each case opens the row and closes it again on the same pane, so a reset that failed would
    // spoil the cases after it.
    struct Case {
        const char *name;
        std::function<void()> set, reset;
    };
    const Case cases[] = {
        {"typed", [&] { state->setSearchQuery(QStringLiteral("x")); }, [&] { state->setSearchQuery({}); }},
        {"a filter",
         [&] {
             SearchOptions options;
             options.includeHidden = true;
             state->setSearchOptions(options);
         },
         [&] { state->setSearchOptions({}); }},
        {"the whole computer",
         [&] {
             SearchOptions options;
             options.searchesWholeMac = true;
             state->setSearchOptions(options);
         },
         [&] { state->setSearchOptions({}); }},
        {"this folder only",
         [&] {
             SearchOptions options;
             options.currentFolderOnly = true;
             state->setSearchOptions(options);
         },
         [&] { state->setSearchOptions({}); }},
        {"a focus request", [&] { state->focusSearchField(); }, [&] { app.setMiniSearchExpanded(false); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        EXPECT_TRUE(pane.miniSearchRow());
        // The content starts below the row and a 1 px line.
        EXPECT_EQ(pane.browserView()->y(), MiniSearchRow::rowHeight + 1);
        c.reset();
        EXPECT_FALSE(pane.miniSearchRow());
        // After a reset the window's flag is down as well, so nothing is left to hold the row
        // open.
        EXPECT_FALSE(app.miniSearchExpanded());
    }
    // A focus request sets the window's flag.
    state->focusSearchField();
    EXPECT_TRUE(app.miniSearchExpanded());
    app.setMiniSearchExpanded(false);

    // Outside mini a focus request leaves the window's flag alone.
    pane.setLayoutMode(LayoutMode::regular);
    // The action bar belongs to mini and goes with it.
    EXPECT_FALSE(pane.miniActionBar());
    state->focusSearchField();
    EXPECT_FALSE(app.miniSearchExpanded());
}

TEST_F(PaneViewTest, TheTerminalShowsWithTheSettingAVisibleDockAndAModeOtherThanMini)
{
    AppState app(folder("a"));
    app.setPaneLayout(PaneLayout::row2);
    PaneSlot *first = app.panes().at(0);
    PaneSlot *second = app.panes().at(1);
    // Two panes on one app: this one has no slot, the other is built on the second slot, so that
    // each can be seen to follow its own dock.
    PaneView single(nullptr);
    single.setState(app.activeTab());
    single.resize(800, 600);
    PaneView split(second);
    split.resize(800, 600);
    EXPECT_EQ(single.dockSlot(), first) << "a single pane uses the first slot's dock";
    EXPECT_EQ(split.dockSlot(), second);

    // Different heights, 240 and 300, show which dock a panel was sized from.
    first->setTerminal(TerminalDock{true, 240});
    second->setTerminal(TerminalDock{true, 300});
    EXPECT_FALSE(single.terminalPanel()) << "the setting is off";
    EXPECT_FALSE(split.terminalPanel());

    // Both panes hear of the change from the store itself; nobody tells them to lay out again.
    defaults.setBool(kTerminalKey, true);
    ASSERT_TRUE(single.terminalPanel());
    ASSERT_TRUE(split.terminalPanel());
    // The panel takes the bottom 300 px and the content gives up just that much.
    EXPECT_EQ(split.terminalPanel()->geometry(), QRect(0, 600 - 300, 800, 300));
    EXPECT_EQ(split.browserView()->height(), 600 - 300);

    second->setTerminal(TerminalDock{true, 400});
    EXPECT_EQ(split.terminalPanel()->height(), 400) << "follows the dock's height";
    // The dock keeps its height of 400 while hidden; visibility alone takes the panel away.
    second->setTerminal(TerminalDock{false, 400});
    EXPECT_FALSE(split.terminalPanel());
    EXPECT_EQ(split.browserView()->height(), 600);

    // A moment in mini only hides the panel: its shell lives on.
    const QPointer<TerminalPanel> kept = single.terminalPanel();
    single.setLayoutMode(LayoutMode::mini);
    ASSERT_TRUE(single.terminalPanel());
    // kept turns null if its panel is deleted, so a panel made anew would not match it. Being the
    // same object is what keeps the running shell.
    EXPECT_EQ(single.terminalPanel(), kept.data());
    EXPECT_TRUE(single.terminalPanel()->isHidden()) << "hidden in mini";
    EXPECT_EQ(single.browserView()->height(), 600) << "the content takes its room";
    // Any mode other than mini will do to bring the panel back; rail shows that it need not be the
    // regular one.
    single.setLayoutMode(LayoutMode::rail);
    ASSERT_TRUE(single.terminalPanel());
    EXPECT_EQ(single.terminalPanel(), kept.data());
    EXPECT_FALSE(single.terminalPanel()->isHidden());

    defaults.setBool(kTerminalKey, false);
    EXPECT_FALSE(single.terminalPanel());

    // A window without panes shows none.
    defaults.setBool(kTerminalKey, true);
    // Without slots there is no first dock to fall back on, so the pane must cope with a null slot
    // even with the setting on.
    app.setPanes({});
    EXPECT_EQ(single.dockSlot(), nullptr);
    EXPECT_FALSE(single.terminalPanel());
}

TEST_F(PaneViewTest, ToggledPartsMoveInFromTheirEdgeWithAFadeWhileWidthChangesJump)
{
    AppState app(folder("a"));
    BrowserState *state = app.activeTab();
    PaneView pane(nullptr);
    pane.setState(state);
    pane.setFixedSize(1000, 500);
    // The pane is visible before anything is toggled, so the parts that follow come in with
    // movement.
    pane.show();
    const auto settled = [](QWidget *part, const QRect &place) {
        // A part counts as settled when it is in place and its opacity effect is gone. Checking
        // the place alone could end the wait in the middle of the fade.
        return waitUntil([&] { return part->geometry() == place && !part->graphicsEffect(); }, 10000);
    };

    state->setShowSearchOptions(true);
    // A guarded pointer, since the panel is to be deleted later in this test, after the pane has
    // let go of it.
    QPointer<SearchOptionsPanel> panel = pane.searchOptionsPanel();
    ASSERT_TRUE(panel);
    const QRect panelPlace(1000 - 280, 0, 280, 500);
    // Its final place starts at x = 720. Read right after the toggle, it must still be to the
    // right of that.
    EXPECT_GT(panel->x(), panelPlace.x()) << "comes in from the trailing edge";
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(panel->graphicsEffect());
    ASSERT_TRUE(fade);
    EXPECT_LT(fade->opacity(), 1);
    // The content does not take part in the movement: it has its final 719 px while the panel is
    // still coming in.
    EXPECT_EQ(pane.browserView()->width(), 1000 - 281) << "the content takes its width at once";
    ASSERT_TRUE(settled(panel, panelPlace));

    // Leaving, it is no longer the pane's at once, takes no input and goes at the end.
    state->setShowSearchOptions(false);
    EXPECT_FALSE(pane.searchOptionsPanel());
    ASSERT_TRUE(panel);
    // For a moment the old panel still lies over the content, so clicks have to pass through it.
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(waitUntil([&] {
        // A widget given to deleteLater goes when its deferred delete event is handled. Sending
        // those events here lets the wait see it go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return panel.isNull();
    }, 3000));

    // The terminal comes up from the bottom.
    defaults.setBool(kTerminalKey, true);
    // A pane without a slot uses the first slot's dock, so that is the one to open.
    app.panes().front()->setTerminal(TerminalDock{true, 200});
    ASSERT_TRUE(pane.terminalPanel());
    // Its final top edge is 500 - 200 = 300, so a larger y means it is still on its way up.
    EXPECT_GT(pane.terminalPanel()->y(), 300);
    EXPECT_TRUE(settled(pane.terminalPanel(), QRect(0, 300, 1000, 200)));

    // A split pane whose own width crosses 680 shows its side preview in place at once.
    SplitPane split(folder("a"), 679);
    ASSERT_FALSE(split.pane.sidePreview());
    // One pixel more turns floating into regular. The part appears because of the width, not
    // because it was toggled, so there is no movement to wait for.
    split.pane.setFixedSize(680, 500);
    ASSERT_TRUE(split.pane.sidePreview());
    // In its final place without a wait: 680 - 288 = 392.
    EXPECT_EQ(split.pane.sidePreview()->geometry(), QRect(680 - 288, 0, 288, 500));
    EXPECT_FALSE(split.pane.sidePreview()->graphicsEffect());
}

} // namespace
} // namespace wf::test
