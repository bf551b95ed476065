#include "window/widgets/TabBar.h"

#include "browser/WindowRegistry.h"
#include "ui/ThemeService.h"
#include "window/TabReorder.h"
#include "window/widgets/TabGroupSegment.h"
#include "window/widgets/TabPill.h"
#include "window/widgets/WindowDragArea.h"
#include "workspaces/widgets/WorkspaceChip.h"

#include "TabStripFixture.h"

#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>

#include <limits>

namespace wf::test {
namespace {

using Color = TagColor;
using TabStripLayout::TabInfo;

TEST(TabStripLayout, FitsInlineWhenEveryVisiblePillHasItsMinimumWidth)
{
    const QUuid a = QUuid::createUuid();
    const TabGroup expanded{a, QStringLiteral("A"), Color::blue, false, {}};
    const TabGroup collapsed{a, QStringLiteral("A"), Color::blue, true, {}};
    const QList<TabInfo> three{{}, {}, {}};
    const QList<TabInfo> pinnedFirst{{true, {}}, {}, {}};
    const QList<TabInfo> grouped{{false, a}, {false, a}, {}};
    struct Case {
        const char *name;
        qreal width;
        QList<TabInfo> tabs;
        QList<TabGroup> groups;
        qreal sidebar, chip;
        bool fits;
    };
    const qreal infinity = std::numeric_limits<qreal>::infinity();
    // Three unpinned tabs need 3 × 116 + 2 × 6 + 6 + 28 = 394; available is w − 20 − sidebar − 8 − chip.
    const Case cases[] = {
        {"not measured yet", infinity, QList<TabInfo>(50), {}, 90, 0, true},
        {"exactly enough", 512, three, {}, 90, 0, true},
        {"a pixel short", 511, three, {}, 90, 0, false},
        {"a wide sidebar", 721, three, {}, 300, 0, false},
        {"a wide sidebar, enough", 722, three, {}, 300, 0, true},
        {"a wide chip", 631, three, {}, 90, 120, false},
        {"a wide chip, enough", 632, three, {}, 90, 120, true},
        {"a pinned tab costs 140", 535, pinnedFirst, {}, 90, 0, false},
        {"a pinned tab, enough", 536, pinnedFirst, {}, 90, 0, true},
        {"an expanded group adds its chip", 587, grouped, {expanded}, 90, 0, false},
        {"an expanded group, enough", 588, grouped, {expanded}, 90, 0, true},
        {"a collapsed group's tabs cost nothing, its chip does", 344, grouped, {collapsed}, 90, 0, true},
        {"a collapsed group, short", 343, grouped, {collapsed}, 90, 0, false},
        {"a width below the fixed parts", 10, three, {}, 90, 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TabStripLayout::fitsInline(c.width, c.tabs, c.groups, c.sidebar, c.chip), c.fits) << c.name;
}

TEST(TabStripLayout, SeparatorsStandOnlyBetweenQuietNeighboursOfOneGroup)
{
    const QUuid a = QUuid::createUuid();
    const TabGroups::GroupIDs ids{std::nullopt, std::nullopt, std::nullopt, a, a, std::nullopt};
    struct Case {
        int index, active;
        bool shows;
    };
    const Case cases[] = {
        {0, 5, true},   // two ungrouped neighbours
        {0, 1, false},  // the next one is active
        {1, 1, false},  // this one is active
        {2, 5, false},  // an ungrouped tab before a grouped one
        {3, 0, true},   // inside a group
        {4, 0, false},  // a group's last tab before an ungrouped one
        {5, 0, false},  // the last tab
    };
    for (const Case &c : cases)
        EXPECT_EQ(TabStripLayout::showsSeparator(c.index, ids, c.active), c.shows) << c.index << " active " << c.active;
}

TEST(TabReorder, TheDraggedPillStaysInItsRunAndPassesMidpointsStrictly)
{
    // Three pills 100 wide, 6 apart, all in the run; a fourth outside it.
    const auto drag = [](int source, qreal dx) {
        return TabReorder::Drag{QUuid(), source, {0, 2}, {{0, 100}, {106, 100}, {212, 100}, {0, 0}}, 6, dx};
    };
    struct Case {
        const char *name;
        int source;
        qreal dx;
        qreal clamped;
        int destination;
        QList<qreal> offsets;
    };
    const Case cases[] = {
        {"far past the run's end", 0, 1000, 212, 2, {212, -106, -106, 0}},
        {"far before its start", 2, -1000, -212, 0, {106, 106, -212, 0}},
        {"an edge exactly on a midpoint", 0, 56, 56, 0, {56, 0, 0, 0}},
        {"just past it", 0, 56.5, 56.5, 1, {56.5, -106, 0, 0}},
        {"leading edge exactly on a midpoint", 2, -56, -56, 2, {0, 0, -56, 0}},
        {"leading edge just past it", 2, -56.5, -56.5, 1, {0, 106, -56.5, 0}},
        {"right past a midpoint and back", 0, 10, 10, 0, {10, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TabReorder::Drag d = drag(c.source, c.dx);
        EXPECT_DOUBLE_EQ(d.clampedDX(), c.clamped);
        EXPECT_EQ(d.destination(), c.destination);
        for (int k = 0; k < 4; ++k)
            EXPECT_DOUBLE_EQ(d.offset(k), c.offsets[k]) << "pill " << k;
    }
}

TEST(TabPillDrag, ClassifiesTheMoveAndTheRelease)
{
    struct Case {
        qreal w, h;
        bool vertical;
    };
    const Case moves[] = {
        {300, 24, false}, {0, 24, false}, {0, -24, false}, // never past the dead zone
        {10, 30, true},                                   // steep
        {20, 30, false},  {-40, -30, false},              // not steep, short of the thresholds
        {200, 60, false}, {200, 60.5, true},             // down past 60
        {200, -36, false}, {200, -36.5, true},           // up past 36
        {300, 70, true},                                  // 70 down with a larger sideways move
    };
    for (const Case &c : moves)
        EXPECT_EQ(TabPillDrag::isVertical(c.w, c.h), c.vertical) << c.w << ", " << c.h;
    const std::pair<qreal, bool> releases[] = {{60, false}, {60.5, true}, {-36, false}, {-36.5, true}, {70, true}, {30, false}};
    for (const auto &[h, tears] : releases)
        EXPECT_EQ(TabPillDrag::tearsOff(h), tears) << h;
}

class TabBarTest : public TabStripFixture
{
protected:
    void TearDown() override
    {
        WindowOpenerBridge::shared().setOpenWindow(WindowOpenerBridge::OpenWindowAction());
        TabStripFixture::TearDown();
    }
    BrowserState &tabAt(int index) { return *app->tabs().at(index); }
    void addTabs(int count)
    {
        for (int i = 0; i < count; ++i)
            app->addTab(at(QStringLiteral("t%1").arg(i)));
    }
    /// A bar in a shown window, laid out, with its pills' frames recorded.
    std::unique_ptr<QWidget> shownBar(int width = 1400)
    {
        auto window = std::make_unique<QWidget>();
        window->resize(width, TabBar::kHeight);
        bar = new TabBar(app.get(), window.get());
        bar->setGeometry(0, 0, width, TabBar::kHeight);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        runQueuedCalls();
        return window;
    }
    QStringList order() const
    {
        QStringList names;
        for (const BrowserState *tab : app->tabs())
            names << tab->currentURL().fileName();
        return names;
    }

    TabBar *bar = nullptr;
};

TEST_F(TabBarTest, TheStripHoldsSegmentsThenNewTabAndKeepsRoomForTheChip)
{
    addTabs(2);
    const auto id = app->createTabGroup(QStringLiteral("Work"), Color::green, tabAt(1).id());
    ASSERT_TRUE(id);
    auto window = shownBar();
    EXPECT_EQ(bar->height(), 52);
    EXPECT_TRUE(bar->isInline());
    auto *segment = bar->findChild<TabGroupSegment *>();
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->group().id, *id);
    EXPECT_EQ(bar->pill(tabAt(1).id())->parentWidget(), segment);
    EXPECT_EQ(bar->pill(tabAt(1).id())->groupColor(), ThemeService::tagColor(Color::green));
    auto *newTab = bar->findChild<QAbstractButton *>(QStringLiteral("tabs.new"));
    ASSERT_TRUE(newTab);
    const QRect last = bar->pill(tabAt(2).id())->geometry();
    EXPECT_GT(newTab->mapTo(bar, QPoint(0, 0)).x(), bar->pill(tabAt(2).id())->mapTo(bar, QPoint(last.width(), 0)).x());
    EXPECT_EQ(bar->pill(tabAt(0).id())->mapTo(bar, QPoint(0, 0)).x(), 10);

    // The chip sits 10 from the trailing edge, with its width + 8 kept free.
    bar->workspaceChip()->resize(120, 30);
    runQueuedCalls();
    EXPECT_EQ(bar->workspaceChip()->geometry().right() + 1, bar->width() - 10);
    auto *area = bar->findChild<QWidget *>(QStringLiteral("tabs.area"));
    ASSERT_TRUE(area);
    QTRY_COMPARE(area->geometry().right() + 1, bar->width() - 10 - 128 - 4);
}

TEST_F(TabBarTest, AnUndockedCompactSidebarTakesOnlyItsRailFromTheRow)
{
    addTabs(7);
    auto window = shownBar(900);
    app->setSidebarVisible(true);
    app->setSidebarWidth(420);
    app->setLayoutMode(LayoutMode::floating);
    app->setCompactSidebarDocked(false);
    // The narrowest row that is inline with the sidebar counted as its 90 px rail.
    int width = 400;
    for (; width < 4000 && !bar->isInline(); width += 10) {
        window->resize(width, TabBar::kHeight);
        bar->setGeometry(0, 0, width, TabBar::kHeight);
    }
    ASSERT_TRUE(bar->isInline());
    app->setCompactSidebarDocked(true);
    EXPECT_FALSE(bar->isInline()) << "docked, the sidebar's own 420 px count";
    app->setCompactSidebarDocked(false);
    EXPECT_TRUE(bar->isInline());
    app->setLayoutMode(LayoutMode::regular);
    EXPECT_FALSE(bar->isInline()) << "beside the panes in the regular layout";
}

TEST_F(TabBarTest, ArrowsStepByThreeAndClosingTabsClampsTheAnchor)
{
    addTabs(7); // eight tabs need far more than 400
    auto window = shownBar(400);
    EXPECT_FALSE(bar->isInline());
    ASSERT_TRUE(bar->leftArrow() && bar->rightArrow());
    EXPECT_FALSE(bar->leftArrow()->isEnabled());
    EXPECT_TRUE(bar->rightArrow()->isEnabled());
    bar->scrollRight();
    EXPECT_EQ(bar->scrollAnchorIndex(), 3);
    bar->scrollRight();
    bar->scrollRight();
    EXPECT_EQ(bar->scrollAnchorIndex(), 7);
    EXPECT_FALSE(bar->rightArrow()->isEnabled());
    EXPECT_TRUE(bar->leftArrow()->isEnabled());
    QTest::mouseClick(bar->leftArrow(), Qt::LeftButton);
    EXPECT_EQ(bar->scrollAnchorIndex(), 4);

    // Nothing scrolls by itself.
    app->selectTab(tabAt(0).id());
    app->addTab(at(QStringLiteral("late")));
    runQueuedCalls();
    EXPECT_EQ(bar->scrollAnchorIndex(), 4);

    app->closeTabs(app->closableTabsOtherThan(tabAt(0).id()).mid(1), tabAt(0).id());
    ASSERT_EQ(app->tabs().size(), 2);
    EXPECT_EQ(bar->scrollAnchorIndex(), 1);

    // Wide enough again: inline, no arrows.
    bar->measureWidth(1400);
    runQueuedCalls();
    EXPECT_TRUE(bar->isInline());
    EXPECT_FALSE(bar->leftArrow());
}

TEST_F(TabBarTest, WithOneTabBothArrowsAreDisabled)
{
    auto window = shownBar(400);
    bar->workspaceChip()->resize(300, 30);
    runQueuedCalls();
    ASSERT_FALSE(bar->isInline());
    EXPECT_FALSE(bar->leftArrow()->isEnabled());
    EXPECT_FALSE(bar->rightArrow()->isEnabled());
}

TEST_F(TabBarTest, SeparatorsFollowTheActiveTab)
{
    addTabs(3);
    auto window = shownBar();
    app->selectTab(tabAt(0).id());
    const auto separators = [&] {
        QList<bool> shown;
        for (const BrowserState *tab : app->tabs())
            shown << bar->pill(tab->id())->showsSeparator();
        return shown;
    };
    EXPECT_EQ(separators(), (QList<bool>{false, true, true, false}));
    app->selectTab(tabAt(2).id());
    EXPECT_EQ(separators(), (QList<bool>{true, false, false, false}));
}

TEST_F(TabBarTest, ADragReordersWithinItsRunAndATapSelects)
{
    addTabs(3);
    app->pinTab(tabAt(0).id());
    auto window = shownBar();
    ASSERT_EQ(order(), (QStringList{"first", "t0", "t1", "t2"}));
    QTRY_VERIFY(bar->pillFrames().size() == 4);

    // A pinned tab does not move.
    bar->reorderChanged(tabAt(0), 300);
    EXPECT_FALSE(bar->reorder());

    // t0 past two midpoints: the end of the run.
    BrowserState &t0 = tabAt(1);
    TabPill *pill = bar->pill(t0.id());
    const qreal step = bar->pillFrames().value(tabAt(2).id()).left() - bar->pillFrames().value(t0.id()).left();
    bar->reorderChanged(t0, 20);
    ASSERT_TRUE(bar->reorder());
    EXPECT_EQ(app->activeTabID(), t0.id()) << "the dragged tab becomes active";
    bar->reorderChanged(t0, 2 * step + 10);
    EXPECT_EQ(bar->reorder()->destination(), 3);
    EXPECT_EQ(pill->pos().x() - bar->pillFrames().value(t0.id()).left() + pill->parentWidget()->mapTo(window.get(), QPoint(0, 0)).x(),
              qRound(bar->reorder()->clampedDX())) << "the dragged pill follows the pointer at once";
    bar->reorderEnded();
    bar->reorderEnded(); // a second end is ignored
    runQueuedCalls();
    EXPECT_EQ(order(), (QStringList{"first", "t1", "t2", "t0"}));

    // A tap selects.
    QTest::mouseClick(bar->pill(tabAt(1).id()), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(app->activeTabID(), tabAt(1).id());
}

TEST_F(TabBarTest, ChangingTheGroupsOrTheTabCountCancelsADragWithoutMoving)
{
    addTabs(3);
    const auto id = app->createTabGroup(QStringLiteral("Old"), Color::blue, tabAt(0).id());
    app->addTabToGroup(tabAt(1).id(), *id);
    auto window = shownBar();
    QTRY_VERIFY(bar->pillFrames().size() == 4);
    const QStringList before = order();
    BrowserState &dragged = *app->tabsInGroup(*id).first();
    bar->reorderChanged(dragged, 400);
    ASSERT_TRUE(bar->reorder());
    app->updateTabGroup(*id, QStringLiteral("Renamed"), Color::blue);
    EXPECT_FALSE(bar->reorder());
    bar->reorderEnded();
    runQueuedCalls();
    EXPECT_EQ(order(), before);

    bar->reorderChanged(*app->tabsInGroup(*id).first(), 400);
    ASSERT_TRUE(bar->reorder());
    app->addTab(at(QStringLiteral("new")));
    EXPECT_FALSE(bar->reorder());
}

TEST_F(TabBarTest, BookkeepingNeitherLaysOutNorRepaints)
{
    addTabs(3);
    auto window = shownBar();
    QTRY_VERIFY(bar->pillFrames().size() == 4);
    struct Counter : QObject {
        int layouts = 0, paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            layouts += event->type() == QEvent::LayoutRequest;
            paints += event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest;
            return false;
        }
    } counter;
    runQueuedCalls();
    bar->installEventFilter(&counter);
    for (int i = 0; i < 100; ++i) {
        bar->recordPillFrame(tabAt(i % 4).id(), QRectF(i, 0, 120, 34));
        bar->measureWidth(1400 + i);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.layouts, 0);
    EXPECT_EQ(counter.paints, 0);
    bar->removeEventFilter(&counter);
}

TEST_F(TabBarTest, ATearOffClosesTheTabOnlyWhenAWindowWasMade)
{
    addTabs(1);
    auto window = shownBar();
    BrowserState &tab = tabAt(1);
    TabPill *pill = bar->pill(tab.id());

    // No opener, then an opener that makes nothing: the tab stays, the pill springs back.
    EXPECT_FALSE(pill->tearOff());
    QList<std::optional<QUrl>> asked;
    WindowOpenerBridge::shared().setOpenWindow([&](std::optional<QUrl> folder) { asked << folder; });
    const QPoint rest = pill->mapTo(pill->window(), QPoint());
    pill->dragChanged(QPointF(5, 70));
    EXPECT_TRUE(pill->dragOffset() == QPointF(5, 70)) << "lifted";
    EXPECT_FALSE(bar->reorder());
    // The strip would cut the lifted pill off: its image floats over the window instead.
    QWidget *lifted = pill->liftedImage();
    ASSERT_TRUE(lifted);
    EXPECT_EQ(lifted->parentWidget(), pill->window());
    EXPECT_TRUE(lifted->isVisible());
    EXPECT_EQ(lifted->geometry(), QRect(rest + QPoint(5, 70), pill->size()));
    EXPECT_GT(lifted->geometry().top(), bar->mapTo(bar->window(), QPoint(0, bar->height())).y()) << "below the strip";
    pill->dragEnded(QPointF(5, 70));
    EXPECT_EQ(asked, QList<std::optional<QUrl>>{tab.currentURL()});
    EXPECT_FALSE(pill->isTearingOff());
    QTRY_VERIFY(!pill->liftedImage());
    EXPECT_EQ(pill->mapTo(pill->window(), QPoint()), rest) << "back in its place";
    QTest::qWait(80);
    EXPECT_EQ(app->tabs().size(), 2);

    // A made window: the tab closes 0.05 s later.
    QWindow made;
    WindowOpenerBridge::shared().setOpenWindow([&](std::optional<QUrl> folder) -> QWindow * {
        asked << folder;
        return &made;
    });
    app->pinTab(tabAt(0).id());
    runQueuedCalls();
    EXPECT_FALSE(bar->pill(tabAt(0).id())->tearOff()) << "a pinned tab never tears off";
    const QUuid id = tab.id();
    pill->dragChanged(QPointF(0, -40));
    pill->dragEnded(QPointF(0, -40));
    EXPECT_TRUE(pill->isTearingOff());
    QTRY_COMPARE(app->tabs().size(), 1);
    EXPECT_NE(app->tabs().first()->id(), id);
}

TEST_F(TabBarTest, DoubleClickZoomsToTheAvailableHeightAndBack)
{
    if (QGuiApplication::platformName().startsWith(u"wayland"))
        GTEST_SKIP() << "a Wayland client cannot place itself";
    QWidget window;
    window.setGeometry(40, 60, 500, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    WindowDragArea area(window);
    const QRect before = window.geometry();
    area.handleDoubleClick();
    const QRect available = window.screen()->availableGeometry();
    EXPECT_EQ(window.frameGeometry().top(), available.top());
    EXPECT_EQ(window.frameGeometry().height(), available.height());
    EXPECT_EQ(window.geometry().left(), before.left());
    EXPECT_EQ(window.geometry().width(), before.width());
    area.handleDoubleClick();
    EXPECT_EQ(window.geometry(), before);

    defaults.setString(QString::fromLatin1(WindowDragArea::kDoubleClickKey), QStringLiteral("None"));
    area.handleDoubleClick();
    EXPECT_EQ(window.geometry(), before);
    defaults.setString(QString::fromLatin1(WindowDragArea::kDoubleClickKey), QStringLiteral("Minimize"));
    area.handleDoubleClick();
    EXPECT_TRUE(window.isMinimized());
}

} // namespace
} // namespace wf::test
