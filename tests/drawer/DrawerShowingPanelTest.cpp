// How the Drawer's service drives its windows: opening and closing, pinning, drags out, the
// screens and the pointer, the hint, the slim tab's rest and the introduction notice. Fake
// screens, a manual clock and recording windows.

#include "drawer/DrawerService.h"

#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "settings/ShortcutSettings.h"
#include "support/RecordingDrawerWindows.h"
#include "support/TestSupport.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>
#include <QtTest/QSignalSpy>

namespace wf::test {
namespace {

using namespace std::chrono_literals;
using ButtonStyle = DrawerService::ButtonStyle;
using Edge = DrawerService::Edge;

const DrawerScreen kLeft{QStringLiteral("Left"), QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1048)};
const DrawerScreen kRight{QStringLiteral("Right"), QRect(1920, 0, 1280, 720), QRect(1920, 0, 1280, 690)};
/// The docked panels at the right edges, for the default width of 360.
const QString kDockedLeft = QStringLiteral("showPanel 1520,32 400x1048 right");
const QString kDockedRight = QStringLiteral("showPanel 2800,0 400x690 right");

class DrawerShowingPanelTest : public ::testing::Test
{
protected:
    TempTree t;
    platform::MemoryDefaultsStore store;
    std::shared_ptr<FixedDrawerScreens> screens = std::make_shared<FixedDrawerScreens>();
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    RecordingDrawerWindows windows;
    std::unique_ptr<DrawerService> drawer;

    void SetUp() override
    {
        screens->list = {kLeft, kRight};
        screens->at = QPoint(100, 100);
        store.setString(QLatin1StringView(DrawerService::kFolderKey), t.dir(QStringLiteral("shown")));
        drawer = std::make_unique<DrawerService>(store, screens, clock);
        drawer->setWindowsForTesting(&windows);
    }
    void TearDown() override
    {
        drawer.reset();
        drainPools();
    }

    /// Runs the completions of the slides out that the panel was asked for, in order.
    void finishSlides()
    {
        for (const std::function<void()> &done : std::exchange(windows.slideCompletions, {}))
            done();
    }
};

TEST_F(DrawerShowingPanelTest, TheHotkeyOpensAndClosesOnTheScreenUnderThePointer)
{
    QSignalSpy opens(drawer.get(), &DrawerService::isOpenChanged);
    drawer->setIsSearching(true);
    drawer->setQuery(QStringLiteral("report"));
    drawer->setShowsTree(true);
    drawer->open(nullptr);
    EXPECT_TRUE(drawer->isOpen());
    EXPECT_FALSE(drawer->isSearching());
    EXPECT_TRUE(drawer->query().isEmpty());
    EXPECT_FALSE(drawer->showsTree());
    EXPECT_EQ(windows.take(), (QStringList{QStringLiteral("hideHint"), kDockedLeft + QStringLiteral(" key")}));

    // Opening again neither moves nor refocuses it.
    screens->at = QPoint(2500, 300);
    drawer->openOn(std::nullopt);
    EXPECT_TRUE(windows.take().isEmpty());

    drawer->close();
    EXPECT_FALSE(drawer->isOpen());
    EXPECT_EQ(windows.take(), QStringList{QStringLiteral("slideOut")});
    finishSlides();
    EXPECT_EQ(windows.take(), QStringList{QStringLiteral("orderOut")});
    drawer->close();
    EXPECT_TRUE(windows.take().isEmpty()) << "closed already";

    // The pointer on the other screen: it opens there.
    drawer->openOn(std::nullopt);
    EXPECT_EQ(windows.take(), (QStringList{QStringLiteral("hideHint"), kDockedRight + QStringLiteral(" key")}));
    EXPECT_EQ(opens.count(), 3);
}

TEST_F(DrawerShowingPanelTest, OpeningWithoutAFolderShowsRecentsAndForgetsTheStoredOne)
{
    drawer->showRecents(false);
    ASSERT_TRUE(store.contains(QLatin1StringView(DrawerService::kFolderKey)));
    drawer->openOn(kLeft);
    EXPECT_EQ(drawer->folder(), std::nullopt);
    EXPECT_FALSE(store.contains(QLatin1StringView(DrawerService::kFolderKey)));
}

TEST_F(DrawerShowingPanelTest, OpeningWhileTheSlideOutRunsKeepsTheDrawerOpen)
{
    drawer->openOn(kLeft);
    drawer->close();
    drawer->openOn(kLeft);
    windows.take();
    finishSlides();
    EXPECT_TRUE(drawer->isOpen());
    EXPECT_TRUE(windows.take().isEmpty()) << "the older slide's end withdraws nothing";
}

TEST_F(DrawerShowingPanelTest, APinnedFrameIsKeptOnlyWhileEnoughOfItIsOnAScreen)
{
    struct Case {
        const char *name;
        QRectF frame;
        QString shown;
        bool kept;
    };
    const Case cases[] = {
        {"on the left screen", QRectF(100, 100, 400, 600), QStringLiteral("showPanel 100,100 400x600 right key"), true},
        {"120 × 120 on the right screen", QRectF(3080, 570, 400, 600), QStringLiteral("showPanel 3080,570 400x600 right key"), true},
        {"119 high on the right screen", QRectF(3080, 571, 400, 600), kDockedLeft + QStringLiteral(" key"), false},
        {"on a screen that went away", QRectF(5000, 5000, 400, 600), kDockedLeft + QStringLiteral(" key"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        drawer->setIsPinned(true);
        drawer->pinnedFrame = c.frame;
        drawer->setPinnedTop(80);
        drawer->openOn(kLeft);
        const QStringList calls = windows.take();
        EXPECT_EQ(calls.value(1), c.shown);
        EXPECT_EQ(drawer->pinnedFrame.has_value(), c.kept);
        EXPECT_EQ(drawer->pinnedTop().has_value(), c.kept);
        drawer->setIsPinned(false);
        drawer->close();
        finishSlides();
        windows.moveCompletions.clear();
        windows.take();
    }
}

TEST_F(DrawerShowingPanelTest, AfterAScreenChangeOnlyAPanelOffEveryScreenIsDocked)
{
    drawer->setIsPinned(true);
    drawer->openOn(kLeft);
    // The person moved the pinned panel onto the right screen.
    windows.panel = QRect(2400, 100, 400, 500);
    drawer->pinnedFrame = QRectF(2400, 100, 400, 500);
    drawer->setPinnedTop(60);
    windows.take();

    // The left screen changes: the panel still shows on the right one and stays.
    screens->list = {{kLeft.name, QRect(0, 0, 1600, 900), QRect(0, 0, 1600, 900)}, kRight};
    drawer->screensChanged();
    EXPECT_EQ(windows.take(), QStringList{QStringLiteral("hideRail")});
    EXPECT_TRUE(drawer->pinnedFrame);

    // The right screen goes: docked at once on the button's screen, the pinned frame forgotten.
    screens->list = {kLeft};
    drawer->screensChanged();
    EXPECT_EQ(windows.take(), (QStringList{QStringLiteral("hideRail"), QStringLiteral("setFrame 1520,32 400x1048")}));
    EXPECT_FALSE(drawer->pinnedFrame);
    EXPECT_EQ(drawer->pinnedTop(), std::nullopt);
    EXPECT_TRUE(drawer->isPinned()) << "still pinned";
    EXPECT_TRUE(drawer->isOpen());
}

TEST_F(DrawerShowingPanelTest, UnpinningDocksAndThenClosesUnlessPinnedAgain)
{
    drawer->setIsPinned(true);
    drawer->openOn(kLeft);
    windows.panel = QRect(300, 200, 400, 600);
    windows.take();

    drawer->setIsPinned(false);
    EXPECT_EQ(windows.take(), QStringList{QStringLiteral("animateTo 1520,32 400x1048")});
    EXPECT_TRUE(drawer->isOpen()) << "open until the move ends";
    ASSERT_EQ(windows.moveCompletions.size(), 1);
    std::exchange(windows.moveCompletions, {}).first()();
    EXPECT_FALSE(drawer->isOpen());
    EXPECT_EQ(windows.take(), QStringList{QStringLiteral("slideOut")});

    // Pinned again before the move ends: it stays open.
    finishSlides();
    drawer->openOn(kLeft);
    drawer->setIsPinned(true);
    windows.panel = QRect(300, 200, 400, 600);
    drawer->setIsPinned(false);
    drawer->setIsPinned(true);
    windows.take();
    std::exchange(windows.moveCompletions, {}).first()();
    EXPECT_TRUE(drawer->isOpen());
    EXPECT_TRUE(windows.take().isEmpty());
}

TEST_F(DrawerShowingPanelTest, DragsOutFadeAnUnpinnedPanelAndCloseItWhenTaken)
{
    struct Case {
        const char *name;
        bool pinned;
        bool accepted;
        QStringList calls;
        bool openAfter;
    };
    const Case cases[] = {
        {"taken", false, true, {QStringLiteral("fadeOut"), QStringLiteral("slideOut")}, false},
        {"refused", false, false, {QStringLiteral("fadeOut"), QStringLiteral("restore key")}, true},
        {"pinned and taken", true, true, {}, true},
        {"pinned and refused", true, false, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        drawer->setIsPinned(c.pinned);
        drawer->openOn(kLeft);
        windows.take();
        drawer->beginDrag();
        EXPECT_TRUE(drawer->isDragging());
        drawer->endDrag(c.accepted);
        EXPECT_FALSE(drawer->isDragging());
        EXPECT_EQ(windows.take(), c.calls);
        EXPECT_EQ(drawer->isOpen(), c.openAfter);
        drawer->setIsPinned(false);
        windows.moveCompletions.clear();
        drawer->close();
        finishSlides();
        windows.take();
    }
}

TEST_F(DrawerShowingPanelTest, TheButtonFollowsThePointerAfterItStaysOnAnotherScreen)
{
    drawer->setShowsRail(true);
    const QString onLeft = QStringLiteral("showRail 1844,518 76x76");
    const QString onRight = QStringLiteral("showRail 3124,307 76x76");
    EXPECT_EQ(windows.take(), QStringList{onLeft});

    // A visit of 0.3 s moves nothing.
    screens->at = QPoint(2500, 300);
    clock->advanceBy(300ms);
    screens->at = QPoint(100, 100);
    clock->advanceBy(1s);
    EXPECT_TRUE(windows.take().isEmpty());

    // Staying 0.4 s on the other screen moves the button there.
    screens->at = QPoint(2500, 300);
    clock->advanceBy(350ms);
    EXPECT_TRUE(windows.take().isEmpty()) << "not yet";
    clock->advanceBy(250ms);
    EXPECT_EQ(windows.take(), QStringList{onRight});
    EXPECT_EQ(drawer->railScreen()->name, kRight.name);

    // Not while the Drawer is open.
    drawer->openOn(kRight);
    windows.take();
    screens->at = QPoint(100, 100);
    clock->advanceBy(1s);
    EXPECT_TRUE(windows.take().isEmpty());
    drawer->close();
    finishSlides();
    windows.take();

    // One screen: the pointer never moves it.
    screens->list = {kLeft};
    drawer->screensChanged();
    EXPECT_EQ(windows.take(), QStringList{onLeft}) << "its screen went: the primary one";
    screens->at = QPoint(2500, 300);
    clock->advanceBy(1s);
    EXPECT_TRUE(windows.take().isEmpty());
    EXPECT_EQ(clock->activeTimerCount(), 0) << "nothing polls the pointer";
}

TEST_F(DrawerShowingPanelTest, OpeningOnAnotherScreenTakesTheButtonAlongAndLinesUpWithIt)
{
    drawer->setShowsRail(true);
    drawer->setButtonPosition(0.25);
    const QString onRight = QStringLiteral("showRail 3124,480 76x76");
    windows.take();
    drawer->openOn(kRight);
    EXPECT_EQ(windows.take(), (QStringList{QStringLiteral("hideHint"), onRight, kDockedRight + QStringLiteral(" key")}));
    ASSERT_TRUE(drawer->railAnchor());
    EXPECT_DOUBLE_EQ(*drawer->railAnchor(), 518 - 0 - 20.0) << "the button's centre below the visible top, less 20";
    drawer->close();

    // Pinned: no anchor.
    drawer->setIsPinned(true);
    drawer->openOn(kRight);
    EXPECT_EQ(drawer->railAnchor(), std::nullopt);
}

TEST_F(DrawerShowingPanelTest, TheHintWaitsForRestAndNeverShowsForTheSlimTabOrUnderAMenu)
{
    drawer->setShowsRail(true);
    const QString hint = QStringLiteral("showHint 1844,518 76x76 right");
    windows.take();
    drawer->hoverNormalButton(true);
    clock->advanceBy(550ms);
    EXPECT_EQ(windows.take(), QStringList{}) << "not before 0.6 s";
    clock->advanceBy(100ms);
    EXPECT_EQ(windows.take(), QStringList{hint});
    drawer->hoverNormalButton(false);
    EXPECT_EQ(windows.take(), QStringList{QStringLiteral("hideHint")});

    // Leaving before the rest ends shows none.
    drawer->hoverNormalButton(true);
    clock->advanceBy(300ms);
    drawer->hoverNormalButton(false);
    clock->advanceBy(1s);
    EXPECT_EQ(windows.take(), QStringList{QStringLiteral("hideHint")});

    // Under an open menu none.
    drawer->start();
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    menu.popup(QPoint(20, 20));
    ASSERT_TRUE(waitUntil([&] { return drawer->menuIsOpen(); }));
    windows.take();
    drawer->hoverNormalButton(true);
    clock->advanceBy(1s);
    EXPECT_TRUE(windows.take().isEmpty());
    menu.hide();
    ASSERT_TRUE(waitUntil([&] { return !drawer->menuIsOpen(); }));

    // The slim tab shows none.
    drawer->setButtonStyle(ButtonStyle::slim);
    windows.take();
    drawer->hoverNormalButton(true);
    clock->advanceBy(1s);
    EXPECT_EQ(windows.take(), QStringList{QStringLiteral("hideHint")});
}

TEST_F(DrawerShowingPanelTest, TheSlimTabsRestOpensWithoutTakingTheKeyboard)
{
    drawer->setButtonStyle(ButtonStyle::slim);
    drawer->setShowsRail(true);
    windows.take();

    // With a mouse button held (a drag over the tab), nothing.
    screens->buttonDown = true;
    drawer->hoverSlimTab(true);
    clock->advanceBy(1s);
    EXPECT_FALSE(drawer->isOpen());
    screens->buttonDown = false;

    // Leaving before the rest ends: nothing.
    drawer->hoverSlimTab(true);
    clock->advanceBy(300ms);
    drawer->hoverSlimTab(false);
    clock->advanceBy(1s);
    EXPECT_FALSE(drawer->isOpen());

    screens->at = QPoint(1900, 540);
    drawer->hoverSlimTab(true);
    clock->advanceBy(350ms);
    EXPECT_FALSE(drawer->isOpen());
    clock->advanceBy(100ms);
    EXPECT_TRUE(drawer->isOpen());
    EXPECT_TRUE(drawer->opensWithoutKeyboard());
    EXPECT_EQ(windows.take().value(1), kDockedLeft) << "shown without the keyboard";

    // The pointer stays over the panel: it stays. Away 0.6 s from panel and tab: it closes.
    screens->at = QPoint(1600, 300);
    clock->advanceBy(2s);
    EXPECT_TRUE(drawer->isOpen());
    screens->at = QPoint(300, 300);
    clock->advanceBy(400ms);
    EXPECT_TRUE(drawer->isOpen()) << "not yet";
    clock->advanceBy(400ms);
    EXPECT_FALSE(drawer->isOpen());
    finishSlides();

    // Clicked into, it has the keyboard and no longer closes on the pointer.
    screens->at = QPoint(1900, 540);
    drawer->hoverSlimTab(true);
    clock->advanceBy(500ms);
    ASSERT_TRUE(drawer->isOpen());
    windows.panelKey = true;
    screens->at = QPoint(300, 300);
    clock->advanceBy(2s);
    EXPECT_TRUE(drawer->isOpen());
    EXPECT_FALSE(drawer->opensWithoutKeyboard());
}

// ---- The introduction -------------------------------------------------------------------------

class DrawerIntroductionTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore store;
    RecordingDrawerWindows windows;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&store);
        DrawerService::resetSharedForTesting();
        DrawerService::installWindows(&windows);
        IslandNoticeService::shared().dismissNotice();
    }
    void TearDown() override
    {
        IslandNoticeService::shared().dismissNotice();
        DrawerService::installWindows(nullptr);
        DrawerService::setHotkeysAvailable({});
        DrawerService::resetSharedForTesting();
        platform::DefaultsStore::setShared(nullptr);
    }
};

TEST_F(DrawerIntroductionTest, TheThirdDragOutIntroducesTheDrawerOnceWhileTheButtonIsHidden)
{
    struct Case {
        const char *name;
        bool hotkeys;
        bool placeWindows;
        bool showsRail;
        std::optional<qint64> countAfterThree;
        QString subtitle;
        bool keepAtEdge;
    };
    const QString press = QStringLiteral("Press Ctrl+Alt+Shift+W in any app to slide in your recent files.");
    const QString bind = QStringLiteral("Bind \u201cwrenfold --command global.drawer\u201d to a key in your desktop\u2019s "
                                        "keyboard settings to slide in your recent files.");
    const Case cases[] = {
        {"with hotkeys", true, true, false, 3, press, true},
        {"the button shows: no count", true, true, true, std::nullopt, {}, false},
        {"without hotkeys", false, true, false, 3, bind, true},
        {"no button can show", false, false, true, 3, bind, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store.remove(QStringLiteral("Wrenfold.drawer.mentioned"));
        store.remove(QStringLiteral("Wrenfold.drawer.dragsOut"));
        DrawerService::setHotkeysAvailable([&c] { return c.hotkeys; });
        windows.placeWindows = c.placeWindows;
        DrawerService &drawer = DrawerService::shared();
        drawer.setShowsRail(c.showsRail);
        IslandNoticeService &island = IslandNoticeService::shared();
        drawer.noteDragOut();
        drawer.noteDragOut();
        EXPECT_FALSE(island.notice());
        drawer.noteDragOut();
        EXPECT_EQ(store.intValue(QStringLiteral("Wrenfold.drawer.dragsOut")), c.countAfterThree);
        ASSERT_EQ(island.notice().has_value(), !c.subtitle.isEmpty());
        if (!island.notice())
            continue;
        EXPECT_EQ(island.notice()->title, QStringLiteral("Grab files without leaving the app you are in"));
        EXPECT_EQ(island.notice()->subtitle, c.subtitle);
        EXPECT_EQ(island.notice()->autoDismiss, 20.0);
        EXPECT_EQ(island.notice()->secondary->title, QStringLiteral("Got It"));
        ASSERT_EQ(island.notice()->primary.has_value(), c.keepAtEdge);
        drawer.noteDragOut();
        EXPECT_EQ(store.intValue(QStringLiteral("Wrenfold.drawer.dragsOut")), 3) << "never counted again";
        if (c.keepAtEdge) {
            EXPECT_EQ(island.notice()->primary->title, QStringLiteral("Keep at Edge"));
            windows.take();
            island.notice()->primary->handler();
            EXPECT_TRUE(drawer.showsRail());
            EXPECT_FALSE(island.notice());
            EXPECT_TRUE(windows.take().value(0).startsWith(u"showRail")) << "the button shows";
        }
        island.dismissNotice();
    }
}

} // namespace
} // namespace wf::test
