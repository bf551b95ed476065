/*
 * Pins down how a shortcut binding, a key string plus modifier bits, is converted to and from
 * other forms: Qt key sequences, display text, keycaps, key events and JSON. Most tests walk a
 * table of cases, and the helpers turn sequences and optional bindings into plain text so that
 * failures are readable. The tables also fix what is refused, such as unknown key words, lone
 * modifiers and malformed JSON. The key event cases depend on whether the scan code may be read as
 * a physical position.
 */
#include "settings/KeyboardShortcutBinding.h"

#include "support/QtPrinters.h"

#include <QtCore/QJsonObject>
#include <QtGui/QKeyEvent>

#include <gtest/gtest.h>

using namespace wf;

namespace {

constexpr int ctrl = KeyboardShortcutBinding::control, shift = KeyboardShortcutBinding::shift,
              alt = KeyboardShortcutBinding::alt, meta = KeyboardShortcutBinding::meta;

// Portable text does not vary with the language or the platform's own key names, so the expected
// strings can be literals.
QStringList portable(const QList<QKeySequence> &sequences)
{
    QStringList texts;
    for (const QKeySequence &sequence : sequences)
        texts.append(sequence.toString(QKeySequence::PortableText));
    return texts;
}

// Prints the raw bits rather than their names, so two bindings that differ in an unknown bit still
// compare as different. An absent binding becomes "none", which no present binding can produce
// because its text contains " bits ".
std::string text(const std::optional<KeyboardShortcutBinding> &binding)
{
    if (!binding)
        return "none";
    return binding->key.toStdString() + " bits " + std::to_string(binding->modifiers);
}

} // namespace

// The comparison covers order as well as spelling, so reordering the enum's cases fails here too.
TEST(KeyboardShortcutBinding, SpecialKeysAreTheTwentyOneWordsExactly)
{
    const auto keys = allCases<KeyboardShortcutBinding::SpecialKey>();
    QStringList raws;
    for (auto key : keys)
        raws.append(rawValue(key));
    EXPECT_EQ(raws, QStringList({"Return", "Tab", "Space", "Delete", "Esc", "Up", "Down", "Left", "Right", "F1", "F2",
                                 "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"}));
    // Near misses: matching is case-sensitive, "Escape" and "Enter" are not aliases, the function
    // keys end at F12, and a single character is an ordinary key, not a special one.
    for (const char16_t *other : {u"return", u"Escape", u"F13", u"Enter", u"Backspace", u"", u"a"})
        EXPECT_EQ(fromRawValue<KeyboardShortcutBinding::SpecialKey>(other), std::nullopt);
}

// A key is either one of the special words, spelled exactly, or a single character; anything else
// yields an empty list. "Delete" is the case with two results: with Ctrl it gives Ctrl+Backspace
// and then Ctrl+Del, so the primary shortcut is Ctrl+Backspace.
TEST(KeyboardShortcutBinding, AcceleratorsOfBindings)
{
    struct Case {
        const char *name;
        KeyboardShortcutBinding binding;
        QStringList expected; // every sequence; the first is keyboardShortcut()
    } cases[] = {
        {"a letter", {"n", ctrl}, {"Ctrl+N"}},
        {"all four bits", {"e", ctrl | shift | alt | meta}, {"Meta+Ctrl+Alt+Shift+E"}},
        {"Return", {"Return", ctrl}, {"Ctrl+Return"}},
        {"Delete is both keys", {"Delete", ctrl}, {"Ctrl+Backspace", "Ctrl+Del"}},
        {"Esc", {"Esc", shift}, {"Shift+Esc"}},
        {"Space alone", {"Space", 0}, {"Space"}},
        {"an arrow", {"Up", ctrl | shift}, {"Ctrl+Shift+Up"}},
        {"F12", {"F12", alt}, {"Alt+F12"}},
        {"punctuation", {"[", ctrl}, {"Ctrl+["}},
        {"shifted punctuation", {".", ctrl | shift}, {"Ctrl+Shift+."}},
        {"backquote", {"`", ctrl | shift}, {"Ctrl+Shift+`"}},
        {"a letter beyond ASCII", {QStringLiteral("é"), ctrl}, {QStringLiteral("Ctrl+É")}},
        {"two ordinary characters", {"ab", ctrl}, {}},
        {"a special key in other case", {"delete", ctrl}, {}},
        {"no key", {"", ctrl}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(portable(c.binding.keyboardShortcuts()), c.expected);
        const std::optional<QKeySequence> primary = c.binding.keyboardShortcut();
        // No sequences must mean no primary shortcut. In the other branch a missing primary
        // becomes an empty string, so the comparison fails without dereferencing an empty
        // optional.
        if (c.expected.isEmpty())
            EXPECT_FALSE(primary);
        else
            EXPECT_EQ(primary ? primary->toString(QKeySequence::PortableText) : QString(), c.expected.first());
    }
}

// The order differs from Qt's portable text, which puts Meta first: the binding with all four bits
// reads Ctrl, Alt, Shift, Meta, E here but Meta+Ctrl+Alt+Shift+E as a sequence. Parts are produced
// even for a key such as "ab" that has no sequence.
TEST(KeyboardShortcutBinding, DisplayPartsInTheOrderPeopleReadThemHere)
{
    struct Case {
        KeyboardShortcutBinding binding;
        QStringList expected;
    } cases[] = {
        {{"e", ctrl | shift | alt | meta}, {"Ctrl", "Alt", "Shift", "Meta", "E"}},
        {{"Delete", shift}, {"Shift", "Delete"}},
        {{".", ctrl | shift}, {"Ctrl", "Shift", "."}},
        {{"Space", 0}, {"Space"}},
        {{"F5", alt}, {"Alt", "F5"}},
        {{"Esc", meta}, {"Meta", "Esc"}},
        {{"ab", ctrl}, {"Ctrl", "AB"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.binding.displayParts(), c.expected) << c.binding.key.toStdString();
}

// A usable scan code wins over the key Qt reports, so the binding follows the US position. Without
// one, Shift is undone on the character: '>' with Shift becomes ".", while '>' without Shift stays
// as it is. Several keys fold together: keypad Enter into Return, Backspace and forward Delete
// into "Delete", Backtab into "Tab". The keypad modifier is dropped.
TEST(KeyboardShortcutBinding, BindingsOfKeyEvents)
{
    using Scan = KeyboardShortcutBinding::ScanCodes;
    // X and Wayland key codes are evdev codes plus 8.
    constexpr quint32 period = 52 + 8, two = 3 + 8, y = 21 + 8, keypadEnter = 96 + 8;
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        // Zero stands for an event that carries no scan code.
        quint32 scanCode;
        // Decides the result when the key is 0: "ẞ" is lowered to "ß", while a bare control
        // character such as "\x01" gives no binding.
        QString text;
        // Says whether the scan code may be trusted. Code 29 turns Key_Z into "y" under
        // evdevPlus8, but under none the same code is ignored and '>' with Shift still gives ".".
        Scan scanCodes;
        std::optional<KeyboardShortcutBinding> expected;
    } cases[] = {
        {"Ctrl+Shift+. by position", Qt::Key_Greater, Qt::ControlModifier | Qt::ShiftModifier, period, ">", Scan::evdevPlus8, {{".", ctrl | shift}}},
        {"Ctrl+Shift+. without a scan code", Qt::Key_Greater, Qt::ControlModifier | Qt::ShiftModifier, 0, ">", Scan::none, {{".", ctrl | shift}}},
        {"a scan code the platform does not give is not read", Qt::Key_Greater, Qt::ControlModifier | Qt::ShiftModifier, y, ">", Scan::none, {{".", ctrl | shift}}},
        {"Ctrl+Shift+2 by position", Qt::Key_At, Qt::ControlModifier | Qt::ShiftModifier, two, "@", Scan::evdevPlus8, {{"2", ctrl | shift}}},
        {"Ctrl+Shift+2 without a scan code", Qt::Key_At, Qt::ControlModifier | Qt::ShiftModifier, 0, "@", Scan::none, {{"2", ctrl | shift}}},
        {"'>' typed without Shift stays '>'", Qt::Key_Greater, Qt::ControlModifier, 0, ">", Scan::none, {{">", ctrl}}},
        {"a German Z is the US Y key", Qt::Key_Z, Qt::ControlModifier, y, "\x1a", Scan::evdevPlus8, {{"y", ctrl}}},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, keypadEnter, "\r", Scan::evdevPlus8, {{"Return", 0}}},
        {"Return", Qt::Key_Return, Qt::AltModifier, 0, "\r", Scan::none, {{"Return", alt}}},
        {"forward Delete", Qt::Key_Delete, Qt::NoModifier, 111 + 8, "\x7f", Scan::evdevPlus8, {{"Delete", 0}}},
        {"Backspace", Qt::Key_Backspace, Qt::ControlModifier, 0, "\b", Scan::none, {{"Delete", ctrl}}},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, 0, "", Scan::none, {{"Tab", shift}}},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, 0, "\x1b", Scan::none, {{"Esc", 0}}},
        {"F5", Qt::Key_F5, Qt::NoModifier, 63 + 8, "", Scan::evdevPlus8, {{"F5", 0}}},
        {"an arrow", Qt::Key_Left, Qt::MetaModifier | Qt::KeypadModifier, 0, "", Scan::none, {{"Left", meta}}},
        {"a plain letter with Shift", Qt::Key_A, Qt::ShiftModifier, 0, "A", Scan::none, {{"a", shift}}},
        {"Alt and Meta", Qt::Key_E, Qt::AltModifier | Qt::MetaModifier, 18 + 8, "e", Scan::evdevPlus8, {{"e", alt | meta}}},
        {"a key Qt cannot name, by its text", 0, Qt::NoModifier, 0, QStringLiteral("ẞ"), Scan::none, {{QStringLiteral("ß"), 0}}},
        {"a modifier alone", Qt::Key_Control, Qt::ControlModifier, 29 + 8, "", Scan::evdevPlus8, std::nullopt},
        {"a control character only", 0, Qt::ControlModifier, 0, "\x01", Scan::none, std::nullopt},
    };
    for (const Case &c : cases) {
        // The two zeros are the native virtual key and native modifiers, so the scan code is the
        // one native value that varies between cases.
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.scanCode, 0, 0, c.text);
        EXPECT_EQ(text(KeyboardShortcutBinding::fromEvent(event, c.scanCodes)), text(c.expected)) << c.name;
    }
}

// Needs the offscreen platform, as the first check relies on it. Read as evdev plus 8, code 29
// would be the Y position and give "y"; the one-argument fromEvent must give "k" from the Qt key.
TEST(KeyboardShortcutBinding, OffscreenEventsAreReadWithoutScanCodes)
{
    EXPECT_EQ(KeyboardShortcutBinding::platformScanCodes(), KeyboardShortcutBinding::ScanCodes::none);
    // A stray scan code on this platform must not be taken for a position.
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, 21 + 8, 0, 0, "k");
    EXPECT_EQ(text(KeyboardShortcutBinding::fromEvent(event)), text(KeyboardShortcutBinding{"k", ctrl}));
}

// The two forms part ways on an empty key: the display string leaves it out, so Ctrl alone reads
// "Ctrl", while the keycaps keep an empty cap after the modifiers. Even the empty binding has one
// blank cap.
TEST(KeyboardShortcutBinding, DisplayStringsAndKeycaps)
{
    struct Case {
        const char *name;
        KeyboardShortcutBinding binding;
        QString display;
        QStringList keycaps;
    } cases[] = {
        {"Ctrl+Alt+Return", {"Return", ctrl | alt}, "Ctrl+Alt+Return", {"Ctrl", "Alt", "Return"}},
        {"every bit", {"k", ctrl | shift | alt | meta}, "Ctrl+Alt+Shift+Meta+K", {"Ctrl", "Alt", "Shift", "Meta", "K"}},
        {"F5 alone", {"F5", 0}, "F5", {"F5"}},
        {"Space", {"Space", 0}, "Space", {"Space"}},
        {"the empty binding", {"", 0}, "", {""}},
        {"an empty key with Ctrl", {"", ctrl}, "Ctrl", {"Ctrl", ""}},
        {"unknown bits are not shown", {"k", 17}, "Ctrl+K", {"Ctrl", "K"}},
    };
    // Modifier bits of 17 are 16 plus 1; one of them shows as Ctrl and the other leaves no trace
    // in either form.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.binding.displayString(), c.display);
        EXPECT_EQ(c.binding.keycaps(), c.keycaps);
    }
    // Unknown bits count in equality but not in what the binding does.
    const KeyboardShortcutBinding extra{"k", 17}, plain{"k", ctrl};
    EXPECT_NE(extra, plain);
    EXPECT_EQ(portable(extra.keyboardShortcuts()), portable(plain.keyboardShortcuts()));
    // Key case counts in equality, although display upper-cases the letter and both would read
    // Ctrl+K.
    EXPECT_NE((KeyboardShortcutBinding{"k", ctrl}), (KeyboardShortcutBinding{"K", ctrl}));
}

// Encoding and decoding must keep a binding exactly, including an empty key, an upper-case key and
// unknown modifier bits: none of these is normalised or rejected on the way.
TEST(KeyboardShortcutBinding, JsonFormAndWhatDecodingRefuses)
{
    for (const KeyboardShortcutBinding &binding :
         {KeyboardShortcutBinding{"n", ctrl | shift}, KeyboardShortcutBinding{"Return", 9}, KeyboardShortcutBinding{},
          KeyboardShortcutBinding{"K", 17}, KeyboardShortcutBinding{QStringLiteral("é"), meta}}) {
        const QJsonObject json = binding.toJson();
        // QJsonObject returns its keys sorted, so this checks which members exist, not the order
        // they were written in.
        EXPECT_EQ(json.keys(), QStringList({"key", "modifiers"}));
        const Decoded<KeyboardShortcutBinding> back = KeyboardShortcutBinding::fromJson(json);
        // Stops here on a failed decode, because the next line dereferences the result.
        ASSERT_TRUE(back) << binding.key.toStdString();
        EXPECT_EQ(*back, binding);
    }
    EXPECT_EQ((KeyboardShortcutBinding{"n", 3}.toJson()), (QJsonObject{{"key", "n"}, {"modifiers", 3}}));

    struct Case {
        const char *name;
        QJsonObject json;
        // Both members are required, with the right type, and modifiers must be a whole number:
        // 1.5 and "1" are refused, not converted. Extra members are ignored.
        bool reads;
    } cases[] = {
        {"no modifiers", {{"key", "k"}}, false},
        {"no key", {{"modifiers", 1}}, false},
        {"modifiers as a string", {{"key", "k"}, {"modifiers", "1"}}, false},
        {"modifiers not whole", {{"key", "k"}, {"modifiers", 1.5}}, false},
        {"key as a number", {{"key", 5}, {"modifiers", 1}}, false},
        {"an extra member", {{"key", "k"}, {"modifiers", 1}, {"note", "mine"}}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeyboardShortcutBinding::fromJson(c.json).has_value(), c.reads) << c.name;
    // A display string is not an accepted JSON form; the value has to be an object.
    EXPECT_FALSE(KeyboardShortcutBinding::fromJson(QJsonValue(QStringLiteral("Ctrl+K"))));
}
