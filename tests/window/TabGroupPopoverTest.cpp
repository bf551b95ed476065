/*
 * Drives the popovers that create and edit tab groups, then checks how a group's segment is
 * painted. The open editor is a single value in the app state: setting it makes the matching chip
 * or pill open its popover at once, and closing that popover empties the value again. Edits land
 * in the group store, so results are read from there as well as from the widgets. Tests that open
 * popovers through a chip or pill first wait for an active window. The painting test shows no
 * window; it lays the segment out by hand and compares pixels with blended colours.
 */
#include "window/widgets/TabGroupPopovers.h"

#include "ui/ThemeService.h"
#include "window/widgets/TabGroupChip.h"
#include "window/widgets/TabGroupSegment.h"
#include "window/widgets/TabPill.h"

#include "TabStripFixture.h"

#include <QtTest/QTest>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>

namespace wf::test {
namespace {

using Color = TagColor;
using Target = AppState::TabGroupEditorTarget;

class TabGroupPopoverTest : public TabStripFixture
{
protected:
    BrowserState &tabAt(int index) { return *app->tabs().at(index); }
    // Dereferences the lookup, so the id must belong to a stored group. The result is a copy: call
    // again after each change instead of keeping it.
    TabGroup groupWithID(const QUuid &id) { return *app->tabGroup(id); }
};

TEST_F(TabGroupPopoverTest, SwitchingTheEditorToAnotherGroupKeepsItOpen)
{
    app->addTab(at(QStringLiteral("second")));
    const auto a = app->createTabGroup(QStringLiteral("A"), Color::blue, tabAt(0).id());
    const auto b = app->createTabGroup(QStringLiteral("B"), Color::green, tabAt(1).id());
    ASSERT_TRUE(a && b);
    QWidget window;
    window.resize(400, 100);
    // Both chips are children of the window and are deleted with it. There is no layout, so the
    // second one is moved aside by hand to keep them from overlapping.
    auto *chipA = new TabGroupChip(*app, groupWithID(*a), 1, &window);
    auto *chipB = new TabGroupChip(*app, groupWithID(*b), 1, &window);
    chipB->move(200, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    app->setTabGroupEditor(Target::forGroup(*a));
    // Read with no event loop in between, so the popover has to open inside the setter call.
    ASSERT_TRUE(chipA->editPopover());
    EXPECT_TRUE(chipA->editPopover()->isVisible());
    const QPoint under = chipA->mapToGlobal(QPoint(0, chipA->height()));
    EXPECT_GE(chipA->editPopover()->geometry().top(), under.y()) << "below the chip";

    // What a right click on B's chip does (a real click outside a popup only closes it),
    // checked before the platform settles its focus.
    app->setTabGroupEditor(Target::forGroup(*b));
    // Switching closes A's popover while the editor already names B. A close that emptied the
    // editor without checking whose it is would take B's popover down as well.
    EXPECT_EQ(app->tabGroupEditor(), Target::forGroup(*b)) << "A's closing left B's editor alone";
    EXPECT_FALSE(chipA->editPopover());
    ASSERT_TRUE(chipB->editPopover());
    EXPECT_TRUE(chipB->editPopover()->isVisible());

    // The platform closes B's popover (a click outside): the editor clears.
    chipB->editPopover()->close();
    EXPECT_EQ(app->tabGroupEditor(), std::nullopt);
    EXPECT_FALSE(chipB->editPopover());
}

TEST_F(TabGroupPopoverTest, ReturnCreatesTheGroupAndEscapeCreatesNothing)
{
    app->addTab(at(QStringLiteral("Alpha/src")));
    // Blue and green are taken so that the suggested colour has to skip them, and two groups are
    // the baseline for the counts below.
    groups.setGroups({TabGroup{QUuid::createUuid(), QStringLiteral("x"), Color::blue, false, {QStringLiteral("/x")}},
                      TabGroup{QUuid::createUuid(), QStringLiteral("y"), Color::green, false, {QStringLiteral("/y")}}});
    TabPill pill(*app, tabAt(1));
    pill.resize(pill.sizeHint());
    pill.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pill));

    // Escape: nothing made, the popover gone.
    app->setTabGroupEditor(Target::forNewGroup(tabAt(1).id()));
    // The cast gives null both when no popover is open and when it is of another type, so the
    // assertion after it covers both.
    auto *popover = qobject_cast<TabGroupNewPopover *>(pill.newGroupPopover());
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->fields()->name(), QStringLiteral("Alpha"));
    EXPECT_EQ(popover->fields()->color(), Color::purple) << "the first colour no group uses";
    EXPECT_TRUE(popover->fields()->swatch(Color::purple)->isChecked());
    QTest::keyClick(popover->fields()->nameField(), Qt::Key_Escape);
    EXPECT_EQ(app->tabGroupEditor(), std::nullopt);
    EXPECT_FALSE(pill.newGroupPopover());
    EXPECT_EQ(groups.groups().size(), 2);
    // The window takes the focus back from the closed popover.
    pill.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pill));

    // Return in the field: the group is made with what was typed and the chosen colour.
    app->setTabGroupEditor(Target::forNewGroup(tabAt(1).id()));
    popover = qobject_cast<TabGroupNewPopover *>(pill.newGroupPopover());
    ASSERT_TRUE(popover);
    // Checked without waiting: the offscreen platform closes popups when it sees no active window.
    QLineEdit *field = popover->fields()->nameField();
    EXPECT_EQ(popover->focusWidget(), field);
    // The suggestion is selected, so typing replaces it. Without the selection the keys below
    // would give "AlphaBeta" or similar instead of "Beta".
    EXPECT_EQ(field->selectedText(), QStringLiteral("Alpha"));
    QTest::keyClicks(field, QStringLiteral("Beta"));
    QTest::mouseClick(popover->fields()->swatch(Color::red), Qt::LeftButton);
    // The key goes straight to the field, whatever the swatch click did to the focus.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(app->tabGroupEditor(), std::nullopt);
    ASSERT_EQ(groups.groups().size(), 3);
    EXPECT_EQ(groups.groups().last().name, QStringLiteral("Beta"));
    EXPECT_EQ(groups.groups().last().color, Color::red);
    // Creating the group must also put the tab into it; the new group is the last in store order.
    EXPECT_EQ(tabAt(1).groupID(), groups.groups().last().id);
}

TEST_F(TabGroupPopoverTest, TheEditPopoverAppliesEachKeystrokeTrimmed)
{
    app->addTab(at(QStringLiteral("second")));
    const auto id = app->createTabGroup(QStringLiteral("Old"), Color::blue, tabAt(0).id());
    ASSERT_TRUE(id);
    // Built directly, not opened through the editor value, so it stays alive after its rows are
    // clicked and can be read again.
    TabGroupEditPopover popover(*app, groupWithID(*id));
    EXPECT_EQ(popover.title(), QStringLiteral("Edit \u201COld\u201D"));
    // QLineEdit emits textChanged but not textEdited for clear(), so the store follows changes
    // made by program too, not just typed ones.
    popover.fields()->nameField()->clear();
    EXPECT_EQ(groupWithID(*id).name, QString());
    EXPECT_EQ(popover.title(), QStringLiteral("Edit Group"));
    // The stored name is the trimmed text at each step: the two leading spaces leave it empty, "
    // C" stores "C", and the two trailing spaces change nothing.
    QTest::keyClicks(popover.fields()->nameField(), QStringLiteral("  Clients  "));
    EXPECT_EQ(groupWithID(*id).name, QStringLiteral("Clients"));
    EXPECT_EQ(popover.title(), QStringLiteral("Edit \u201CClients\u201D"));
    QTest::mouseClick(popover.fields()->swatch(Color::gray), Qt::LeftButton);
    EXPECT_EQ(groupWithID(*id).color, Color::gray);

    // Cleared: the chip shows its dot and reads as its colour.
    popover.fields()->nameField()->clear();
    // The chip is made after the clearing, from a fresh copy of the group, so it starts with the
    // empty name.
    TabGroupChip chip(*app, groupWithID(*id), 1);
    EXPECT_EQ(chip.accessibleName(), QStringLiteral("Gray"));
    EXPECT_EQ(chip.sizeHint().width(), 8);

    EXPECT_EQ(popover.row("tabs.group.collapse")->text(), QStringLiteral("Collapse Group"));
    EXPECT_TRUE(popover.row("tabs.group.close")->isDestructive());
    // Gives the row click an open editor to clear; constructing the popover by hand did not set
    // one.
    app->setTabGroupEditor(Target::forGroup(*id));
    QTest::mouseClick(popover.row("tabs.group.collapse"), Qt::LeftButton);
    EXPECT_EQ(app->tabGroupEditor(), std::nullopt) << "a row closes the popover first";
    EXPECT_TRUE(groupWithID(*id).isCollapsed);
    // The row is looked up again in the same popover: its text has to follow the stored collapsed
    // flag, not the state at construction.
    EXPECT_EQ(popover.row("tabs.group.collapse")->text(), QStringLiteral("Expand Group"));
    QTest::mouseClick(popover.row("tabs.group.ungroup"), Qt::LeftButton);
    EXPECT_FALSE(app->tabGroup(*id));
    EXPECT_EQ(app->tabs().size(), 2) << "the tabs stay open";
}

TEST_F(TabGroupPopoverTest, CloseGroupClosesOnlyThisWindowsTabs)
{
    // Two windows over one store, both with tabs in the group's folder.
    app->addTab(at(QStringLiteral("work")));
    app->addTab(at(QStringLiteral("work")));
    app->addTab(at(QStringLiteral("work")));
    // Membership goes by folder, so grouping one tab takes in all three "work" tabs. The window's
    // first tab has another folder and is the one left at the end.
    const auto id = app->createTabGroup(QStringLiteral("Work"), Color::orange, tabAt(1).id());
    ASSERT_TRUE(id);
    // Passing the same store makes the group visible in both windows, while each keeps its own
    // tabs: one from the constructor and one added, so two here.
    AppState other(at(QStringLiteral("work")), nullptr, &groups);
    other.addTab(at(QStringLiteral("work")));
    ASSERT_EQ(other.tabsInGroup(*id).size(), 2);
    ASSERT_EQ(app->tabsInGroup(*id).size(), 3);

    TabGroupEditPopover popover(*app, groupWithID(*id));
    EXPECT_EQ(popover.row("tabs.group.close")->text(), QStringLiteral("Close Group \u00B7 3 tabs"));
    QTest::mouseClick(popover.row("tabs.group.close"), Qt::LeftButton);
    EXPECT_EQ(app->tabs().size(), 1);
    EXPECT_EQ(app->tabsInGroup(*id).size(), 0);
    EXPECT_EQ(other.tabsInGroup(*id).size(), 2);
    EXPECT_TRUE(app->tabGroup(*id)) << "the group stays stored";
    runQueuedCalls();
}

TEST_F(TabGroupPopoverTest, ASegmentIsATintedCapsuleAroundItsChipAndPills)
{
    app->addTab(at(QStringLiteral("second")));
    const QColor tint = ThemeService::tagColor(Color::green);
    // Allows 4 steps per colour channel and 3 for alpha, to absorb rounding in blending. Alpha is
    // compared with the separate argument, not with b's own: red 100 against 104 passes, against
    // 105 fails.
    const auto near = [](const QColor &a, const QColor &b, int alpha) {
        return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4
            && std::abs(a.blue() - b.blue()) <= 4 && std::abs(a.alpha() - alpha) <= 3;
    };
    for (const bool collapsed : {false, true}) {
        SCOPED_TRACE(collapsed ? "collapsed" : "expanded");
        const TabGroup group{QUuid::createUuid(), QStringLiteral("Work"), Color::green, collapsed, {}};
        QWidget strip;
        QList<QWidget *> pills{new TabPill(*app, tabAt(0)), new TabPill(*app, tabAt(1))};
        auto *segment = new TabGroupSegment(*app, group, 2, pills, &strip);
        segment->resize(segment->sizeHint());
        // The strip is never shown, so no event would run the layout. Without this call the
        // geometry read below would not be settled.
        segment->layout()->activate();
        EXPECT_EQ(segment->objectName(), QStringLiteral("tabs.group"));
        EXPECT_EQ(segment->layout()->contentsMargins(), QMargins(12, 2, collapsed ? 12 : 2, 2));
        // isVisible() would be false in both states because the strip is hidden; isVisibleTo()
        // asks whether the pill would show if the segment did.
        EXPECT_EQ(pills[0]->isVisibleTo(segment), !collapsed);
        EXPECT_EQ(segment->chip()->geometry().left(), 12);
        if (!collapsed) {
            // QRect::right() is left + width - 1, so 1 is added back before the gap of 6. A chip
            // 40 wide at 12 has right 51, which puts the pill at 58.
            EXPECT_EQ(pills[0]->geometry().left(), segment->chip()->geometry().right() + 1 + 6);
        }

        // Over the window's background: the fill is the tint at 0.16; the top edge adds the
        // border at 0.38 over it; the corner outside the capsule is the background.
        const QImage image = segment->grab().toImage();
        // The grabbed image is in device pixels, while widget geometry is in logical ones, so
        // sample points are multiplied by this ratio.
        const qreal ratio = image.devicePixelRatio();
        const QColor back = image.pixelColor(QPoint(0, 0));
        // Blends a translucent colour onto an opaque one, channel by channel: 1.0 under 0.0 at
        // opacity 0.16 gives 0.84. The result is opaque.
        const auto over = [](const QColor &under, const QColor &top, double opacity) {
            return QColor::fromRgbF(under.redF() * (1 - opacity) + top.redF() * opacity,
                                    under.greenF() * (1 - opacity) + top.greenF() * opacity,
                                    under.blueF() * (1 - opacity) + top.blueF() * opacity);
        };
        EXPECT_TRUE(near(back, segment->palette().color(QPalette::Window), 255)) << qPrintable(back.name());
        const QColor fill = over(back, tint, 0.16);
        // Three pixels left of the chip is x = 9, inside the left margin of 12, where only the
        // fill is painted.
        const QPoint inside = QPointF(segment->chip()->geometry().left() - 3, segment->height() / 2.0).toPoint() * ratio;
        EXPECT_TRUE(near(image.pixelColor(inside), fill, 255)) << qPrintable(image.pixelColor(inside).name());
        // A capsule's round end reaches in by half its height, so x = height lies past the curve,
        // on the straight part of the top edge.
        const QPoint edge = QPoint(segment->height(), 0) * ratio;
        EXPECT_TRUE(near(image.pixelColor(edge), over(fill, tint, 0.38), 255)) << qPrintable(image.pixelColor(edge).name());
    }
}

} // namespace
} // namespace wf::test
