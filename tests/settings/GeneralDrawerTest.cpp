/*
 * Builds the Drawer's settings rows over an in-memory defaults store and checks them in both
 * directions: using a control has to reach the store and the running DrawerService, and a change
 * made in either has to show in the control. The service reads its settings when it is made, so
 * each test starts without one left over from the test before. Two overrides shared by the whole
 * process, for the command being built and for windows being placeable, are set by some tests
 * before the rows are made and reset by scope guards.
 */
#include "settings/widgets/GeneralDrawerSection.h"

#include "window/CommandReadiness.h"
#include "drawer/DrawerService.h"
#include "platform/DefaultsStore.h"
#include "platform/WindowSystem.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsToggle.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/TickSlider.h"

#include "support/TestSupport.h"

#include <QtCore/QScopeGuard>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

using namespace wf;
using platform::DefaultsStore;

namespace {

class GeneralDrawerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store goes in first and the old service is dropped after it, so a service made from
        // here on reads this test's values.
        DefaultsStore::setShared(&defaults);
        // The shared Drawer reads its settings once, from the store there is when it is made.
        DrawerService::resetSharedForTesting();
    }
    void TearDown() override
    {
        // The service goes first, while the store it was made from is still the shared one;
        // `defaults` itself lives until the fixture is destroyed.
        DrawerService::resetSharedForTesting();
        DefaultsStore::setShared(nullptr);
    }
    static void pick(CapsuleSegments *segments, int index)
    {
        // The index follows the order on screen. For the edge, 0 is right and 1 is left; for the
        // style, 0 is Normal and 1 is Slim.
        QWidget *segment = segments->segments().at(index);
        QTest::mouseClick(segment, Qt::LeftButton, {}, segment->rect().center());
    }

    platform::MemoryDefaultsStore defaults;
};

} // namespace

TEST_F(GeneralDrawerTest, WhereTheButtonCanShowItsControlsAreEnabled)
{
    // The controls' state is only worth checking where the command is ready, so the test stops
    // here otherwise.
    ASSERT_TRUE(isReady(CommandID::toggleDrawerButton, nullptr)) << "the button is built and windows can be placed here";
    QWidget page;
    const QList<SettingsRow *> rows = makeGeneralDrawerRows(&page, QStringLiteral("Ctrl+Alt+D"));
    for (const char *name : {"settings.drawerRail", "settings.drawerEdge", "settings.drawerButtonStyle", "settings.drawerButtonSize"}) {
        QWidget *control = page.findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_TRUE(control->isEnabled()) << name;
    }
}

TEST_F(GeneralDrawerTest, TheControlsWriteTheDrawersSettingsAndFollowChangesMadeElsewhere)
{
    // As they will act once the Drawer's button is built.
    setBuiltForTesting(CommandID::toggleDrawerButton, true);
    // The override outlives the test body, so it is reset by a guard that also runs when an ASSERT
    // returns early.
    const auto unbuild = qScopeGuard([] { setBuiltForTesting(CommandID::toggleDrawerButton, false); });
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    const QList<SettingsRow *> rows = makeGeneralDrawerRows(&page, QStringLiteral("Ctrl+Alt+D"));
    for (SettingsRow *row : rows)
        layout->addWidget(row);
    // isVisible is true only when a widget's parents are shown as well, so the checks on the size
    // row below depend on the page being shown.
    page.show();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.at(0)->subtitle(), QStringLiteral("A button at the edge of the screen brings your recent files and the Shelf over any app. "
                                                     "Without it, Ctrl+Alt+D opens the Drawer from anywhere."));
    EXPECT_TRUE(rows.at(0)->isFirst());
    EXPECT_FALSE(rows.at(1)->isFirst());

    auto *rail = page.findChild<SettingsToggle *>(QStringLiteral("settings.drawerRail"));
    auto *edge = page.findChild<CapsuleSegments *>(QStringLiteral("settings.drawerEdge"));
    auto *style = page.findChild<CapsuleSegments *>(QStringLiteral("settings.drawerButtonStyle"));
    auto *size = page.findChild<TickSlider *>(QStringLiteral("settings.drawerButtonSize"));
    ASSERT_TRUE(rail && edge && style && size);

    // The switch acts through the service, and follows it.
    QTest::mouseClick(rail, Qt::LeftButton, {}, rail->rect().center());
    // The switch starts off with an empty store, so one click turns it on.
    EXPECT_TRUE(DrawerService::shared().showsRail());
    DrawerService::shared().setShowsRail(false);
    // No wait is needed here: the switch follows the service before setShowsRail returns.
    EXPECT_FALSE(rail->isChecked());

    pick(edge, 1);
    // A picked segment may reach the store later than the click, so the value is polled instead of
    // read once.
    ASSERT_TRUE(test::waitUntil([&] { return defaults.stringValue(QStringLiteral("Wrenfold.settings.drawer.edge")) == u"left"; }, 20000));
    EXPECT_EQ(DrawerService::shared().edge(), DrawerService::Edge::left) << "the running Drawer moves at once";
    // This write goes past both the control and the service, as a change made elsewhere would, and
    // the segments have to follow it.
    defaults.setString(QStringLiteral("Wrenfold.settings.drawer.edge"), QStringLiteral("right"));
    EXPECT_EQ(edge->selection(), QStringLiteral("right"));

    // Slim takes the size row away and keeps the size; Normal brings it back with it.
    size->setValue(50);
    ASSERT_EQ(defaults.doubleValue(QStringLiteral("Wrenfold.settings.drawer.buttonSize")), 50);
    EXPECT_EQ(DrawerService::shared().buttonSize(), 50);
    EXPECT_TRUE(rows.at(3)->isVisible());
    pick(style, 1);
    // The row is hidden some time after the click. The style is read once it is gone.
    ASSERT_TRUE(test::waitUntil([&] { return !rows.at(3)->isVisible(); }, 20000));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("Wrenfold.settings.drawer.buttonStyle")), QStringLiteral("slim"));
    EXPECT_EQ(DrawerService::shared().buttonStyle(), DrawerService::ButtonStyle::slim);
    pick(style, 0);
    ASSERT_TRUE(test::waitUntil([&] { return rows.at(3)->isVisible(); }, 20000));
    // The slider still holds the 50 set before Slim was picked, so hiding the row did not reset
    // it.
    EXPECT_EQ(size->value(), 50);
}

TEST_F(GeneralDrawerTest, WithoutAShortcutTheSubtitleNamesNone)
{
    QWidget page;
    const QList<SettingsRow *> rows = makeGeneralDrawerRows(&page, QString());
    EXPECT_EQ(rows.at(0)->subtitle(), QStringLiteral("A button at the edge of the screen brings your recent files and the Shelf over any app. "
                                                     "Without it,  opens the Drawer from anywhere."));
}

TEST_F(GeneralDrawerTest, WhereWindowsCannotBePlacedTheRowSaysWhyAndTheControlsKeepTheirValues)
{
    // The offscreen platform places windows, as X11 does.
    EXPECT_TRUE(platform::canPlaceWindows());
    // With the command marked as built, the placement override below is what the disabled controls
    // can be put down to.
    setBuiltForTesting(CommandID::toggleDrawerButton, true);
    platform::setCanPlaceWindowsForTesting(false);
    const auto restore = qScopeGuard([] {
        setBuiltForTesting(CommandID::toggleDrawerButton, false);
        // An empty optional removes the override, so canPlaceWindows answers for the real platform
        // again; passing true would leave it overridden.
        platform::setCanPlaceWindowsForTesting(std::nullopt);
    });
    // These values are stored before the rows are made, so the checks below can tell that disabled
    // controls still show the stored choices.
    defaults.setBool(QStringLiteral("Wrenfold.settings.drawer.showsRail"), true);
    defaults.setString(QStringLiteral("Wrenfold.settings.drawer.edge"), QStringLiteral("left"));
    defaults.setDouble(QStringLiteral("Wrenfold.settings.drawer.buttonSize"), 52);
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    const QList<SettingsRow *> rows = makeGeneralDrawerRows(&page, QStringLiteral("Ctrl+Alt+D"));
    for (SettingsRow *row : rows)
        layout->addWidget(row);
    page.show();
    // The spy starts after the three writes above and after the rows are built, so it records only
    // what happens from here on.
    QSignalSpy writes(&defaults, &DefaultsStore::valueChanged);
    EXPECT_EQ(rows.at(0)->subtitle(), QStringLiteral("The Drawer’s button needs an X11 desktop. Bind “wrenfold --command global.drawer” to a "
                                                     "key in your desktop’s keyboard settings to open the Drawer."));
    auto *rail = page.findChild<SettingsToggle *>(QStringLiteral("settings.drawerRail"));
    auto *edge = page.findChild<CapsuleSegments *>(QStringLiteral("settings.drawerEdge"));
    auto *style = page.findChild<CapsuleSegments *>(QStringLiteral("settings.drawerButtonStyle"));
    auto *size = page.findChild<TickSlider *>(QStringLiteral("settings.drawerButtonSize"));
    ASSERT_TRUE(rail && edge && style && size);
    // The four pointers have different types, so the list names QWidget * as the common one for
    // the loop.
    for (QWidget *control : std::initializer_list<QWidget *>{rail, edge, style, size})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(rail->isChecked());
    EXPECT_EQ(edge->selection(), QStringLiteral("left"));
    EXPECT_EQ(size->value(), 52);

    // A click reaches nothing, and the choices stay stored for an X11 session.
    QTest::mouseClick(rail, Qt::LeftButton, {}, rail->rect().center());
    // Segment 0 would select right. The edge staying at left shows that the disabled control
    // ignored the click.
    pick(edge, 0);
    EXPECT_TRUE(rail->isChecked());
    EXPECT_EQ(defaults.boolValue(QStringLiteral("Wrenfold.settings.drawer.showsRail")), true);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("Wrenfold.settings.drawer.edge")), QStringLiteral("left"));
    // The spy hears the whole store, so this also covers keys that are not read back above, such
    // as the button's style.
    EXPECT_TRUE(writes.isEmpty());
}
