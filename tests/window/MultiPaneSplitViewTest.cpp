// The window's split panes: sizing by weights, divider and corner drags, live resizes, rebuilds
// that keep the panes, the fallback layouts, focus on press, the focus ring, the knobs and the
// grip. Mouse input goes through the window, as a person's would.

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "platform/LiveResizeTracker.h"
#include "platform/TimeSource.h"
#include "platform/NotificationCenter.h"
#include "ui/ControlColors.h"
#include "views/ViewNotifications.h"
#include "window/PaneSlot.h"
#include "window/ResizeInFlight.h"
#include "window/widgets/ActivePaneOutline.h"
#include "window/widgets/ContextMenuPanel.h"
#include "window/widgets/MultiPaneSplitCoordinator.h"
#include "window/widgets/MultiPaneSplitView.h"
#include "window/widgets/PaneKnobs.h"
#include "window/widgets/PaneResizeGrip.h"
#include "window/widgets/PaneSplitView.h"
#include "window/widgets/PaneView.h"

#include "support/TestSupport.h"
#include "support/WindowStateTest.h"
#include "ui/ThemeTestSupport.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QAccessible>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// The object name by which the tests find a pane's focus ring inside its leaf.
const QString kRingName = QStringLiteral("Wrenfold.focusRing");

class MultiPaneSplitViewTest : public WindowStateTest
{
protected:
    void SetUp() override
    {
        WindowStateTest::SetUp();
        tree.file(QStringLiteral("a/one.txt"), "1");
    }
};

/// A window holding nothing but the split view, at its top left.
struct Window {
    // Owns the view through Qt's parent link. The AppState is passed by pointer and must outlive
    // this struct, so the tests declare it first.
    QWidget top;
    MultiPaneSplitView *view;

    /// The live resize's clock when the test has one of its own, else the real one.
    platform::ManualTimeSource *clock = nullptr;

    // Returns only once the window is exposed, active and past the live resize that showing it
    // began. Frames read earlier could still be those of the live resize, in which only the last
    // pane follows the size.
    Window(AppState &app, QSize size, platform::ManualTimeSource *liveResizeClock = nullptr)
        : clock(liveResizeClock)
    {
        auto *layout = new QVBoxLayout(&top);
        // Without margins the view fills the window, so window coordinates and view coordinates
        // are the same. The mouse points and the frames in the tests rely on this.
        layout->setContentsMargins(0, 0, 0, 0);
        view = new MultiPaneSplitView(&app, &top);
        layout->addWidget(view);
        top.resize(size);
        top.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&top));
        top.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&top));
        settle();
    }
    QWindow *handle() { return top.windowHandle(); }
    /// Waits out the live resize that showing or resizing the window began.
    void settle()
    {
        // A manual clock stands still until it is moved, so the quiet period has to be stepped
        // over here; waiting alone would run into the timeout below.
        if (clock)
            clock->advanceBy(platform::LiveResizeTracker::kQuietPeriod);
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return !platform::LiveResizeTracker::shared().isInLiveResize(top.windowHandle()); }, 3000));
        // Lets the layout work queued by the end of the live resize run before a frame is read.
        QCoreApplication::processEvents();
    }
    // Resizes and waits for the final proportions. A test that wants to look inside the live
    // resize calls top.resize itself, as settling would end it.
    void resize(QSize size)
    {
        top.resize(size);
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->size() == size; }, 1000));
        settle();
    }
    /// Pane i's leaf in the view's coordinates.
    QRect frame(int i) const
    {
        // A leaf may sit in a nested split, where its own position is relative to that split. In
        // main2 at 1000 × 600 the lower right pane is at (0, 301) in its stack but at (600, 301)
        // here.
        QWidget *leaf = view->leafContainer(i);
        return QRect(leaf->mapTo(view, QPoint(0, 0)), leaf->size());
    }
    MultiPaneSplitCoordinator *coordinator() const { return view->coordinator(); }
    void press(QPoint at) { QTest::mousePress(handle(), Qt::LeftButton, {}, at); }
    void move(QPoint at) { QTest::mouseMove(handle(), at); }
    void release(QPoint at) { QTest::mouseRelease(handle(), Qt::LeftButton, {}, at); }
    // Presses at `from`, visits each point and releases at the last one. `path` must not be empty,
    // because the release takes its back().
    void drag(QPoint from, QList<QPoint> path)
    {
        press(from);
        for (QPoint at : path)
            move(at);
        release(path.back());
    }
};

// Weights for given pixel lengths. `shared` is what the panes divide among them once the 1 px
// dividers are taken off: 999 for two panes in 1000 px, 599 for two in 600 px.
std::vector<double> ratios(std::initializer_list<double> lengths, double shared)
{
    std::vector<double> result;
    for (double length : lengths)
        result.push_back(length / shared);
    return result;
}

void expectWeights(const std::vector<double> &actual, const std::vector<double> &expected)
{
    // A fatal check, so that the loop does not index past a shorter list. It leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    // The tolerance covers floating-point rounding only. One pixel in 999 is about 1e-3, so a
    // weight that is off by a pixel fails.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << "weight " << i;
}

TEST_F(MultiPaneSplitViewTest, LayoutsShowTheirPanesByWeightWithOnePixelDividers)
{
    struct Case {
        const char *name;
        PaneLayout layout;
        QSize size;
        QList<QRect> frames;
    };
    // Each divider takes one pixel before the rest is shared, and an odd pixel goes to the first
    // pane of two halves. For 1000 px that is 999 = 500 + 499, with the divider at x = 500 and the
    // second pane at 501. 601 px high leaves 600, an even 300 each. In main2 the columns are 599 +
    // 1 + 400, and the right one splits its 600 px into 300 + 1 + 299.
    const Case cases[] = {
        {"halves of a 1000 px row", PaneLayout::row2, {1000, 600}, {{0, 0, 500, 600}, {501, 0, 499, 600}}},
        {"stacked", PaneLayout::stack2, {800, 601}, {{0, 0, 800, 300}, {0, 301, 800, 300}}},
        {"main pane and a stack", PaneLayout::main2, {1000, 600},
         {{0, 0, 599, 600}, {600, 0, 400, 300}, {600, 301, 400, 299}}},
        {"2 by 2", PaneLayout::grid2x2, {1000, 600},
         {{0, 0, 500, 300}, {501, 0, 499, 300}, {0, 301, 500, 299}, {501, 301, 499, 299}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppState app(folder());
        app.setPaneLayout(c.layout);
        Window window(app, c.size);
        ASSERT_EQ(window.coordinator()->effectiveLayout(), c.layout);
        for (int i = 0; i < c.frames.size(); ++i)
            EXPECT_EQ(window.frame(i), c.frames[i]) << "pane " << i;
        EXPECT_TRUE(window.view->showsCards());
    }

    AppState app(folder());
    app.setPaneLayout(PaneLayout::row2);
    Window window(app, {1000, 600});
    // The weights are those of the whole pixels laid out, 500/999 and 499/999. Exact halves would
    // miss them by 5e-4 and fail.
    expectWeights(window.coordinator()->rootSplit()->weights(), ratios({500, 499}, 999));
}

// By these cases a grid needs at least two children, each itself a split of the other orientation,
// all with the same number of panes and at least two of them. Only then can a divider be matched
// with its counterpart in every row.
TEST(PaneSplitGrid, OnlyRowsOfTheOtherOrientationAndEqualCountsMakeAGrid)
{
    /// A split of the given orientation whose children are rows of `counts` leaves (a count of
    /// 0 stands for a lone leaf instead of a row); rows take `rowsVertical`.
    const auto build = [](QWidget *parent, bool vertical, bool rowsVertical, std::initializer_list<int> counts) {
        auto *split = new PaneSplitView(vertical, {}, nullptr, parent);
        for (int count : counts) {
            if (count == 0) {
                split->addArrangedChild(new QWidget);
                continue;
            }
            auto *row = new PaneSplitView(rowsVertical, {}, nullptr);
            for (int i = 0; i < count; ++i)
                row->addArrangedChild(new QWidget);
            split->addArrangedChild(row);
        }
        return split;
    };
    struct Case {
        const char *name;
        // The flag speaks of the dividers, not of the stacking: a vertical split sets its children
        // side by side. A 2 by 2 grid is therefore a non-vertical root holding vertical rows, and
        // stack2's root is not vertical either.
        bool vertical;
        bool rowsVertical;
        std::initializer_list<int> counts;
        bool grid;
    };
    // The false cases each break one condition. {2, 3} has unequal rows, {2} has a single row, {1,
    // 1} has rows without a divider of their own, and {0, 2} has a plain widget where a split is
    // needed.
    const Case cases[] = {
        {"2 by 2", false, true, {2, 2}, true},
        {"3 by 2", false, true, {3, 3}, true},
        {"columns of stacks", true, false, {2, 2, 2}, true},
        {"rows of different counts", false, true, {2, 3}, false},
        {"rows of the same orientation", false, false, {2, 2}, false},
        {"a single row", false, true, {2}, false},
        {"rows of one pane", false, true, {1, 1}, false},
        {"a pane beside a row", false, true, {0, 2}, false},
    };
    // Parent of every split built in the loop, so they live until the test ends and are freed with
    // it.
    QWidget host;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PaneSplitView *split = build(&host, c.vertical, c.rowsVertical, c.counts);
        const std::optional<QList<PaneSplitView *>> rows = gridChildren(split);
        EXPECT_EQ(rows.has_value(), c.grid);
        if (rows) {
            // The result lists the rows, not the panes: two for {3, 3} and three for {2, 2, 2}.
            EXPECT_EQ(rows->size(), qsizetype(c.counts.size()));
        }
    }
}

TEST_F(MultiPaneSplitViewTest, GridDragsMoveTheSameDividerInEveryRow)
{
    AppState app(folder());
    app.setPaneLayout(PaneLayout::grid2x2);
    Window window(app, {1000, 600});
    PaneSplitView *root = window.coordinator()->rootSplit();
    const std::optional<QList<PaneSplitView *>> rows = gridChildren(root);
    ASSERT_TRUE(rows);
    // Two rows of two panes have one crossing and so one corner knob.
    ASSERT_EQ(window.coordinator()->cornerKnobs().size(), 1);

    // The upper row's divider, grabbed 2 px beside the line.
    window.drag({502, 150}, {{560, 150}, {652, 150}});
    // The press was 2 px right of the line at x = 500, and that offset is kept through the drag. A
    // release at 652 puts the divider at 650, not under the pointer.
    EXPECT_EQ(window.frame(0).width(), 650);
    EXPECT_EQ(window.frame(2).width(), 650) << "the lower row follows";
    EXPECT_EQ(window.frame(3).left(), window.frame(1).left());
    // Both rows must hold the same weights, 650 and 1000 - 650 - 1 = 349 of 999. Equal frames
    // alone would not show that a later layout keeps them in step.
    expectWeights(rows->at(0)->weights(), ratios({650, 349}, 999));
    expectWeights(rows->at(1)->weights(), ratios({650, 349}, 999));

    // The corner knob sits on the crossing and moves both dividers at once.
    PaneCornerKnob *knob = window.coordinator()->cornerKnobs().front();
    // 9 px square and centred on the crossing at (650, 300): 650 - 4 = 646 and 300 - 4 = 296.
    EXPECT_EQ(knob->geometry(), QRect(646, 296, 9, 9));
    EXPECT_EQ(knob->cursor().shape(), Qt::CrossCursor);
    // Sets a known focus, against which the last check of this test tells whether the press on the
    // knob moved it.
    app.focusPane(0, false);
    window.drag({650, 300}, {{500, 250}, {400, 200}});
    EXPECT_EQ(window.frame(0), QRect(0, 0, 400, 200));
    // The horizontal divider now lies at y = 200, so the lower row starts at 201 and keeps 600 -
    // 201 = 399 px.
    EXPECT_EQ(window.frame(2), QRect(0, 201, 400, 399));
    EXPECT_EQ(window.frame(3).left(), 401);
    // The root's weights are heights out of 599, while the row's below are widths out of 999. The
    // 599 in that second check is the right pane's width, 1000 - 400 - 1.
    expectWeights(root->weights(), ratios({200, 399}, 599));
    expectWeights(rows->at(1)->weights(), ratios({400, 599}, 999));
    EXPECT_EQ(knob->geometry(), QRect(396, 196, 9, 9)) << "the knob follows the crossing";
    EXPECT_EQ(app.focusedPaneIndex(), 0) << "a press on the knob focuses no pane";
}

// A nested split and the root could each report the end of one drag, so the notifications are
// counted and not merely noticed.
TEST_F(MultiPaneSplitViewTest, DividerDragFlagsTheResizeAndEndsItOnceWhenNested)
{
    AppState app(folder());
    app.setPaneLayout(PaneLayout::main2);
    Window window(app, {1000, 600});
    int ends = 0;
    QObject observer;
    platform::NotificationCenter::shared().addObserver(QString(kResizeInFlightDidEnd), &observer,
                                                       [&](const platform::Notification &) { ++ends; });

    // The stack's divider in the right column: a split nested in the root.
    window.press({800, 300});
    // The flag goes up on the press itself, before the pointer has moved.
    EXPECT_TRUE(resizeInFlight());
    EXPECT_TRUE(window.coordinator()->dividerDragInFlight());
    window.move({800, 350});
    window.move({800, 400});
    // Moves alone do not end the resize; the release does, exactly once.
    EXPECT_EQ(ends, 0);
    window.release({800, 400});
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(resizeInFlight());
    EXPECT_FALSE(window.coordinator()->dividerDragInFlight());
    EXPECT_EQ(window.frame(1).height(), 400);
    // The coordinator hands out only the root split, so the nested one is reached as the parent of
    // a leaf in it.
    auto *stack = qobject_cast<PaneSplitView *>(window.view->leafContainer(1)->parentWidget());
    ASSERT_TRUE(stack);
    expectWeights(stack->weights(), ratios({400, 199}, 599));

    // Dragging far past a neighbour stops at its minimum; the root split is untouched.
    window.drag({599, 100}, {{300, 100}, {100, 100}});
    EXPECT_EQ(ends, 2);
    // The pointer went on to x = 100, but the main pane stops at its minimum width of 260.
    EXPECT_EQ(window.frame(0).width(), 260);
    // The press has to start at 260 because that is where the previous drag left the divider.
    window.drag({260, 100}, {{900, 100}, {990, 100}});
    // The same minimum on the other side: 999 shared pixels less 260 for the stack leave 739.
    EXPECT_EQ(window.frame(0).width(), 739);
    EXPECT_EQ(window.frame(1).width(), 260) << "the stack keeps the width of a pane";
    EXPECT_EQ(ends, 3);
}

TEST_F(MultiPaneSplitViewTest, LiveResizeMovesOnlyTheLastPaneUntilItEnds)
{
    // The live resize ends on the test's clock, however slowly the machine runs.
    const auto clock = std::make_shared<platform::ManualTimeSource>();
    // Installed before the Window is built, since its constructor already asks the shared tracker
    // whether a live resize is running.
    platform::LiveResizeTracker tracker(clock);
    platform::LiveResizeTracker::setSharedForTesting(&tracker);
    // Declared after the tracker but before the app and the window. Destruction runs backwards, so
    // the window goes while the test's tracker is still shared, and the tracker is withdrawn
    // before it dies.
    const auto restore = qScopeGuard([] { platform::LiveResizeTracker::setSharedForTesting(nullptr); });
    AppState app(folder());
    app.setPaneLayout(PaneLayout::row2);
    Window window(app, {1000, 600}, clock.get());

    // Two resizes within the quiet period of a live resize.
    window.top.resize(900, 600);
    // The clock is not advanced from here until settle(), so the live resize cannot run out
    // between the two resizes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return platform::LiveResizeTracker::shared().isInLiveResize(window.handle()); }, 1000));
    ASSERT_EQ(window.view->width(), 900);
    // Read from the layout and not fixed in the test: what matters is that the next resize leaves
    // this width alone.
    const int first = window.frame(0).width();
    window.top.resize(800, 600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.view->width() == 800; }, 1000));
    ASSERT_TRUE(platform::LiveResizeTracker::shared().isInLiveResize(window.handle()));
    EXPECT_EQ(window.frame(0).width(), first) << "the first pane keeps its width";
    // The last pane takes up the entire change, less the divider. With a first pane of 500 px that
    // is 800 - 500 - 1 = 299.
    EXPECT_EQ(window.frame(1).width(), 800 - first - 1);

    window.settle();
    // Once the clock has passed the quiet period the weights apply again. 799 px shared as 500 to
    // 499 give 399.9 for the first pane, so 400 and 399.
    EXPECT_EQ(window.frame(0).width(), 400) << "the proportions come back";
    EXPECT_EQ(window.frame(1).width(), 399);
}

TEST_F(MultiPaneSplitViewTest, RebuildsKeepEveryPanesViewAndItsState)
{
    AppState app(folder());
    app.setPaneLayout(PaneLayout::row2);
    Window window(app, {1000, 600});
    PaneView *first = window.view->paneView(0);
    PaneView *second = window.view->paneView(1);
    // A dynamic property stays with its object, so finding it after the rebuild shows that this
    // very view was kept along with its state.
    first->setProperty("marker", 7);
    // Used only for comparing addresses later. Once the deferred deletes have been delivered it
    // must not be dereferenced.
    PaneSplitView *oldRoot = window.coordinator()->rootSplit();

    app.setPaneLayout(PaneLayout::stack2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.view->paneView(0), first);
    EXPECT_EQ(window.view->paneView(1), second);
    EXPECT_EQ(first->property("marker").toInt(), 7);
    EXPECT_NE(window.coordinator()->rootSplit(), oldRoot);
    EXPECT_FALSE(window.coordinator()->rootSplit()->isVertical());
    // 600 px high leaves 599 to share: 300 above, the divider at y = 300, and the second pane from
    // 301.
    EXPECT_EQ(window.frame(1).top(), 301);

    // A new slot at index 1 renews only that leaf.
    app.setPaneLayout(PaneLayout::single);
    // Going through single gave up the slot at index 1, so this layout brings a new one. Its leaf
    // must follow the slot, while pane 0 keeps its slot and its view.
    app.setPaneLayout(PaneLayout::row2);
    EXPECT_EQ(window.view->paneView(0), first);
    EXPECT_NE(window.view->paneView(1), second);
    EXPECT_EQ(window.view->paneView(1)->slot(), app.panes()[1]);
}

// All sizes are applied to one window in turn, so the last case also proves that the wanted layout
// returns when there is room again.
TEST_F(MultiPaneSplitViewTest, TooSmallAContainerShowsTheLayoutThatFits)
{
    AppState app(folder());
    app.setPaneLayout(PaneLayout::row3);
    Window window(app, {800, 400});
    ASSERT_EQ(window.coordinator()->effectiveLayout(), PaneLayout::row3);
    // Taken while row3 is shown, to compare with at the sizes where this pane is left out.
    PaneView *third = window.view->paneView(2);

    struct Case {
        const char *name;
        QSize size;
        PaneLayout shown;
        bool thirdShown;
        bool cards;
    };
    // Three panes in a row need 3 × 260 + 2 dividers = 782 px, so 800 fits and 781 is one short.
    // main2 still holds three panes in two columns, but at a height of 300 its stack no longer
    // fits and row2 remains. 400 px is less than the 521 that two panes need side by side, which
    // leaves a single pane without cards.
    const Case cases[] = {
        {"781 × 400", {781, 400}, PaneLayout::main2, true, true},
        {"781 × 300", {781, 300}, PaneLayout::row2, false, true},
        {"a lone pane", {400, 300}, PaneLayout::single, false, false},
        {"wide again", {800, 400}, PaneLayout::row3, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window.resize(c.size);
        EXPECT_EQ(window.coordinator()->effectiveLayout(), c.shown);
        // The fallback touches only what is shown. If it were written back to the app, widening
        // the window could not bring row3 back.
        EXPECT_EQ(app.paneLayout(), PaneLayout::row3) << "the window still asks for three";
        EXPECT_EQ(window.view->paneView(2), third) << "a pane left out keeps its view";
        // The leaf of a pane that is left out still exists and is merely hidden, so
        // leafContainer(2) can be asked at every size.
        EXPECT_EQ(window.view->leafContainer(2)->isVisible(), c.thirdShown);
        EXPECT_EQ(window.view->showsCards(), c.cards);
        // The focused pane's ring shows only among several panes, and only while it is shown.
        const int focused = app.focusedPaneIndex();
        for (int i = 0; i < 3; ++i) {
            auto *ring = window.view->leafContainer(i)->findChild<QWidget *>(kRingName);
            // Every leaf has its ring, shown or not, which is why the test checks visibility and
            // not presence.
            ASSERT_TRUE(ring);
            const bool expected = c.cards && i == focused && window.view->leafContainer(i)->isVisible();
            EXPECT_EQ(ring->isVisible(), expected) << "pane " << i << ", focused " << focused;
        }
    }
}

// Layout and slots can change one after the other, and the view must stand a moment in which the
// layout has more places than there are slots.
TEST_F(MultiPaneSplitViewTest, APaneWithoutASlotYetStandsEmptyUntilTheNextSync)
{
    AppState app(folder());
    app.setPaneLayout(PaneLayout::row2);
    Window window(app, {1200, 600});
    // The layout arrives before its third slot, as when a session applies both.
    app.setPaneLayoutValue(PaneLayout::row3);
    // The view has already gone over to three places although the app still holds two slots. The
    // third place is filled by the placeholder looked for next.
    ASSERT_EQ(window.coordinator()->effectiveLayout(), PaneLayout::row3);
    EXPECT_TRUE(window.view->findChild<QWidget *>(QStringLiteral("pane.placeholder")));
    EXPECT_TRUE(window.view->leafContainer(1)->isVisible());

    QList<PaneSlot *> slots = app.panes();
    // The new slot borrows the second pane's browser, which is enough here: the test is about a
    // slot being present, not about what it lists. The two existing slots stay in front, so their
    // panes keep their indices.
    slots.append(new PaneSlot(slots[1]->browser(), &app));
    app.setPanes(slots);
    // findChild also finds a widget that is merely waiting for its deferred delete, so those
    // deletes are delivered before the placeholder is looked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window.view->findChild<QWidget *>(QStringLiteral("pane.placeholder")));
    ASSERT_TRUE(window.view->leafContainer(2));
    EXPECT_TRUE(window.view->leafContainer(2)->isVisible());
}

/// Follows `app` through `layouts` in turn; each pane keeps its own folder (a new pane is sent
/// to a folder of its own, holding `files` more files) and its view, and every pane of the
/// layout shown is shown. Given `files`, each layout's panes list their folders and draw their
/// tiles before the next, as they would between two menu choices.
class LayoutWalk
{
public:
    // Holds references to the app, the window and the tree, so all three must outlive the walk.
    // The panes already open are given their folders here, which makes them known panes at the
    // first call of to().
    LayoutWalk(AppState &app, Window &window, TempTree &tree, int files = 0)
        : m_app(app)
        , m_window(window)
        , m_tree(tree)
        , m_files(files)
    {
        note();
        drawListings();
    }

    // Its fatal checks leave this method only. Callers that should stop at the first failure ask
    // HasFatalFailure afterwards, as the loops below do.
    void to(PaneLayout layout)
    {
        SCOPED_TRACE(paneLayouts::title(layout).toStdString());
        m_app.setPaneLayout(layout);
        // What the rebuild let go goes before the next layout, as between two menu choices.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        ASSERT_EQ(m_window.coordinator()->effectiveLayout(), layout);
        const QList<PaneSlot *> slots = m_app.panes();
        // Must hold before the loop, which asks the view for one pane per slot.
        ASSERT_EQ(slots.size(), paneLayouts::paneCount(layout));
        for (qsizetype i = 0; i < slots.size(); ++i) {
            PaneView *view = m_window.view->paneView(int(i));
            ASSERT_TRUE(view) << "pane " << i;
            EXPECT_EQ(view->slot(), slots[i]) << "pane " << i;
            EXPECT_TRUE(m_window.view->leafContainer(int(i))->isVisible()) << "pane " << i;
            // A pane that came with this layout is not in the map yet, so its folder is not
            // checked this time. One that was there before must still be where note() sent it.
            const auto known = m_folders.constFind(slots[i]);
            if (known != m_folders.cend()) {
                EXPECT_EQ(slots[i]->browser()->currentURL(), *known) << "pane " << i;
            }
        }
        EXPECT_FALSE(m_window.view->findChild<QWidget *>(QStringLiteral("pane.placeholder")));
        // Runs after the checks above, because it sends new panes elsewhere and makes them known.
        // drawListings comes last, so that it waits for those new folders.
        note();
        drawListings();
    }

private:
    void drawListings()
    {
        // Without extra files the walk tests only structure and skips the slow listing and
        // drawing.
        if (m_files == 0)
            return;
        for (PaneSlot *slot : m_app.panes()) {
            const BrowserState *pane = slot->browser();
            // Not loading is not enough by itself: a pane that was just sent elsewhere could still
            // show its former listing. The listed URL has to match the current one as well.
            ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->listedURL() == pane->currentURL(); }, 60000));
        }
        (void)m_window.top.grab();
    }

    /// Sends each new pane to a folder of its own and remembers where every pane is.
    void note()
    {
        // Built afresh from the panes of the moment, so slots that have gone drop out. Otherwise a
        // later slot created at the same address would be taken for a known pane and expected in
        // the old one's folder.
        QHash<const PaneSlot *, QUrl> now;
        for (PaneSlot *slot : m_app.panes()) {
            if (!m_folders.contains(slot)) {
                // The counter only goes up, so a new pane does not get a folder that an earlier
                // pane used.
                const QString name = QStringLiteral("pane%1").arg(++m_made);
                m_tree.file(name + QStringLiteral("/notes.txt"), "notes");
                m_tree.dir(name + QStringLiteral("/inner"));
                // Numbers are padded to three digits, as in file-007.txt.
                for (int at = 0; at < m_files; ++at)
                    m_tree.file(name + QStringLiteral("/file-%1.txt").arg(at, 3, 10, QLatin1Char('0')), "x");
                const QUrl own = QUrl::fromLocalFile(m_tree(name));
                slot->browser()->navigate(own);
                m_folders.insert(slot, own);
            }
            now.insert(slot, m_folders.value(slot));
        }
        m_folders = now;
    }

    AppState &m_app;
    Window &m_window;
    TempTree &m_tree;
    int m_files;
    // Where each live pane was sent. The slots serve as keys by address and are not dereferenced
    // through this map.
    QHash<const PaneSlot *, QUrl> m_folders;
    int m_made = 0;
};

TEST_F(MultiPaneSplitViewTest, EveryLayoutFollowsEveryOtherKeepingEachPaneAndItsFolder)
{
    AppState app(folder());
    // Roomy enough for every layout to be shown as asked; the walk fails as soon as a fallback
    // takes over.
    Window window(app, {1600, 1000});
    LayoutWalk walk(app, window, tree);
    const auto layouts = allCases<PaneLayout>();
    // In menu order, as a person trying each would, three times over.
    for (int round = 0; round < 3; ++round) {
        for (PaneLayout layout : layouts)
            walk.to(layout);
    }
    // Goes through every ordered pair, including a layout followed by itself. The first step of
    // each pair is needed because the previous pair ended on a different layout.
    for (PaneLayout from : layouts) {
        for (PaneLayout to : layouts) {
            walk.to(from);
            walk.to(to);
            // Stops at the first broken step; the remaining pairs would only repeat the failure.
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

TEST_F(MultiPaneSplitViewTest, PanesListingFullFoldersFollowEveryLayoutInMenuOrderThreeTimes)
{
    // Each pane draws a few hundred tiles at every size the layouts give it.
    AppState app(folder());
    Window window(app, {1600, 1000});
    // With notes.txt and the inner folder, each pane lists 302 entries.
    LayoutWalk walk(app, window, tree, 300);
    for (int round = 0; round < 3; ++round) {
        for (PaneLayout layout : allCases<PaneLayout>()) {
            walk.to(layout);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

/// Records the window's focused pane when a widget first sees a press.
class PressRecorder : public QObject
{
public:
    PressRecorder(AppState &app)
        : m_app(app)
    {
    }
    // Stays empty if the press never reaches the watched widget, which then fails the comparison
    // with a pane index.
    std::optional<int> seen;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Keeps the first press only, so that a repeated or replayed one cannot overwrite what was
        // seen.
        if (event->type() == QEvent::MouseButtonPress && !seen)
            seen = m_app.focusedPaneIndex();
        // The press is passed on, so the widget under test still handles it as usual.
        return false;
    }

private:
    AppState &m_app;
};

TEST_F(MultiPaneSplitViewTest, APressAnywhereInAPaneFocusesItBeforeThePaneSeesIt)
{
    AppState app(folder());
    app.setPaneLayout(PaneLayout::row3);
    Window window(app, {1200, 600});
    const QRect third = window.frame(2);

    struct Case {
        const char *name;
        QPoint at;
        Qt::MouseButton button;
    };
    // The points cover the header 12 px below the pane's top, the free area near its bottom, and
    // the right button, which must move the focus just as the left one does.
    const Case cases[] = {
        {"header", QPoint(third.center().x(), third.top() + 12), Qt::LeftButton},
        {"empty area", QPoint(third.center().x(), third.bottom() - 40), Qt::LeftButton},
        {"right button", third.center(), Qt::RightButton},
    };
    QList<QObject *> announced;
    QObject observer;
    platform::NotificationCenter::shared().addObserver(QString(kPaneFocused), &observer,
                                                       [&](const platform::Notification &notification) {
                                                           announced.append(notification.object.value<QObject *>());
                                                       });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Focus starts on pane 0 in each case, so ending at 2 is always a change. The list is
        // cleared afterwards, in case this call is announced too.
        app.focusPane(0, false);
        announced.clear();
        // The press may rebuild what it landed on: the widget is followed, not assumed alive.
        const QPointer<QWidget> target = window.top.childAt(c.at);
        ASSERT_TRUE(target);
        // Copied before the press, since the failure message below needs the name even if the
        // widget is gone by then.
        const QByteArray targetClass = target->metaObject()->className();
        PressRecorder recorder(app);
        // Qt calls an object's most recently installed filter first. The recorder thus sees the
        // press ahead of any earlier filter on this widget, and the focus must have moved before
        // that.
        target->installEventFilter(&recorder);
        QTest::mousePress(window.handle(), c.button, {}, c.at);
        QTest::mouseRelease(window.handle(), c.button, {}, c.at);
        if (target)
            target->removeEventFilter(&recorder);
        EXPECT_EQ(app.focusedPaneIndex(), 2);
        EXPECT_EQ(recorder.seen, 2) << "focused before " << targetClass.constData() << " saw the press";
        // Fatal, because front() on an empty list is undefined.
        ASSERT_FALSE(announced.isEmpty());
        EXPECT_EQ(announced.front(), app.panes()[2]->browser()) << "the focus is announced with the pane's model";
    }

    // A press in another window changes nothing here. The right presses above opened a
    // context menu; it goes first, since closing it replays the press at the point, which
    // the offscreen platform answers with whichever window it stacked there.
    ContextMenuPanel::shared().dismiss();
    // Comes after the dismissal, whose replayed press could itself move the focus.
    app.focusPane(0, false);
    QWidget other;
    other.resize(300, 200);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(150, 100));
    EXPECT_EQ(app.focusedPaneIndex(), 0);
}

class MultiPaneSplitRingTest : public ThemeServiceTest
{
protected:
    TempTree tree;

    void SetUp() override
    {
        ThemeServiceTest::SetUp();
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
    }
    void TearDown() override
    {
        // Widgets waiting for deletion go while the theme fixture is still in place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ThemeServiceTest::TearDown();
    }
    void useSystemLook(bool dark)
    {
        // Drops any custom theme, then forces one side through the stored setting, 2 for dark and
        // 1 for light. The value must be stored before applyAppearance is called; the check at the
        // end confirms that it took effect.
        ThemeService::shared().apply(std::nullopt);
        defaults.setInt(QLatin1String(ThemeService::kAppearanceKey), dark ? 2 : 1);
        ThemeService::shared().applyAppearance();
        ASSERT_EQ(ThemeService::shared().colorScheme(), dark ? ColorScheme::dark : ColorScheme::light);
    }
};

TEST_F(MultiPaneSplitRingTest, TheFocusRingMarksTheFocusedPaneAtTheStrengthOfTheSide)
{
    struct Case {
        const char *name;
        bool dark;
        ActivePaneOutline::Strength strength;
    };
    const Case cases[] = {
        {"light", false, {0.9, 0.14}},
        {"dark", true, {0.6, 0.08}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        useSystemLook(c.dark);
        AppState app(QUrl::fromLocalFile(tree.dir(QStringLiteral("a"))));
        app.setPaneLayout(PaneLayout::row2);
        Window window(app, {1000, 600});
        app.focusPane(1, false);
        QCoreApplication::processEvents();

        // Twice more: the ring is found again, never added twice.
        window.coordinator()->updateFocusDecorations();
        window.coordinator()->updateFocusDecorations();
        for (int i = 0; i < 2; ++i) {
            const QList<ActivePaneOutline *> rings =
                window.view->leafContainer(i)->findChildren<ActivePaneOutline *>(kRingName);
            ASSERT_EQ(rings.size(), 1) << "pane " << i;
            EXPECT_EQ(rings.front()->isVisible(), i == 1);
            // The ring covers the whole leaf, which puts its outer pixel at inset 0 in the samples
            // below.
            EXPECT_EQ(rings.front()->geometry(), window.view->leafContainer(i)->rect());
            EXPECT_EQ(window.view->paneView(i)->isActive(), i == 1);
        }

        // The ring's outer pixel at the ring's strength, 2 px in the halo's, 6 px in nothing;
        // the same spot of the pane without a ring shows what lies beneath.
        const QImage image = window.view->grab().toImage();
        const QRect focused = window.frame(1);
        const QRect other = window.frame(0);
        // Halfway down the pane, well away from the corners, where the outline may be curved.
        const int y = focused.center().y();
        const QColor accent = ControlColors::accent();
        struct Spot {
            const char *name;
            int inset;
            qreal alpha;
        };
        // Inset 0 lies on the line, 2 in the halo and 6 beyond both. An alpha of 0 there means the
        // pixel must equal the one beneath.
        for (const Spot &spot : {Spot{"ring", 0, c.strength.ring}, Spot{"halo", 2, c.strength.halo}, Spot{"inside", 6, 0.0}}) {
            SCOPED_TRACE(spot.name);
            const QColor under = image.pixelColor(other.left() + spot.inset, y);
            const QColor seen = image.pixelColor(focused.left() + spot.inset, y);
            // Ordinary source-over mixing per channel. With an accent value of 10 over 250, the
            // light ring at 0.9 gives 9 + 25 = 34, and the halo at 0.14 gives 1.4 + 215, rounded
            // to 216.
            const auto blend = [&](int a, int b) { return qRound(a * spot.alpha + b * (1 - spot.alpha)); };
            EXPECT_NEAR(seen.red(), blend(accent.red(), under.red()), 12);
            EXPECT_NEAR(seen.green(), blend(accent.green(), under.green()), 12);
            EXPECT_NEAR(seen.blue(), blend(accent.blue(), under.blue()), 12);
        }
    }
}

TEST_F(MultiPaneSplitViewTest, TheDividerKnobSwitchesTwoPanesAndDragsTheirDivider)
{
    AppState app(folder());
    app.setPaneLayout(PaneLayout::row2);
    Window window(app, {1000, 600});
    SplitDividerKnob *knob = window.coordinator()->dividerKnob();
    ASSERT_TRUE(knob);
    // 7 × 51 px, centred on the divider at the middle of the window: 500 - 3 = 497 and 300 - 25 =
    // 275.
    EXPECT_EQ(knob->geometry(), QRect(497, 275, 7, 51));
    EXPECT_EQ(knob->cursor().shape(), Qt::SplitHCursor);

    // A press on the knob focuses nothing; its click switches the arrangement.
    app.focusPane(1, false);
    QTest::mouseClick(window.handle(), Qt::LeftButton, {}, QPoint(500, 300));
    EXPECT_EQ(app.focusedPaneIndex(), 1);
    EXPECT_EQ(app.paneLayout(), PaneLayout::stack2);
    // The click rebuilt the split. The old knob goes with the deferred deletes, so the pointer is
    // fetched again before it is used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    knob = window.coordinator()->dividerKnob();
    ASSERT_TRUE(knob);
    // The same knob turned on its side for the horizontal divider: 500 - 25 = 475 and 300 - 3 =
    // 297.
    EXPECT_EQ(knob->geometry(), QRect(475, 297, 51, 7));
    EXPECT_EQ(knob->cursor().shape(), Qt::SplitVCursor);
    QTest::mouseClick(window.handle(), Qt::LeftButton, {}, QPoint(500, 300));
    EXPECT_EQ(app.paneLayout(), PaneLayout::row2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A 2 px move both moves the divider and still switches.
    window.press({500, 300});
    window.move({502, 300});
    // The divider follows at once, from 500 to 502, even while the press may still turn out to be
    // a click.
    EXPECT_EQ(window.frame(0).width(), 502);
    EXPECT_FALSE(resizeInFlight()) << "a knob drag is no divider drag";
    window.release({502, 300});
    EXPECT_EQ(app.paneLayout(), PaneLayout::stack2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A longer drag only moves it.
    window.drag({500, 300}, {{500, 310}, {500, 400}});
    // The travel of 100 px is what makes this a drag: the 2 px above still counted as a click and
    // switched the layout.
    EXPECT_EQ(app.paneLayout(), PaneLayout::stack2);
    EXPECT_EQ(window.frame(0).height(), 400);
    expectWeights(window.coordinator()->rootSplit()->weights(), ratios({400, 199}, 599));
}

TEST_F(MultiPaneSplitViewTest, KnobsExistWhereTheirLayoutsHaveThem)
{
    struct Case {
        const char *name;
        PaneLayout layout;
        int cornerKnobs;
        bool dividerKnob;
    };
    // Corner knobs sit where dividers cross, so a grid has (columns - 1) × (rows - 1) of them: 1
    // for 2 by 2, and 2 for both 3 by 2 and 2 by 3. Rows and main4 have no such crossing. Of these
    // layouts only the row of two has the divider knob.
    const Case cases[] = {
        {"row of two", PaneLayout::row2, 0, true},
        {"row of three", PaneLayout::row3, 0, false},
        {"2 by 2", PaneLayout::grid2x2, 1, false},
        {"3 by 2", PaneLayout::grid3x2, 2, false},
        {"2 by 3", PaneLayout::grid2x3, 2, false},
        {"main and four", PaneLayout::main4, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppState app(folder());
        app.setPaneLayout(c.layout);
        Window window(app, {1200, 800});
        ASSERT_EQ(window.coordinator()->effectiveLayout(), c.layout);
        EXPECT_EQ(window.coordinator()->cornerKnobs().size(), c.cornerKnobs);
        EXPECT_EQ(window.coordinator()->dividerKnob() != nullptr, c.dividerKnob);
        for (PaneCornerKnob *knob : window.coordinator()->cornerKnobs())
            EXPECT_EQ(knob->size(), QSize(9, 9));
    }
}

TEST_F(MultiPaneSplitViewTest, HoveringADividerShowsTheGripThere)
{
    AppState app(folder());
    app.setPaneLayout(PaneLayout::grid2x2);
    Window window(app, {1000, 600});
    PaneSplitView *root = window.coordinator()->rootSplit();
    // Dereferenced without a check: grid2x2 at this size is a grid, as the drag test above
    // asserts.
    PaneSplitView *upper = gridChildren(root)->at(0);

    // The upper row's vertical divider: the grip at its middle, left-right arrows.
    window.move({300, 100});
    // Arrives from within a pane, one pixel beside the line at x = 500, which still counts as
    // being on the divider.
    window.move({501, 100});
    ASSERT_TRUE(upper->grip());
    EXPECT_TRUE(upper->grip()->isVisible());
    // The grip lies over the divider, so it has to let the mouse through; otherwise it would take
    // the very press that starts a drag.
    EXPECT_TRUE(upper->grip()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // A 25 px circle about the middle of the upper row's divider: 500 - 12 = 488, and 149 - 12 =
    // 137 for a row 300 px high. The pointer's own height, 100, plays no part.
    EXPECT_EQ(upper->grip()->circleRect(), QRect(488, 137, 25, 25));
    EXPECT_EQ(upper->grip()->arrowSymbol(), QStringLiteral("arrow.left.and.right"));
    EXPECT_EQ(PaneSplitView::gripOwner(), upper);

    // The row divider beside the lower-left pane: the grip moves to that pane's middle, and the
    // first grip went before.
    window.move({200, 300});
    // The grip object remains and is only hidden, so it can still be asked.
    EXPECT_FALSE(upper->grip()->isVisible());
    ASSERT_TRUE(root->grip());
    EXPECT_TRUE(root->grip()->isVisible());
    // Centred on the lower left pane, not on the whole divider: that pane is 500 px wide with its
    // middle at 249, so 249 - 12 = 237. Down the window it is 300 - 12 = 288.
    EXPECT_EQ(root->grip()->circleRect(), QRect(237, 288, 25, 25));
    EXPECT_EQ(root->grip()->arrowSymbol(), QStringLiteral("arrow.up.and.down"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return root->grip()->opacity() == 1.0; }, 1000)) << "fades in";

    // Onto a pane: gone.
    window.move({200, 450});
    EXPECT_FALSE(root->grip()->isVisible());
    // Hiding is not enough: the anchor and the owner, which is shared by all splits, must be
    // cleared too, or a later hover would start from a stale place.
    EXPECT_FALSE(root->gripAnchor());
    EXPECT_EQ(PaneSplitView::gripOwner(), nullptr);

    // The grip is a picture for assistive tools too.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(root->grip());
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Drag to resize the panes"));
    EXPECT_EQ(accessible->role(), QAccessible::Graphic);
    EXPECT_EQ(root->grip()->objectName(), QStringLiteral("pane.resizeGrip"));
}

} // namespace
} // namespace wf::test
