// A rule chip's menu as a person meets it: opened by a click or a key, walked with the arrows,
// an item chosen, closed with Escape, and read by a screen reader.

#include "rules/widgets/RuleChipMenu.h"
#include "rules/widgets/RuleChipLabel.h"
#include "rules/widgets/RuleMenuPanel.h"

#include "model/SystemColors.h"
#include "rules/RuleMenuEntry.h"
#include "support/AccessibleTree.h"
#include "support/TestSupport.h"
#include "ui/ControlColors.h"
#include "ui/widgets/MenuAccessibility.h"
#include "window/widgets/MenuPopupWindow.h"

#include <QtGui/QAccessible>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace wf;

namespace {

// Drives a chip's menu through real clicks, keys and accessibility actions. A fixture puts one
// chip with its menu in an active window and counts how often the entries are asked for, which
// happens at each opening. Keys go to the chip while the menu is closed and to the popup while it
// is open. A chosen item runs only after the menu has closed, on a later turn of the event loop,
// so tests wait before they count runs. Each item made gets a fresh id, so items are looked up by
// title.
RuleMenuItem item(const QString &title, std::function<void()> action = {})
{
    RuleMenuItem made;
    made.title = title;
    made.action = std::move(action);
    return made;
}

// A window holding one chip with a menu of `entries`, shown and active.
struct ChipFixture {
    QWidget window;
    RuleChipLabel *chip = nullptr;
    RuleChipMenu *menu = nullptr;
    // Counts the calls for entries, which tells a menu that was built again from one that was
    // merely left open.
    int built = 0;

    explicit ChipFixture(std::function<QList<RuleMenuEntry>()> entries, QPoint at = QPoint(100, 100))
    {
        installMenuAccessibility();
        chip = new RuleChipLabel({QStringLiteral("Kind is Images"), {}, {}, false, true, false}, &window);
        chip->move(10, 10);
        chip->resize(chip->sizeHint());
        // Captures this fixture's address, so the fixture must not be moved. The entries callback
        // is copied, but whatever it refers to in the test has to outlive the fixture.
        menu = new RuleChipMenu(240, [this, entries] {
            ++built;
            return entries();
        }, chip);
        window.resize(300, 60);
        window.move(at);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    ~ChipFixture()
    {
        // An open popup is closed before the window goes, and pending deletions are carried out at
        // once, so that no popup is left for the next test to find.
        menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool ready() { return test::waitUntil([this] { return window.isActiveWindow(); }); }
    RuleMenuPanel *panel() const { return menu->panel(); }
    // Only for an open menu, as the panel is used without a check. Returns null for an unknown
    // title, and the first match if two items share one.
    RuleMenuRow *row(const QString &title) const
    {
        for (RuleMenuRow *each : panel()->rows()) {
            if (each->item().title == title)
                return each;
        }
        return nullptr;
    }
    // The highlight set by the arrow keys and the hover of the mouse are the same state, so this
    // finds either. An empty text means no row is highlighted.
    QString highlighted() const
    {
        for (RuleMenuRow *each : panel()->rows()) {
            if (each->isHovered())
                return each->item().title;
        }
        return {};
    }
};

QImage grabbed(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // The flags leave out the window background, so whatever the widget does not paint itself
    // stays white.
    widget->render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

bool near(const QColor &a, const QColor &b, int slack)
{
    return std::abs(a.red() - b.red()) <= slack && std::abs(a.green() - b.green()) <= slack
        && std::abs(a.blue() - b.blue()) <= slack;
}

} // namespace

TEST(RuleMenuEntry, IdsNameTheirKindAndDividersNeverShareOne)
{
    const RuleMenuItem one = item(QStringLiteral("One"));
    EXPECT_EQ(RuleMenuEntry::header(QStringLiteral("Sort")).id(), QStringLiteral("h:Sort"));
    EXPECT_EQ(RuleMenuEntry::note(QStringLiteral("Later")).id(), QStringLiteral("n:Later"));
    EXPECT_EQ(RuleMenuEntry::item(one).id(), QStringLiteral("i:") + one.id.toString(QUuid::WithoutBraces));
    EXPECT_NE(item(QStringLiteral("One")).id, one.id) << "every item made gets a new id";
    const RuleMenuEntry divider = RuleMenuEntry::divider();
    EXPECT_TRUE(divider.id().startsWith(QStringLiteral("d:")));
    // Even one and the same divider gives a new id at each call, so a divider cannot be found
    // again by an id kept from before.
    EXPECT_NE(divider.id(), divider.id());
}

TEST(RuleChipMenu, PanelShowsEveryLineAndTheTintDotOverTheSymbol)
{
    RuleMenuItem tagged = item(QStringLiteral("Red"));
    tagged.symbol = QStringLiteral("tag");
    tagged.tint = QColor(255, 0, 0);
    RuleMenuItem plain = item(QStringLiteral("Plain"));
    RuleMenuItem current = item(QStringLiteral("Current"));
    current.symbol = QStringLiteral("folder");
    current.checked = true;
    current.detail = QStringLiteral("Images");
    // Captured by value, so each opening builds its entries from the test's own copies of the
    // three items.
    ChipFixture fixture([=] {
        return QList<RuleMenuEntry>{RuleMenuEntry::header(QStringLiteral("Tags")), RuleMenuEntry::item(tagged),
                                    RuleMenuEntry::divider(), RuleMenuEntry::item(plain), RuleMenuEntry::divider(),
                                    RuleMenuEntry::note(QStringLiteral("A tag is a word files carry, shown as a coloured dot.")),
                                    RuleMenuEntry::item(current)};
    });
    ASSERT_TRUE(fixture.ready());
    QTest::mouseClick(fixture.chip, Qt::LeftButton);
    ASSERT_TRUE(fixture.menu->isShowing());
    RuleMenuPanel *panel = fixture.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(fixture.menu->popup()->isVisible());
    EXPECT_EQ(panel->width(), 240);
    EXPECT_EQ(panel->dividerCount(), 2) << "both dividers are shown";
    // The seven entries split into three lists: two dividers, two texts (the header and the note)
    // and three rows.
    ASSERT_EQ(panel->texts().size(), 2);
    EXPECT_EQ(panel->texts().at(0)->text(), QStringLiteral("Tags"));
    EXPECT_TRUE(panel->texts().at(1)->wordWrap()) << "a note wraps";
    EXPECT_EQ(panel->rows().size(), 3);

    // The panel opens below the chip, near its left edge.
    const QRect chipFrame(fixture.chip->mapToGlobal(QPoint(0, 0)), fixture.chip->size());
    const QRect panelFrame = fixture.menu->popup()->contentFrame();
    // The panel may overlap the chip's last pixels by 2 or start up to 10 below it, which allows
    // for the gap without fixing its exact size.
    EXPECT_GE(panelFrame.top(), chipFrame.bottom() - 2);
    EXPECT_LE(panelFrame.top(), chipFrame.bottom() + 10);

    RuleMenuRow *red = fixture.row(QStringLiteral("Red"));
    const QImage image = grabbed(red);
    // This item has both a symbol and a tint, and they would share the same place. A red pixel in
    // its middle shows that the dot was drawn there.
    const QPoint dot = red->leadingRect().center().toPoint();
    EXPECT_TRUE(near(image.pixelColor(dot), QColor(255, 0, 0), 40)) << "the tint's dot, not the tag symbol";
    EXPECT_TRUE(fixture.row(QStringLiteral("Plain"))->leadingRect().isNull()) << "no symbol, no tint: no column";
    EXPECT_GT(red->sizeHint().width(), fixture.row(QStringLiteral("Plain"))->sizeHint().width() - 3 + 18);

    // Opened again, the panel is built from the entries as they are then.
    EXPECT_EQ(fixture.built, 1);
    // The click is sent straight to the chip although the popup is open, so it tests the chip's
    // own handling.
    QTest::mouseClick(fixture.chip, Qt::LeftButton);
    EXPECT_EQ(fixture.built, 1) << "a click on the open chip does not build or close it";
    fixture.menu->close();
    EXPECT_FALSE(fixture.menu->isShowing());
    fixture.chip->click();
    // The count rises only now: entries are asked for when the menu opens, not when it closes or
    // is first made.
    EXPECT_EQ(fixture.built, 2);
}

TEST(RuleChipMenu, ArrowsSkipWhatCannotBeChosenAndReturnChoosesAfterTheMenuCloses)
{
    int runs = 0;
    bool hiddenWhenRun = false;
    // The action below needs the menu, which does not exist until the fixture is built. It is
    // captured by reference and filled in afterwards, before anything can be chosen.
    RuleChipMenu *menu = nullptr;
    // The disabled item also counts its runs, so choosing it by mistake would spoil the totals
    // below.
    RuleMenuItem two = item(QStringLiteral("Two"), [&] { ++runs; });
    two.disabled = true;
    ChipFixture fixture([&] {
        return QList<RuleMenuEntry>{
            RuleMenuEntry::header(QStringLiteral("Numbers")),
            RuleMenuEntry::item(item(QStringLiteral("One"))),
            RuleMenuEntry::note(QStringLiteral("Two cannot be chosen here.")),
            RuleMenuEntry::item(two),
            RuleMenuEntry::divider(),
            RuleMenuEntry::item(item(QStringLiteral("Three"), [&] {
                ++runs;
                // Recorded inside the action itself, because only there can it be seen that the
                // menu was already closed and its popup gone.
                hiddenWhenRun = !menu->isShowing() && !menu->popup();
            })),
        };
    });
    menu = fixture.menu;
    ASSERT_TRUE(fixture.ready());
    fixture.chip->setFocus(Qt::TabFocusReason);
    QTest::keyClick(fixture.chip, Qt::Key_Return);
    ASSERT_TRUE(menu->isShowing()) << "Return on the chip opens its menu";
    // Valid only for this opening. After the menu has closed the popup has to be fetched again, as
    // is done further down.
    MenuPopupWindow *popup = menu->popup();

    // Only "One" and "Three" can be highlighted. Down from "One" passes the note, the disabled
    // item and the divider, and both ends wrap: Down on "Three" gives "One", and Up on "One" gives
    // "Three".
    const struct {
        Qt::Key key;
        const char *highlighted;
    } steps[] = {
        {Qt::Key_Down, "One"}, {Qt::Key_Down, "Three"}, {Qt::Key_Down, "One"}, {Qt::Key_Up, "Three"},
        {Qt::Key_Home, "One"}, {Qt::Key_End, "Three"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.highlighted);
        QTest::keyClick(popup, step.key);
        EXPECT_EQ(fixture.highlighted(), QString::fromLatin1(step.highlighted));
    }
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_FALSE(menu->isShowing()) << "the menu closes first";
    EXPECT_EQ(runs, 0) << "and the action waits for the next turn";
    ASSERT_TRUE(test::waitUntil([&] { return runs > 0; }));
    EXPECT_TRUE(hiddenWhenRun);
    // One more turn of the event loop, so that a second run of the same choice would be counted
    // before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);

    // Space opens it too, and chooses.
    fixture.chip->setFocus(Qt::TabFocusReason);
    QTest::keyClick(fixture.chip, Qt::Key_Space);
    ASSERT_TRUE(menu->isShowing());
    // In a newly opened menu nothing is highlighted yet, and Up then starts from the end, on
    // "Three". Its action brings the count to 2.
    QTest::keyClick(menu->popup(), Qt::Key_Up);
    QTest::keyClick(menu->popup(), Qt::Key_Space);
    ASSERT_TRUE(test::waitUntil([&] { return runs == 2; }));
}

TEST(RuleChipMenu, DisabledItemDoesNothingAndDestructiveStaysRed)
{
    int runs = 0;
    RuleMenuItem off = item(QStringLiteral("Not Here"), [&] { ++runs; });
    off.disabled = true;
    // Both disabled and destructive, to show which colour wins: the title stays red, whereas the
    // item that is only disabled gets the secondary colour.
    RuleMenuItem offAndRed = item(QStringLiteral("Delete"), [&] { ++runs; });
    offAndRed.disabled = true;
    offAndRed.destructive = true;
    ChipFixture fixture([&] { return QList<RuleMenuEntry>{RuleMenuEntry::item(off), RuleMenuEntry::item(offAndRed)}; });
    ASSERT_TRUE(fixture.ready());
    fixture.chip->click();
    ASSERT_TRUE(fixture.menu->isShowing());
    RuleMenuRow *row = fixture.row(QStringLiteral("Not Here"));
    // Tries each way to reach the item: the highlight used by the keys, a mouse click and a direct
    // activation.
    row->setMenuHighlighted(true);
    EXPECT_FALSE(row->isHovered()) << "no hover on a disabled item";
    QTest::mouseClick(row, Qt::LeftButton);
    row->activateMenuItem();
    // Actions run on a later turn, so a count of zero would prove nothing without this.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(fixture.menu->isShowing()) << "the menu stays open";
    EXPECT_EQ(row->titleColor(), ControlColors::secondary());
    EXPECT_EQ(fixture.row(QStringLiteral("Delete"))->titleColor(), SystemColors::red.in(ControlColors::scheme()));
}

TEST(RuleChipMenu, EscapeClosesAndTheChipHasTheFocusWithItsRing)
{
    ChipFixture fixture([] { return QList<RuleMenuEntry>{RuleMenuEntry::item(item(QStringLiteral("One")))}; });
    ASSERT_TRUE(fixture.ready());
    // Tabbed to (the window's activation may have given it the focus already, without the ring).
    fixture.chip->clearFocus();
    fixture.chip->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return fixture.chip->hasFocus(); }));
    QTest::keyClick(fixture.chip, Qt::Key_Return);
    ASSERT_TRUE(fixture.menu->isShowing());
    QTest::keyClick(fixture.menu->popup(), Qt::Key_Escape);
    EXPECT_FALSE(fixture.menu->isShowing());
    // First the window has to name the chip as its focus widget, then the chip has to hold the
    // focus for real, which also needs the window to be active again.
    EXPECT_TRUE(test::waitUntil([&] { return fixture.window.focusWidget() == fixture.chip; }));
    EXPECT_TRUE(test::waitUntil([&] { return fixture.chip->hasFocus(); }));
    const QImage image = grabbed(fixture.chip);
    // The middle of the topmost row of pixels, where only the focus ring draws. The slack is wide
    // because the ring is smoothed.
    EXPECT_TRUE(near(image.pixelColor(fixture.chip->width() / 2, 0), ControlColors::accent(), 60))
        << "the keyboard's ring is back on the chip";
}

TEST(RuleChipMenu, OpensAboveTheChipWithoutRoomBelow)
{
    // Uses the area free of panels and docks, so the distance to the bottom is the room a popup
    // really has.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QList<RuleMenuEntry> many;
    for (int i = 0; i < 8; ++i)
        many << RuleMenuEntry::item(item(QStringLiteral("Item %1").arg(i)));
    // The window's top is 80 px above the bottom and the chip sits 10 px inside it, so less than
    // 70 px remain below the chip, too little for eight items.
    ChipFixture fixture([many] { return many; }, QPoint(screen.left() + 40, screen.bottom() - 80));
    ASSERT_TRUE(fixture.ready());
    fixture.chip->click();
    ASSERT_TRUE(fixture.menu->isShowing());
    const QRect chipFrame(fixture.chip->mapToGlobal(QPoint(0, 0)), fixture.chip->size());
    // The panel must end above the chip's top edge and not merely be pushed up over it, or it
    // would cover the chip.
    EXPECT_LE(fixture.menu->popup()->contentFrame().bottom(), chipFrame.top());
}

TEST(RuleChipMenu, ScreenReadersReadAMenuButtonAndTheItemsWithTheirStates)
{
    RuleMenuItem checked = item(QStringLiteral("Images"));
    checked.checked = true;
    RuleMenuItem disabled = item(QStringLiteral("Music"));
    disabled.disabled = true;
    ChipFixture fixture([=] {
        return QList<RuleMenuEntry>{RuleMenuEntry::header(QStringLiteral("Kind")), RuleMenuEntry::item(checked),
                                    RuleMenuEntry::item(disabled), RuleMenuEntry::divider(),
                                    RuleMenuEntry::note(QStringLiteral("Kinds follow the file's type."))};
    });
    ASSERT_TRUE(fixture.ready());
    QAccessibleInterface *chip = QAccessible::queryAccessibleInterface(fixture.chip);
    ASSERT_NE(chip, nullptr);
    // The same kind of chip reads as a plain button without a menu; attaching one changes its role
    // and sets the popup state.
    EXPECT_EQ(chip->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(chip->text(QAccessible::Name), QStringLiteral("Kind is Images"));
    EXPECT_TRUE(chip->state().hasPopup);

    // Opens the menu the way assistive software does, without a click or a key.
    chip->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    ASSERT_TRUE(fixture.menu->isShowing());
    // The state is read again, since it describes the moment of the call and the one read earlier
    // was taken with the menu closed.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(fixture.chip)->state().expanded);
    const QList<QAccessibleInterface *> popups = test::accessiblePopups();
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups.first()->role(), QAccessible::PopupMenu);
    EXPECT_EQ(popups.first()->text(QAccessible::Name), QStringLiteral("Kind is Images")) << "named after its chip";
    // The divider is not among the children. Both items state whether they are checked, and the
    // disabled one says so as well.
    EXPECT_EQ(test::describeChildren(popups.first()),
              (QStringList{"StaticText Kind", "MenuItem Images checked", "MenuItem Music disabled unchecked",
                           "StaticText Kinds follow the file's type."}));
    // Index 1 follows the header, which counts as a child here. Going down to the child, back to
    // its index and up to its parent has to agree.
    QAccessibleInterface *images = popups.first()->child(1);
    EXPECT_EQ(popups.first()->indexOfChild(images), 1);
    EXPECT_EQ(images->parent()->object(), popups.first()->object());

    fixture.menu->close();
    // A closed menu must leave no popup behind for a screen reader to walk into.
    EXPECT_TRUE(test::accessiblePopups().isEmpty());
}

TEST(RuleChipMenu, AMenuOfTextsOnlyHasNoRowsAndEscapeClosesIt)
{
    ChipFixture fixture([] {
        return QList<RuleMenuEntry>{RuleMenuEntry::header(QStringLiteral("Servers")),
                                    RuleMenuEntry::note(QStringLiteral("No SFTP or FTP servers saved yet."))};
    });
    ASSERT_TRUE(fixture.ready());
    fixture.chip->click();
    ASSERT_TRUE(fixture.menu->isShowing());
    EXPECT_TRUE(fixture.panel()->rows().isEmpty());
    // With no rows there is nothing to highlight, so Return has no item to choose and must neither
    // close the menu nor fail.
    QTest::keyClick(fixture.menu->popup(), Qt::Key_Down);
    QTest::keyClick(fixture.menu->popup(), Qt::Key_Return);
    EXPECT_TRUE(fixture.menu->isShowing()) << "nothing to choose";
    QTest::keyClick(fixture.menu->popup(), Qt::Key_Escape);
    EXPECT_FALSE(fixture.menu->isShowing());
}
