// The Appearance page beside an open browser window: what the page changes shows in the
// window at once.

#include "settings/widgets/AppearanceSettings.h"

#include "app/AppState.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "model/SystemColors.h"
#include "platform/DesktopColorScheme.h"
#include "platform/Paths.h"
#include "window/BrowserHeaderTexts.h"
#include "settings/widgets/SettingsToggle.h"
#include "settings/widgets/ThemeCard.h"
#include "ui/ThemeService.h"
#include "browser/BrowserState.h"
#include "settings/widgets/AppearanceSettings.h"
#include "ui/widgets/TickSlider.h"
#include "views/widgets/ListView.h"
#include "views/widgets/ContextMenuTableView.h"
#include "window/widgets/BrowserHeader.h"

#include <QtWidgets/QSlider>

#include "support/BrowserWindows.h"
#include "support/TestSupport.h"
#include "ui/ThemeTestSupport.h"

#include <QtGui/QGuiApplication>
#include <QtTest/QTest>

namespace wf::test {
namespace {

// The theme, the application palette and the desktop colour scheme belong to the whole process, so
// the fixture swaps or saves them in SetUp and puts them back in TearDown. Without that, a dark
// mode chosen here would carry over into the next test.
class AppearanceWindowTest : public BrowserWindowsTest
{
protected:
    void SetUp() override
    {
        BrowserWindowsTest::SetUp();
        platform::DesktopColorScheme::setShared(&desktop);
        m_palette = QGuiApplication::palette();
    }
    void TearDown() override
    {
        // The page goes first, while the scheme and the theme it works with are still in place.
        // The QPointer is null when the test stopped before making a page, and deleting null does
        // nothing.
        delete page.data();
        ThemeService::shared().apply(std::nullopt);
        BrowserWindowsTest::TearDown();
        // The shared pointer refers to a member of this fixture, so it has to be cleared before
        // the fixture is destroyed.
        platform::DesktopColorScheme::setShared(nullptr);
        QGuiApplication::setPalette(m_palette);
    }

    FixedColorScheme desktop;
    QPointer<AppearanceSettings> page;

private:
    QPalette m_palette;
};

TEST_F(AppearanceWindowTest, AModeAThemeAndTheCompactHeaderShowInTheOpenWindow)
{
    TempTree tree;
    tree.file(QStringLiteral("a.txt"));
    WrenfoldWindow *window = WindowOpener::openBrowser(platform::fileUrl(tree.path()));
    windows << window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    page = new AppearanceSettings;
    page->resize(760, 2400);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.data()));

    // Dark: the window draws on the dark side.
    page->card(AppearanceMode(AppearanceMode::dark).title())->click();
    EXPECT_TRUE(waitUntil([&] {
        return window->palette().color(QPalette::Window) == SystemColors::window.in(ColorScheme::dark);
    }, 10000));

    // A light theme: the window takes its side and its colours.
    const AppTheme theme = AppTheme::lightThemes().at(0);
    page->card(theme.name)->click();
    EXPECT_EQ(ThemeService::shared().current(), theme);
    // Lightness runs from 0 to 255, so anything above 128 lies in the light half. The exact colour
    // is compared below.
    EXPECT_TRUE(waitUntil([&] { return window->palette().color(QPalette::Window).lightness() > 128; }, 10000));
    // rgb() carries the alpha in its top byte. The mask drops it on both sides, so just red, green
    // and blue count.
    EXPECT_EQ(ThemeService::contentColor().rgb() & 0xffffff, theme.surfaces.content & 0xffffff);

    // The icon size: the list's rows grow.
    window->appState()->activeTab()->setViewMode(ViewMode::list);
    ListView *list = nullptr;
    // The wait ends when the model has a row, because rowHeight(0) has nothing to measure in an
    // empty table.
    ASSERT_TRUE(waitUntil([&] {
        list = window->findChild<ListView *>();
        return list && list->isVisible() && list->table()->model() && list->table()->model()->rowCount() > 0;
    }, 10000));
    const int rowBefore = list->table()->rowHeight(0);
    QSlider *track = page->slider(QStringLiteral("Wrenfold.settings.iconScale"))->slider()->slider();
    for (int step = 0; step < 6; ++step)
        QTest::keyClick(track, Qt::Key_Right);
    // The six key presses must have reached the store before the rows are looked at; otherwise a
    // failure below could not tell a stuck slider from a list that ignores the setting.
    ASSERT_EQ(platform::DefaultsStore::shared().doubleValue(QStringLiteral("Wrenfold.settings.iconScale")), 120.0);
    EXPECT_TRUE(waitUntil([&] { return list->table()->rowHeight(0) > rowBefore; }, 10000)) << rowBefore;

    // The compact header: the pane's header changes its form.
    BrowserHeader *header = window->findChild<BrowserHeader *>();
    ASSERT_TRUE(header);
    // The test asks for a change of form, not for a particular one, so it holds whichever form the
    // window starts with.
    const BrowserHeaderTexts::Form before = header->form();
    page->toggle(QStringLiteral("Wrenfold.settings.compactHeader"))->click();
    EXPECT_TRUE(waitUntil([&] { return header->form() != before; }, 10000));
}

} // namespace
} // namespace wf::test
