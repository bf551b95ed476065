/*
 * Checks a foldable section whose collapsed flag lives in the defaults store under a key that the
 * caller passes in. A click, toggle() or an accessible press writes the flag at once, while the
 * content fades and the chevron turns afterwards, so the tests check the flag directly and wait
 * for the picture. Sections under the same key follow one flag, and a new section starts from what
 * is stored. The rest covers the count badge, the hover tint and the single button that assistive
 * tools see.
 */
#include "ThemeTestSupport.h"

#include "ui/widgets/CollapsibleSection.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QLabel>
#include <QtTest/QTest>

using namespace wf;
using test::ThemeServiceTest;

namespace {

const QString kKey = QStringLiteral("Wrenfold.StartPage.section.recent.collapsed");

class CollapsibleSectionTest : public ThemeServiceTest
{
protected:
    // Each call builds a new section under the same key. Two calls in one test therefore give
    // sections that share their fold, which the restart and sharing tests rely on.
    std::unique_ptr<CollapsibleSection> section(int count = 5)
    {
        auto made = std::make_unique<CollapsibleSection>(QStringLiteral("recent"), QStringLiteral("clock.fill"),
                                                         QStringLiteral("Recent"), count, kKey,
                                                         new QLabel(QStringLiteral("notes.txt")));
        made->resize(300, 120);
        made->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made.get()));
        return made;
    }
    static qreal chevron(const CollapsibleSection &section)
    {
        // The cast is unchecked, so it holds only as long as header() returns a
        // CollapsibleSectionHeader.
        return static_cast<CollapsibleSectionHeader *>(section.header())->chevronAngle();
    }
};

TEST_F(CollapsibleSectionTest, AKeyNeverWrittenShowsTheSectionExpanded)
{
    // Guards the premise: a value left under the key would make the expanded state below prove
    // nothing about the default.
    ASSERT_FALSE(defaults.contains(kKey));
    const auto made = section();
    EXPECT_FALSE(made->isCollapsed());
    EXPECT_TRUE(made->content()->isVisible());
    EXPECT_EQ(chevron(*made), 90) << "pointing down";
    EXPECT_FALSE(defaults.contains(kKey)) << "reading writes nothing";
}

TEST_F(CollapsibleSectionTest, AClickFoldsWithAFadeAndTheFoldOutlivesTheSection)
{
    {
        const auto made = section();
        // The point is the middle of the 300 px wide header, so the click lands on the header
        // itself and not on the chevron alone.
        QTest::mouseClick(made->header(), Qt::LeftButton, {}, QPoint(150, 15));
        EXPECT_EQ(defaults.boolValue(kKey), true) << "written at once";
        EXPECT_TRUE(made->isCollapsed());
        EXPECT_TRUE(made->content()->isVisible()) << "still fading out";
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(test::waitUntil([&] { return !made->content()->isVisible(); }, 2000));
        // The clock starts after the click has been handled, so the measured time can come out a
        // little short of the full fade. The 40 ms allow for that and for coarse timers.
        EXPECT_GE(clock.elapsed(), CollapsibleSection::kFoldMilliseconds - 40);
        EXPECT_EQ(chevron(*made), 0) << "pointing right";
    }
    // As after a restart: a new section under the same key starts folded.
    const auto again = section();
    EXPECT_TRUE(again->isCollapsed());
    EXPECT_FALSE(again->content()->isVisible());
    EXPECT_EQ(chevron(*again), 0);

    // A click unfolds it and writes false.
    QTest::mouseClick(again->header(), Qt::LeftButton, {}, QPoint(150, 15));
    EXPECT_EQ(defaults.boolValue(kKey), false);
    // Unfolding shows the content at once so that it can fade in, whereas folding hides it only
    // after the fade.
    EXPECT_TRUE(again->content()->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return chevron(*again) == 90; }, 2000));
}

TEST_F(CollapsibleSectionTest, SectionsUnderOneKeyShareTheFlag)
{
    const auto first = section();
    const auto second = section();
    // Only the first section is toggled. The second has to learn of the change through the stored
    // flag, and then fold its own content too.
    first->toggle();
    EXPECT_TRUE(second->isCollapsed());
    ASSERT_TRUE(test::waitUntil([&] { return !second->content()->isVisible(); }, 2000));
}

TEST_F(CollapsibleSectionTest, ACountOfZeroStillShowsItsBadge)
{
    const auto made = section(0);
    auto *badge = made->header()->findChild<QWidget *>(QStringLiteral("countBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_GE(badge->width(), 12);
    // Zero takes the plural, and the fold state is part of the label, so the label has to be
    // rebuilt on each toggle.
    EXPECT_EQ(made->accessibleLabel(), QStringLiteral("Recent, 0 items, expanded"));
    EXPECT_EQ(section(1)->accessibleLabel(), QStringLiteral("Recent, 1 item, expanded")) << "one item is one item";
}

TEST_F(CollapsibleSectionTest, TheHoverTintCoversTheHeaderOnly)
{
    ThemeService::shared().apply(theme("paper"));
    const auto made = section();
    // Both points keep close to the right edge, away from the text on the left, so that a changed
    // pixel there means a changed background.
    const QPoint inHeader(made->header()->width() - 8, 4);
    const QPoint inContent = made->content()->mapTo(made.get(), QPoint(made->content()->width() - 4, 2));
    // The pointer may rest over the new window; start from outside it.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(made->header(), &leave);
    const QImage resting = made->grab().toImage();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(made->header(), &enter);
    const QImage hovered = made->grab().toImage();
    EXPECT_NE(hovered.pixelColor(inHeader), resting.pixelColor(inHeader));
    EXPECT_EQ(hovered.pixelColor(inContent), resting.pixelColor(inContent));
    QCoreApplication::sendEvent(made->header(), &leave);
    // The whole picture must return to what it was, not only the sampled pixel, so the hover may
    // leave nothing behind.
    EXPECT_EQ(made->grab().toImage(), resting);
}

TEST_F(CollapsibleSectionTest, AssistiveToolsSeeOneButtonThatToggles)
{
    const auto made = section();
    QAccessibleInterface *header = QAccessible::queryAccessibleInterface(made->header());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->role(), QAccessible::Button);
    EXPECT_EQ(header->text(QAccessible::Name), QStringLiteral("Recent, 5 items, expanded"));
    EXPECT_EQ(header->childCount(), 0) << "one element combining its parts";
    QAccessibleActionInterface *actions = header->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The press goes through the accessible interface without a mouse event, and must still fold
    // the section and write the flag as a click does.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(made->isCollapsed());
    EXPECT_EQ(defaults.boolValue(kKey), true);
    // Read from the interface obtained before the press, so the name must follow the state and not
    // be fixed when the interface is made.
    EXPECT_EQ(header->text(QAccessible::Name), QStringLiteral("Recent, 5 items, collapsed"));
}

} // namespace
