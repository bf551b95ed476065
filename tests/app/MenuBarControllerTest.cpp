#include "app/AppDelegate.h"
#include "app/AppIconService.h"
#include "app/widgets/MenuBarController.h"
#include "browser/WindowRegistry.h"
#include "platform/DefaultsStore.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "support/XvfbChild.h"

#include <QtCore/QProcess>
#include <QtGui/QGuiApplication>

#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>

#include <gtest/gtest.h>

using namespace wf;

namespace {

const QString kShowInMenuBar = QStringLiteral("Wrenfold.settings.showInMenuBar");

class MenuBarControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { WindowOpenerBridge::shared().resetForTesting(); }
    void TearDown() override
    {
        platform::DefaultsStore::shared().setBool(kShowInMenuBar, false);
        MenuBarController::shared().update();
        AppIconService::shared().setChoice(AppIconService::Choice::noBackground2);
        AppIconService::shared().resetImagesForTesting();
        WindowOpenerBridge::shared().resetForTesting();
    }
};

} // namespace

TEST_F(MenuBarControllerTest, OffscreenThereIsNoStatusArea)
{
    EXPECT_FALSE(MenuBarController::isAvailable());
    EXPECT_TRUE(MenuBarController::unavailableText().contains(QStringLiteral("shows no status icons")));
}

TEST_F(MenuBarControllerTest, ThePictureFollowsTheChosenIcon)
{
    using Choice = AppIconService::Choice;
    QImage wide(512, 256, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    struct Case {
        const char *name;
        Choice choice;
        std::optional<QImage> image; ///< in place of the design's own
        QSize size;
        QRgb centre; ///< the chosen icon itself, or 0 for the drawn mark
    };
    const Case cases[] = {
        {"classic", Choice::classic, std::nullopt, {18, 18}, 0},
        {"Wren Alt's own image is never used", Choice::noBackground2, wide, {18, 18}, 0},
        {"a design keeps its proportions", Choice::halloweenGhost, wide, {40, 20}, qRgb(255, 0, 0)},
        {"a design as drawn", Choice::christmasSanta, std::nullopt, {20, 20}, 0},
        {"a design without an image falls back", Choice::christmasReindeer, QImage(), {18, 18}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppIconService &icons = AppIconService::shared();
        icons.resetImagesForTesting();
        icons.setChoice(c.choice);
        if (c.image)
            icons.setImageForTesting(c.choice, *c.image);
        const QImage picture = MenuBarController::shared().menuBarIcon().toImage();
        EXPECT_EQ(picture.size(), c.size);
        if (c.centre)
            EXPECT_EQ(picture.pixel(20, 10), c.centre);
        else if (c.size == QSize(18, 18))
            EXPECT_GT(qAlpha(picture.pixel(9, 12)), 0) << "the drawn mark is there";
        else
            EXPECT_EQ(qAlpha(picture.pixel(10, 10)), 255) << "the design fills its middle";
    }
}

TEST_F(MenuBarControllerTest, TheSettingShowsAndRemovesTheItemAndItsClicksAct)
{
    MenuBarController &controller = MenuBarController::shared();
    controller.update();
    EXPECT_FALSE(controller.statusItem()) << "absent setting: no item";
    platform::DefaultsStore::shared().setBool(kShowInMenuBar, true);
    controller.update();
    QSystemTrayIcon *item = controller.statusItem();
    ASSERT_TRUE(item);
    EXPECT_FALSE(AppDelegate::shared().statusItemShown) << "no status area: nobody could reach a windowless app";
    controller.update();
    EXPECT_EQ(controller.statusItem(), item) << "never recreated while it exists";

    // The menu, built as it opens.
    QMenu *menu = item->contextMenu();
    ASSERT_TRUE(menu);
    menu->clear();
    Q_EMIT menu->aboutToShow();
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text() + QLatin1Char('|') + action->shortcut().toString());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Open Settings…|"), QStringLiteral("-"), QStringLiteral("Quit Wrenfold|Ctrl+Q")}));

    // Open Settings goes through the opener a browser window handed over.
    int settingsOpened = 0;
    int windowsOpened = 0;
    WindowOpenerBridge::shared().setOpenSettings([&] { ++settingsOpened; });
    WindowOpenerBridge::shared().setOpenWindow([&](std::optional<QUrl>) { ++windowsOpened; });
    EXPECT_TRUE(menu->actions().first()->isEnabled());
    menu->actions().first()->trigger();
    EXPECT_TRUE(test::waitUntil([&] { return settingsOpened == 1; }));

    // A left click with no window open opens one.
    Q_EMIT item->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(windowsOpened, 1);
    Q_EMIT item->activated(QSystemTrayIcon::Context);
    EXPECT_EQ(windowsOpened, 1) << "a right click only shows the menu";

    platform::DefaultsStore::shared().setBool(kShowInMenuBar, false);
    controller.update();
    EXPECT_FALSE(controller.statusItem());
    EXPECT_FALSE(AppDelegate::shared().statusItemShown);
}

namespace {
constexpr const char *kChildVariable = "WF_STATUS_ITEM_CHILD";

void click(const QRect &where, const char *button)
{
    const QPoint centre = where.center();
    ASSERT_EQ(test::run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                                                   QStringLiteral("click"), QLatin1String(button)}).exitCode, 0);
}
} // namespace

TEST_F(MenuBarControllerTest, InAnXEmbedTray)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "this is the child run";
    if (const std::optional<QString> missing = test::missingForXvfbChild())
        GTEST_SKIP() << "needs " << missing->toStdString();
    if (!test::hasProgram(QStringLiteral("trayer")))
        GTEST_SKIP() << "needs trayer";
    test::expectPassesUnderXvfb(kChildVariable, QStringLiteral("MenuBarControllerTest.InAnXEmbedTrayChild"));
}

TEST_F(MenuBarControllerTest, InAnXEmbedTrayChild)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs under Xvfb, started by InAnXEmbedTray";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QProcess tray;
    tray.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                                          QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("120"),
                                          QStringLiteral("--height"), QStringLiteral("32")});
    ASSERT_TRUE(tray.waitForStarted());
    ASSERT_TRUE(test::waitUntil([] { return MenuBarController::isAvailable(); }, 10000)) << "trayer took no tray selection";

    int windowsOpened = 0;
    WindowOpenerBridge::shared().setOpenWindow([&](std::optional<QUrl>) { ++windowsOpened; });
    MenuBarController &controller = MenuBarController::shared();
    platform::DefaultsStore::shared().setBool(kShowInMenuBar, true);
    controller.update();
    ASSERT_TRUE(controller.statusItem());
    EXPECT_TRUE(AppDelegate::shared().statusItemShown);
    QSystemTrayIcon *item = controller.statusItem();
    ASSERT_TRUE(test::waitUntil([&] { return item->geometry().isValid() && item->geometry().width() > 0; }, 10000))
        << "the icon was not embedded";

    // Clicked until the tray has placed the icon where it says.
    QMenu *menu = item->contextMenu();
    ASSERT_TRUE(test::waitUntil([&] {
        click(item->geometry(), "3");
        return test::waitUntil([&] { return menu->isVisible(); }, 500);
    }, 10000)) << "a right click shows the menu";
    QStringList titles;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            titles.append(action->text());
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Open Settings…"), QStringLiteral("Quit Wrenfold")}));
    menu->hide();
    EXPECT_EQ(windowsOpened, 0);

    // The tray may still have been placing the icon at the first click; it has now.
    click(item->geometry(), "1");
    EXPECT_TRUE(test::waitUntil([&] { return windowsOpened == 1; })) << "a left click with no window opens one";

    platform::DefaultsStore::shared().setBool(kShowInMenuBar, false);
    controller.update();
    EXPECT_FALSE(controller.statusItem());
    EXPECT_FALSE(AppDelegate::shared().statusItemShown);
    EXPECT_EQ(windowsOpened, 1);
    tray.kill();
    tray.waitForFinished();
}
