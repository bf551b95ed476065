// The Drawer's button and hint on the offscreen platform, over the real Shelf and a Drawer on
// made-up screens: the badge, drags over it, the open Drawer, clicks and moves, the menu, the
// label and the hint's texts and fading.

#include "drawer/widgets/DrawerRail.h"
#include "drawer/widgets/DrawerPanelWindows.h"

#include "drawer/DrawerService.h"
#include "drawer/ShelfService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "settings/ShortcutSettings.h"
#include "support/ShelfItems.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtGui/QDrag>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using ButtonStyle = DrawerService::ButtonStyle;
using Edge = DrawerService::Edge;

class DrawerRailTest : public ::testing::Test
{
protected:
    TempTree t;
    platform::MemoryDefaultsStore store;
    std::shared_ptr<FixedDrawerScreens> screens = std::make_shared<FixedDrawerScreens>();
    std::unique_ptr<DrawerService> service;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&store);
        ShortcutSettings::shared().resetForTesting();
        ShelfService::shared().clear();
        screens->list = {{QStringLiteral("Only"), QRect(0, 0, 1200, 800), QRect(0, 0, 1200, 800)}};
        service = std::make_unique<DrawerService>(store, screens, std::make_shared<platform::ManualTimeSource>());
        DrawerService::setHotkeysAvailable([] { return true; });
    }
    void TearDown() override
    {
        DrawerService::setHotkeysAvailable({});
        ShelfService::shared().clear();
        service.reset();
        drainPools();
        platform::DefaultsStore::setShared(nullptr);
    }

    /// A button window as the service places it: at the right edge, centred.
    std::unique_ptr<DrawerRailPanel> shownRail()
    {
        auto rail = std::make_unique<DrawerRailPanel>(*service);
        rail->setGeometry(service->buttonFrame(screens->list.first()));
        rail->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(rail.get()));
        return rail;
    }
    /// Keeps a picture of `widget` as `name`.png when WF_SHOT_DIR names a folder.
    static void shoot(QWidget &widget, const QString &name)
    {
        const QImage image = widget.grab().toImage();
        EXPECT_FALSE(image.isNull());
        if (const QString dir = qEnvironmentVariable("WF_SHOT_DIR"); !dir.isEmpty())
            image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    /// Sends a drag of `data` entering the view and answers whether it was taken.
    static bool dragEnter(DrawerRailView *view, QMimeData &data)
    {
        QDragEnterEvent enter(view->rect().center(), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &enter);
        return enter.isAccepted();
    }
};

TEST_F(DrawerRailTest, TheBadgeCountsTheShelfsItems)
{
    const std::unique_ptr<DrawerRailPanel> rail = shownRail();
    QLabel *badge = rail->view()->badge();
    EXPECT_TRUE(badge->isHidden()) << "an empty Shelf: no badge";
    QList<QUrl> urls;
    for (int i = 0; i < 12; ++i)
        urls << platform::fileUrl(t.file(QStringLiteral("f%1.txt").arg(i)));
    ASSERT_TRUE(shelve(urls));
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->text(), QStringLiteral("12"));
    EXPECT_GE(badge->width(), 15);
    // At the round button's top trailing corner, 3 beyond it.
    const QRect control = rail->view()->control()->geometry();
    EXPECT_EQ(badge->geometry().right(), control.right() + 3);
    EXPECT_EQ(badge->y(), control.y() - 3);
    EXPECT_TRUE(rail->view()->interactiveRegion().contains(badge->geometry().center())) << "the badge takes clicks too";
    shoot(*rail, QStringLiteral("drawer-button-normal"));

    service->setButtonStyle(ButtonStyle::slim);
    rail->setGeometry(service->buttonFrame(screens->list.first()));
    ASSERT_TRUE(waitUntil([&] { return rail->size() == QSize(190, 92); }));
    const QRect tab = rail->view()->control()->geometry();
    EXPECT_EQ(tab, QRect(176, 20, 14, 52)) << "the closed tab at the very edge";
    EXPECT_EQ(badge->geometry().topLeft(), tab.topLeft() - QPoint(6, 6)) << "at the corner away from the edge";
    shoot(*rail, QStringLiteral("drawer-button-slim"));
}

TEST_F(DrawerRailTest, AFileDragGrowsTheButtonAndOpensTheTabButTextDoesNeither)
{
    const std::unique_ptr<DrawerRailPanel> rail = shownRail();
    DrawerRailView *view = rail->view();
    QMimeData text;
    text.setText(QStringLiteral("just words"));
    EXPECT_FALSE(dragEnter(view, text));
    EXPECT_DOUBLE_EQ(view->scale(), 1.0);
    QMimeData files;
    files.setUrls({platform::fileUrl(t.file(QStringLiteral("dropped.txt")))});
    EXPECT_TRUE(dragEnter(view, files));
    EXPECT_DOUBLE_EQ(view->scale(), 1.15);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(view, &leave);
    EXPECT_DOUBLE_EQ(view->scale(), 1.0);

    service->setButtonStyle(ButtonStyle::slim);
    rail->setGeometry(service->buttonFrame(screens->list.first()));
    ASSERT_TRUE(waitUntil([&] { return rail->size() == QSize(190, 92); }));
    EXPECT_FALSE(dragEnter(view, text));
    EXPECT_FALSE(view->slimOpened());
    EXPECT_TRUE(dragEnter(view, files));
    EXPECT_TRUE(view->slimOpened());
    EXPECT_GT(view->control()->width(), 14) << "the tab shows the icon and its name";
    shoot(*rail, QStringLiteral("drawer-button-slim-opened"));

    // Dropped: on the Shelf, and the Drawer stays closed.
    QDropEvent drop(view->rect().center(), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drop);
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "never Move";
    EXPECT_TRUE(waitUntil([] { return ShelfService::shared().items().size() == 1; }, 20000));
    EXPECT_FALSE(service->isOpen());
    EXPECT_FALSE(view->slimOpened());
}

TEST_F(DrawerRailTest, AClickOpensTheDrawerAndAMoveOf3PixelsMovesTheButtonInstead)
{
    const std::unique_ptr<DrawerRailPanel> rail = shownRail();
    DrawerRailControl *control = rail->view()->control();
    const QPoint centre = control->rect().center();
    struct Case {
        const char *name;
        int moved;
        bool opens;
    };
    const Case cases[] = {
        {"no movement", 0, true},
        {"2 px is still a click", 2, true},
        {"4 px moves it", 4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service->setButtonPosition(std::nullopt);
        QTest::mousePress(control, Qt::LeftButton, {}, centre);
        QTest::mouseMove(control, centre - QPoint(0, c.moved));
        QTest::mouseRelease(control, Qt::LeftButton, {}, centre - QPoint(0, c.moved));
        EXPECT_EQ(service->isOpen(), c.opens);
        EXPECT_EQ(service->buttonPosition().has_value(), !c.opens);
        if (!c.opens) {
            // Up by 4 from the middle of an 800 high screen, the grab keeping the offset.
            EXPECT_NEAR(*service->buttonPosition(), 404.0 / 800, 1e-9);
            EXPECT_FALSE(QGuiApplication::overrideCursor()) << "the closed hand is gone again";
        }
        service->close();
    }
}

TEST_F(DrawerRailTest, WhileTheDrawerIsOpenTheButtonShrinksAwayAndTakesNoClicks)
{
    const std::unique_ptr<DrawerRailPanel> rail = shownRail();
    DrawerRailView *view = rail->view();
    service->openOn(screens->list.first());
    EXPECT_DOUBLE_EQ(view->scale(), 0.5);
    EXPECT_DOUBLE_EQ(view->opacity(), 0.0);
    EXPECT_TRUE(view->interactiveRegion().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return view->control()->width() == 18; })) << "drawn at half its size";
    QTest::mousePress(view->control(), Qt::LeftButton, {}, view->control()->rect().center());
    QTest::mouseMove(view->control(), view->control()->rect().center() - QPoint(0, 10));
    QTest::mouseRelease(view->control(), Qt::LeftButton, {}, view->control()->rect().center() - QPoint(0, 10));
    EXPECT_FALSE(service->buttonPosition()) << "no move";
    EXPECT_TRUE(rail->isVisible()) << "the window stays";

    service->close();
    EXPECT_DOUBLE_EQ(view->scale(), 1.0);
    EXPECT_DOUBLE_EQ(view->opacity(), 1.0);
    EXPECT_TRUE(waitUntil([&] { return view->control()->width() == 36; })) << "back, animated";
    EXPECT_FALSE(view->interactiveRegion().isEmpty());
}

TEST_F(DrawerRailTest, TheMenuChecksTheEdgeAndStyleAndRemovesTheButton)
{
    service->setShowsRail(true);
    service->setEdge(Edge::left);
    const std::unique_ptr<DrawerRailPanel> rail = shownRail();
    std::unique_ptr<QMenu> menu(rail->view()->control()->makeMenu(nullptr));
    QStringList rows;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            rows << action->text() + (action->isChecked() ? QStringLiteral(" ✓") : QString());
    }
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Right Edge"), QStringLiteral("Left Edge ✓"), QStringLiteral("Normal ✓"),
                                 QStringLiteral("Slim"), QStringLiteral("Remove Drawer")}));
    const auto action = [&](const QString &text) {
        for (QAction *each : menu->actions()) {
            if (each->text() == text)
                return each;
        }
        return static_cast<QAction *>(nullptr);
    };
    action(QStringLiteral("Slim"))->trigger();
    EXPECT_EQ(service->buttonStyle(), ButtonStyle::slim);
    action(QStringLiteral("Right Edge"))->trigger();
    EXPECT_EQ(service->edge(), Edge::right);
    action(QStringLiteral("Remove Drawer"))->trigger();
    EXPECT_FALSE(service->showsRail());
}

TEST_F(DrawerRailTest, TheLabelAndTheHintNameTheHotkeyOnlyWhereItWorks)
{
    const std::unique_ptr<DrawerRailPanel> rail = shownRail();
    DrawerRailControl *control = rail->view()->control();
    EXPECT_EQ(control->objectName(), QStringLiteral("drawer.edgeButton"));
    EXPECT_EQ(control->accessibleName(), QStringLiteral("Show the Drawer (Ctrl+Alt+Shift+W in any app)"));
    EXPECT_EQ(DrawerRailHint::clickText(), QStringLiteral("Click or Ctrl+Alt+Shift+W"));

    ShortcutSettings::shared().clearBinding(CommandID::globalDrawer);
    EXPECT_EQ(DrawerRailControl::label(), QStringLiteral("Show the Drawer")) << "no binding";
    EXPECT_EQ(DrawerRailHint::clickText(), QStringLiteral("Click"));
    ShortcutSettings::shared().resetToDefaults();
    DrawerService::setHotkeysAvailable([] { return false; });
    EXPECT_EQ(DrawerRailControl::label(), QStringLiteral("Show the Drawer")) << "no global hotkeys";
    EXPECT_EQ(DrawerRailHint::clickText(), QStringLiteral("Click"));

    // A screen reader's press opens the Drawer.
    control->click();
    EXPECT_TRUE(service->isOpen());
}

TEST_F(DrawerRailTest, AHintShownAgainWhileItFadesOutStays)
{
    DrawerRailHint hint;
    const QRect button(1124, 362, 76, 76);
    hint.showBeside(button, false);
    ASSERT_TRUE(waitUntil([&] { return hint.isVisible() && !hint.isFading(); }, 20000));
    EXPECT_EQ(hint.x(), button.x() + 22 - hint.width());
    EXPECT_EQ(hint.y() + hint.height() / 2, button.y() + 38);
    EXPECT_DOUBLE_EQ(hint.windowOpacity(), 1.0);
    shoot(hint, QStringLiteral("drawer-hint"));

    hint.fadeAway();
    hint.showBeside(button, false);
    ASSERT_TRUE(waitUntil([&] { return !hint.isFading(); }, 20000));
    EXPECT_TRUE(hint.isVisible());
    EXPECT_DOUBLE_EQ(hint.windowOpacity(), 1.0);

    hint.fadeAway();
    EXPECT_TRUE(waitUntil([&] { return !hint.isVisible(); }, 20000)) << "withdrawn once faded";
}

TEST(DrawerPanelWindowsTest, TheWindowsOfASharedDrawerGoWithItAndTheNextOnesServeTheNextDrawer)
{
    platform::MemoryDefaultsStore store;
    platform::DefaultsStore::setShared(&store);
    DrawerService::resetSharedForTesting();
    auto drawn = std::make_unique<DrawerPanelWindows>(DrawerService::shared());
    DrawerService::installWindows(drawn.get());
    const auto uninstall = qScopeGuard([&drawn] {
        DrawerService::installWindows(nullptr);
        drawn.reset();
        DrawerService::resetSharedForTesting();
        platform::DefaultsStore::setShared(nullptr);
    });
    const QRect frame(1176, 370, 24, 60);
    drawn->showRail(frame);
    drawn->showHint(frame, false);
    const QPointer<DrawerRailPanel> rail(drawn->rail());
    const QPointer<DrawerRailHint> hint(drawn->hint());
    ASSERT_TRUE(rail);
    ASSERT_TRUE(hint);

    // A new shared Drawer: the windows of the old one go before it, none left holding it.
    DrawerService::resetSharedForTesting();
    EXPECT_TRUE(rail.isNull());
    EXPECT_TRUE(hint.isNull());
    EXPECT_FALSE(drawn->railFrame());

    // The same installed windows show the next Drawer's button, and a click opens that Drawer.
    DrawerService &next = DrawerService::shared();
    drawn->showRail(frame);
    ASSERT_TRUE(drawn->rail());
    auto *control = drawn->rail()->findChild<DrawerRailControl *>();
    ASSERT_TRUE(control);
    control->click();
    EXPECT_TRUE(waitUntil([&] { return next.isOpen(); }, 10000));
    next.close();
}

} // namespace
} // namespace wf::test
