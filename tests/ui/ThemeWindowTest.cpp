/*
 * Checks on a shown window that applying a theme changes the inherited palette at once, while the
 * repaint follows later through the event loop.
 */
#include "ThemeTestSupport.h"

#include "ui/AppearanceMode.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtWidgets/QWidget>

using namespace wf;
using test::ThemeServiceTest;

namespace {

/// Counts its paints.
class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

TEST_F(ThemeServiceTest, AnOpenWindowTakesTheThemesSideAtOnceAndRepaints)
{
    installThemeRedisplay();
    PaintCounter window;
    window.resize(120, 80);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return window.paints > 0; }, 3000));

    ThemeService::shared().apply(theme("nightshade"));
    EXPECT_EQ(window.palette().color(QPalette::Window), AppearanceMode::palette(ColorScheme::dark).color(QPalette::Window));
    // Read after the apply, so only a paint that comes later can end the wait.
    const int before = window.paints;
    EXPECT_TRUE(test::waitUntil([&] { return window.paints > before; }, 3000)) << "marked for redisplay";

    ThemeService::shared().apply(theme("paper"));
    EXPECT_EQ(window.palette().color(QPalette::Window), AppearanceMode::palette(ColorScheme::light).color(QPalette::Window));
    // The hook is static, so it is emptied before the next test.
    AppearanceMode::setRedisplayHook({});
}

} // namespace
