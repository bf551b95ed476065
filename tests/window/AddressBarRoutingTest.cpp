// The address bar's rules for keys and clicks while it edits or shows its history panel, as
// pure functions: which press ends editing, where a key goes, and which physical key is a digit.
#include "window/AddressBarRouting.h"

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using namespace AddressBarRouting;

TEST(AddressBarRouting, WhichPressesEndEditing)
{
    // The capsule covers x 100 to 500 and y 40 to 76, and the dropdown y 78 to 278. The distances
    // in the case names are measured from these edges.
    const QRectF capsule(100, 40, 400, 36);
    const QRectF dropdown(100, 78, 400, 200);
    struct Case {
        const char *name;
        Click click;
        bool ends;
    };
    // Builds a press in the active bar window and not on a text field, so a case has to state just
    // what differs from that.
    const auto at = [&](QPointF point, QRectF drop = {}) {
        Click click;
        click.inBarWindow = true;
        click.windowActive = true;
        click.capsule = capsule;
        click.dropdown = drop;
        click.point = point;
        return click;
    };
    // Works on its own copy of the click, so one case cannot alter another.
    const auto with = [](Click click, auto change) {
        change(click);
        return click;
    };
    // Pairs of points close in on each limit. Without a dropdown, y = 130 is 54 px under the
    // capsule and inside, y = 140 is 64 px under and outside. With one, the limit is 4 px past its
    // bottom edge: 282 is inside, 283 is not. The cases at (700, 400) change one field each, and
    // the last shows that the same point ends editing when nothing is changed.
    const Case cases[] = {
        {"3 px left of the capsule", at({97, 50}), false},
        {"5 px left of the capsule", at({95, 50}), true},
        {"inside the capsule", at({300, 58}), false},
        {"in the band under the capsule", at({300, 130}), false},
        {"below the band", at({300, 140}), true},
        {"beside the band", at({520, 100}), true},
        {"inside the dropdown", at({300, 260}, dropdown), false},
        {"4 px below the dropdown", at({300, 282}, dropdown), false},
        {"5 px below the dropdown", at({300, 283}, dropdown), true},
        {"a dropdown replaces the band", at({600, 200}, QRectF(520, 78, 200, 200)), false},
        {"a capsule never laid out", with(at({700, 400}), [](Click &c) { c.capsule = QRectF(100, 40, 0, 36); }), false},
        {"another window", with(at({700, 400}), [](Click &c) { c.inBarWindow = false; }), false},
        {"an inactive window", with(at({700, 400}), [](Click &c) { c.windowActive = false; }), false},
        {"a field that takes text", with(at({700, 400}), [](Click &c) { c.onTextInput = true; }), false},
        {"elsewhere", at({700, 400}), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clickEndsEditing(c.click), c.ends);
    }
}

TEST(AddressBarRouting, WhereKeysGo)
{
    const BarFlags panel{.showingHistory = true, .dropdownVisible = true, .recentRows = 5};
    BarFlags highlighted = panel;
    highlighted.rowHighlighted = true;
    // No dropdown is visible in this state, which is why Down and Ctrl+1 pass here although the
    // bar is being edited.
    const BarFlags editing{.editing = true};
    BarFlags chipped = editing;
    // Backspace removes the chip when both flags are set; `typed` below has the chip without the
    // empty draft, and its Backspace goes to the text.
    chipped.draftEmpty = true;
    chipped.chipShown = true;
    BarFlags typed = editing;
    typed.chipShown = true; // a chip, but text after it

    struct Case {
        const char *name;
        int key;
        // Zero means no native code, and the Qt key then decides which digit it is.
        quint32 native;
        Qt::KeyboardModifiers modifiers;
        BarFlags bar;
        // An empty route stands for a key that passes on to the focused widget.
        KeyRoute route;
    };
    // A native code outranks the Qt key: code 11 gives digit 2 although the key is "é", and code
    // 24 gives no digit although the key says 1. The keypad modifier rules out a digit, but keypad
    // Enter still acts like Return.
    const Case cases[] = {
        {"Ctrl+1 in the panel", Qt::Key_1, 0, Qt::ControlModifier, panel, {KeyAction::activateRecent, 1}},
        {"Ctrl+5 in the panel", Qt::Key_5, 0, Qt::ControlModifier, panel, {KeyAction::activateRecent, 5}},
        {"Ctrl+6 with five rows", Qt::Key_6, 0, Qt::ControlModifier, panel, {}},
        {"Ctrl+Shift+1", Qt::Key_1, 0, Qt::ControlModifier | Qt::ShiftModifier, panel, {KeyAction::activateRecent, 1}},
        {"Ctrl+1 while editing", Qt::Key_1, 0, Qt::ControlModifier, editing, {}},
        {"a digit without Ctrl", Qt::Key_1, 0, Qt::NoModifier, panel, {}},
        {"Ctrl with the keypad's 1", Qt::Key_1, 0, Qt::ControlModifier | Qt::KeypadModifier, panel, {}},
        {"Ctrl with the key of 2 on a French layout", Qt::Key_Eacute, 11, Qt::ControlModifier, panel,
         {KeyAction::activateRecent, 2}},
        {"Ctrl with a letter's key code", Qt::Key_1, 24, Qt::ControlModifier, panel, {}},
        {"Return on a highlighted row", Qt::Key_Return, 0, Qt::NoModifier, highlighted, {KeyAction::activateHighlight}},
        {"keypad Enter on a highlighted row", Qt::Key_Enter, 0, Qt::KeypadModifier, highlighted, {KeyAction::activateHighlight}},
        {"Return without a highlight", Qt::Key_Return, 0, Qt::NoModifier, panel, {}},
        {"Backspace on an empty draft with a chip", Qt::Key_Backspace, 0, Qt::NoModifier, chipped, {KeyAction::removeChip}},
        {"Backspace after text", Qt::Key_Backspace, 0, Qt::NoModifier, typed, {}},
        {"Backspace without a chip", Qt::Key_Backspace, 0, Qt::NoModifier, editing, {}},
        {"Escape in the panel", Qt::Key_Escape, 0, Qt::NoModifier, panel, {KeyAction::dismiss}},
        {"Escape while editing", Qt::Key_Escape, 0, Qt::NoModifier, editing, {KeyAction::dismiss}},
        {"Down with the dropdown", Qt::Key_Down, 0, Qt::NoModifier, panel, {KeyAction::highlightDown}},
        {"Up with the dropdown", Qt::Key_Up, 0, Qt::NoModifier, panel, {KeyAction::highlightUp}},
        {"Down without it", Qt::Key_Down, 0, Qt::NoModifier, editing, {}},
        {"a letter", Qt::Key_A, 0, Qt::NoModifier, panel, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const KeyRoute route = routeKey(c.key, c.native, c.modifiers, c.bar);
        // Compared as integers so that a failure prints readable numbers.
        EXPECT_EQ(int(route.action), int(c.route.action));
        EXPECT_EQ(route.digit, c.route.digit);
        // Ties the two answers together: a key counts as consumed exactly when its action is not
        // `pass`.
        EXPECT_EQ(route.consumed(), c.route.action != KeyAction::pass);
    }
}

TEST(AddressBarRouting, DigitsAreFoundByTheirPhysicalKey)
{
    // Digits up to 9 are recognised here; the limit to the rows present is applied in routeKey(),
    // where Ctrl+6 with five rows passes.
    for (int digit = 1; digit <= 9; ++digit) {
        SCOPED_TRACE(digit);
        // X key codes 10 … 18, whatever symbol the layout puts there.
        EXPECT_EQ(mainRowDigit(Qt::Key_Ampersand, quint32(9 + digit), Qt::NoModifier), digit);
        EXPECT_EQ(mainRowDigit(Qt::Key_1 + digit - 1, 0, Qt::NoModifier), digit) << "no native code";
    }
    EXPECT_EQ(mainRowDigit(Qt::Key_0, 19, Qt::NoModifier), std::nullopt) << "0 has no row";
    EXPECT_EQ(mainRowDigit(Qt::Key_1, 87, Qt::KeypadModifier), std::nullopt) << "the keypad's 1";
    // Code 9 lies just below the row. Since it is not zero, the lookup must not fall back to the
    // Qt key, which says 1.
    EXPECT_EQ(mainRowDigit(Qt::Key_1, 9, Qt::NoModifier), std::nullopt) << "Escape's key code";
}

} // namespace
} // namespace wf::test
