/*
 * Checks a tab button in two variants: size, names and tint at rest and under the pointer. It then
 * follows the tooltip as the shared shortcut settings change under a live button, and counts the
 * tabs that clicks add. Clicks take effect through queued calls, so those run before a count is
 * read.
 */
#include "window/widgets/NewTabButton.h"

#include "TabStripFixture.h"

#include <QtTest/QTest>

namespace wf::test {
namespace {

using NewTabButtonTest = TabStripFixture;

TEST_F(NewTabButtonTest, SizeAndTintOfBothVariants)
{
    struct Case {
        bool chip;
        QSize size;
        double idle, hovered;
    };
    // The strip variant has no tint until it is hovered, while the chip goes from 0.1 to 0.14.
    const Case cases[] = {{false, {28, 34}, 0, 0.09}, {true, {36, 36}, 0.1, 0.14}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chip ? "chip" : "strip");
        NewTabButton button(*app, c.chip);
        EXPECT_EQ(button.size(), c.size);
        EXPECT_EQ(button.objectName(), QStringLiteral("tabs.new"));
        EXPECT_EQ(button.accessibleName(), QStringLiteral("New Tab"));
        EXPECT_DOUBLE_EQ(button.chipTint(), c.idle);
        hover(button, true);
        EXPECT_DOUBLE_EQ(button.chipTint(), c.hovered);
        hover(button, false);
        EXPECT_DOUBLE_EQ(button.chipTint(), c.idle);
    }
}

TEST_F(NewTabButtonTest, TooltipNamesTheShortcutInForce)
{
    NewTabButton button(*app, false);
    EXPECT_EQ(button.toolTip(), QStringLiteral("New Tab (Ctrl+T)"));

    ShortcutSettings::shared().setBinding({QStringLiteral("n"),
        KeyboardShortcutBinding::control | KeyboardShortcutBinding::shift}, CommandID::newTab);
    EXPECT_EQ(button.toolTip(), QStringLiteral("New Tab (Ctrl+Shift+N)")) << "follows a change at once";

    // A binding without a key is a shortcut taken away.
    ShortcutSettings::shared().clearBinding(CommandID::newTab);
    // The parentheses stay when the shortcut's text is empty.
    EXPECT_EQ(button.toolTip(), QStringLiteral("New Tab ()"));
}

TEST_F(NewTabButtonTest, AClickOpensAnActiveTabAtTheStartFolder)
{
    NewTabButton button(*app, false);
    button.show();
    // The middle of the 28 by 34 strip variant.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(14, 17));
    runQueuedCalls();
    ASSERT_EQ(app->tabs().size(), 2);
    const BrowserState *added = app->tabs().last();
    EXPECT_EQ(added->currentURL(), at(QStringLiteral("start")));
    EXPECT_EQ(app->activeTabID(), added->id());

    // Inside the widget's rectangle, so only the button's own hit test can turn this click down.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
    runQueuedCalls();
    EXPECT_EQ(app->tabs().size(), 2) << "a corner outside the circle is no hit";
}

} // namespace
} // namespace wf::test
