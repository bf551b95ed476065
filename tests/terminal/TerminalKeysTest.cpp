/*
 * Checks which bytes a key press sends to the program in the terminal. A table written by hand
 * pins keyBytes for plain, modified, control and Meta keys, and controlByte is checked by itself.
 * The last test then compares keyBytes with the xterm-256color entry of the installed terminal
 * database. For that, keyCapabilities runs infocmp and decodes its output, and modifiersOf turns
 * xterm's modifier number into Qt flags.
 */
#include "terminal/TerminalEmulator.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace wf {
namespace {

using Key = TerminalEmulator::KeyInput;

constexpr auto shift = Qt::ShiftModifier;
constexpr auto alt = Qt::AltModifier;
constexpr auto ctrl = Qt::ControlModifier;

struct KeyCase {
    const char *name;
    // Filled in the order key, modifiers, text the key event carried.
    Key input;
    bool applicationCursorKeys;
    bool optionAsMeta;
    // nullopt says that the key sends nothing at all.
    std::optional<QByteArray> bytes;
};

// A modified key carries the number 1 + Shift 1 + Alt 2 + Ctrl 4, so Ctrl+Alt+Right has 7 and all
// three on F5 give 8. Modified cursor keys keep the ESC [ form even in application mode. Ctrl with
// a letter keeps the low five bits: X is 0x58 and becomes 0x18. With optionAsMeta, Alt puts an ESC
// in front, while AltGr arrives as GroupSwitchModifier and does not. The NUL for Ctrl+Space needs
// the count constructor, since a literal would end at it and give an empty array.
const KeyCase keyCases[] = {
    {"Up", {Qt::Key_Up, {}, {}}, false, false, QByteArray("\x1b[A")},
    {"Up in application mode", {Qt::Key_Up, {}, {}}, true, false, QByteArray("\x1bOA")},
    {"Shift+Up in either mode", {Qt::Key_Up, shift, {}}, true, false, QByteArray("\x1b[1;2A")},
    {"Up from the keypad", {Qt::Key_Up, Qt::KeypadModifier, {}}, false, false, QByteArray("\x1b[A")},
    {"Ctrl+Alt+Right", {Qt::Key_Right, ctrl | alt, {}}, false, false, QByteArray("\x1b[1;7C")},
    {"Shift+Alt+Ctrl+F5", {Qt::Key_F5, shift | alt | ctrl, {}}, false, false, QByteArray("\x1b[15;8~")},
    {"F1", {Qt::Key_F1, {}, {}}, false, false, QByteArray("\x1bOP")},
    {"F1 in application mode", {Qt::Key_F1, {}, {}}, true, false, QByteArray("\x1bOP")},
    {"Ctrl+F1", {Qt::Key_F1, ctrl, {}}, false, false, QByteArray("\x1b[1;5P")},
    {"Delete", {Qt::Key_Delete, {}, {}}, false, false, QByteArray("\x1b[3~")},
    {"Meta+Delete: Meta not looked at", {Qt::Key_Delete, Qt::MetaModifier, {}}, false, false,
     QByteArray("\x1b[3~")},
    {"Page Down", {Qt::Key_PageDown, {}, {}}, false, false, QByteArray("\x1b[6~")},
    {"Ctrl+C", {Qt::Key_C, ctrl, QStringLiteral("\x03")}, false, false, QByteArray("\x03")},
    {"Ctrl+Shift+C", {Qt::Key_C, ctrl | shift, QStringLiteral("\x03")}, false, false, QByteArray("\x03")},
    {"Ctrl+Shift+X", {Qt::Key_X, ctrl | shift, {}}, false, false, QByteArray("\x18")},
    {"Ctrl+Space", {Qt::Key_Space, ctrl, QStringLiteral(" ")}, false, false, QByteArray(1, '\0')},
    {"Ctrl+[", {Qt::Key_BracketLeft, ctrl, {}}, false, false, QByteArray("\x1b")},
    {"Ctrl+\\", {Qt::Key_Backslash, ctrl, {}}, false, false, QByteArray("\x1c")},
    {"Ctrl+^", {Qt::Key_AsciiCircum, ctrl | shift, {}}, false, false, QByteArray("\x1e")},
    {"Ctrl+/", {Qt::Key_Slash, ctrl, {}}, false, false, QByteArray("\x1f")},
    {"Ctrl+2 sends what the layout typed", {Qt::Key_2, ctrl, QStringLiteral("2")}, false, false,
     QByteArray("2")},
    {"Ctrl+Alt+X with Meta", {Qt::Key_X, ctrl | alt, {}}, false, true, QByteArray("\x1b\x18")},
    {"Ctrl+Alt+X without Meta", {Qt::Key_X, ctrl | alt, {}}, false, false, QByteArray("\x18")},
    {"Shift+Tab", {Qt::Key_Tab, shift, {}}, false, false, QByteArray("\x1b[Z")},
    {"Backtab", {Qt::Key_Backtab, shift, {}}, false, false, QByteArray("\x1b[Z")},
    {"Alt+Tab", {Qt::Key_Tab, alt, QStringLiteral("\t")}, false, true, QByteArray("\t")},
    {"Tab", {Qt::Key_Tab, {}, QStringLiteral("\t")}, false, false, QByteArray("\t")},
    {"Return", {Qt::Key_Return, {}, QStringLiteral("\r")}, false, false, QByteArray("\r")},
    {"Enter", {Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r")}, false, false, QByteArray("\r")},
    {"Escape", {Qt::Key_Escape, {}, QStringLiteral("\x1b")}, false, false, QByteArray("\x1b")},
    {"Backspace", {Qt::Key_Backspace, {}, QStringLiteral("\b")}, false, false, QByteArray("\x7f")},
    {"Ctrl+Backspace", {Qt::Key_Backspace, ctrl, {}}, false, true, QByteArray("\x7f")},
    {"Alt+F with Meta", {Qt::Key_F, alt, QStringLiteral("f")}, false, true, QByteArray("\x1b" "f")},
    {"Alt+F with Meta, no text", {Qt::Key_F, alt, {}}, false, true, QByteArray("\x1b" "f")},
    {"Alt+Shift+F with Meta, no text", {Qt::Key_F, alt | shift, {}}, false, true, QByteArray("\x1b" "F")},
    {"Alt+F without Meta sends the text", {Qt::Key_F, alt, QString::fromUtf8("\xc6\x92")}, false,
     false, QByteArray("\xc6\x92")},
    {"AltGr+Q gives its character", {Qt::Key_At, Qt::GroupSwitchModifier, QStringLiteral("@")},
     false, true, QByteArray("@")},
    {"text", {Qt::Key_A, {}, QStringLiteral("a")}, false, false, QByteArray("a")},
    {"UTF-8 text", {Qt::Key_unknown, {}, QString::fromUtf8("\xc3\xa9")}, false, false,
     QByteArray("\xc3\xa9")},
    {"a key with empty text", {Qt::Key_CapsLock, {}, {}}, false, false, std::nullopt},
    {"F13 sends its text", {Qt::Key_F13, {}, QStringLiteral("x")}, false, false, QByteArray("x")},
    {"F13 without text", {Qt::Key_F13, shift, {}}, false, false, std::nullopt},
};

TEST(TerminalKeysTest, KeysGiveTheirBytes)
{
    for (const KeyCase &c : keyCases) {
        // Names the failing row, as the expectation is the same line of code for the whole table.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TerminalEmulator::keyBytes(c.input, c.applicationCursorKeys, c.optionAsMeta), c.bytes);
    }
}

TEST(TerminalKeysTest, ControlBytes)
{
    // Letters and the marks from @ to _ keep their low five bits: 'a' is 0x61 and gives 0x01, ']'
    // is 0x5D and gives 0x1D.
    EXPECT_EQ(TerminalEmulator::controlByte(U'a'), quint8(0x01));
    EXPECT_EQ(TerminalEmulator::controlByte(U'Z'), quint8(0x1A));
    EXPECT_EQ(TerminalEmulator::controlByte(U'@'), quint8(0x00));
    EXPECT_EQ(TerminalEmulator::controlByte(U']'), quint8(0x1D));
    // The digit is a case of its own: masking 0x36 would give 0x16, but 6 gets the byte of ^, 0x5E
    // & 0x1F = 0x1E.
    EXPECT_EQ(TerminalEmulator::controlByte(U'6'), quint8(0x1E));
    EXPECT_EQ(TerminalEmulator::controlByte(U'_'), quint8(0x1F));
    EXPECT_EQ(TerminalEmulator::controlByte(U'2'), std::nullopt);
    // Masking U+00E9 would give 0x09, a Tab, so characters beyond ASCII must be turned away before
    // the mask.
    EXPECT_EQ(TerminalEmulator::controlByte(U'\u00e9'), std::nullopt);
}

/// The key capabilities of a terminal description, decoded to bytes.
std::map<std::string, QByteArray> keyCapabilities(const QString &infocmp, const QString &term)
{
    QProcess process;
    // The -x option adds the extended names such as kUP5, which the modified keys below are looked
    // up by.
    process.start(infocmp, {QStringLiteral("-x"), term});
    // A program that fails to start or does not finish also ends here. The empty map makes the
    // caller's ASSERT_FALSE fail.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    std::map<std::string, QByteArray> caps;
    for (QByteArray entry : process.readAllStandardOutput().split(',')) {
        // infocmp wraps its output into indented lines, so a name can have a line break and a tab
        // in front of it.
        entry = entry.trimmed();
        const qsizetype eq = entry.indexOf('=');
        // Flags and numbers have no '=' and give -1. Of the string capabilities, the ones for keys
        // begin with k.
        if (eq < 1 || !entry.startsWith('k'))
            continue;
        QByteArray value;
        const QByteArray raw = entry.mid(eq + 1);
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size()) {
                const char e = raw[++i];
                // \E is the escape character. Three octal digits make one byte: \177 is read as
                // 127, and i moves on by two so that the loop's own step passes the third digit.
                if (e == 'E' || e == 'e')
                    value += '\x1b';
                else if (e >= '0' && e <= '7' && i + 2 < raw.size())
                    value += char(raw.mid(i, 3).toInt(nullptr, 8)), i += 2;
                else
                    value += e;
            } else if (raw[i] == '^' && i + 1 < raw.size()) {
                const char c = raw[++i];
                // ^H is 0x48 & 0x1F = 0x08. ^? stands for DEL, which the mask would turn into
                // 0x1F.
                value += c == '?' ? '\x7f' : char(c & 0x1F);
            } else {
                value += raw[i];
            }
        }
        caps.emplace(entry.left(eq).toStdString(), value);
    }
    return caps;
}

Qt::KeyboardModifiers modifiersOf(int parameter)
{
    Qt::KeyboardModifiers m;
    // The inverse of xterm's numbering: 6 - 1 = 5 has the bits 1 and 4, which are Shift and Ctrl.
    const int bits = parameter - 1;
    if (bits & 1)
        m |= Qt::ShiftModifier;
    if (bits & 2)
        m |= Qt::AltModifier;
    if (bits & 4)
        m |= Qt::ControlModifier;
    return m;
}

TEST(TerminalKeysTest, KeysMatchTheTerminalDatabase)
{
    const QString infocmp = QStandardPaths::findExecutable(QStringLiteral("infocmp"));
    // A machine without the tool skips the test, but a tool that is there and yields no keys fails
    // it.
    if (infocmp.isEmpty())
        GTEST_SKIP() << "infocmp is not installed";
    const std::map<std::string, QByteArray> caps = keyCapabilities(infocmp, QStringLiteral("xterm-256color"));
    ASSERT_FALSE(caps.empty());

    struct Expected {
        std::string cap;
        Key input;
        bool applicationCursorKeys;
    };
    // The inputs carry no text, so the bytes have to come from the key and the modifiers.
    std::vector<Expected> expected = {
        // The database describes the keypad-transmit mode: the cursor keys' application forms.
        {"kcuu1", {Qt::Key_Up, {}, {}}, true},   {"kcud1", {Qt::Key_Down, {}, {}}, true},
        {"kcub1", {Qt::Key_Left, {}, {}}, true}, {"kcuf1", {Qt::Key_Right, {}, {}}, true},
        {"khome", {Qt::Key_Home, {}, {}}, true}, {"kend", {Qt::Key_End, {}, {}}, true},
        {"kich1", {Qt::Key_Insert, {}, {}}, false}, {"kdch1", {Qt::Key_Delete, {}, {}}, false},
        {"kpp", {Qt::Key_PageUp, {}, {}}, false},   {"knp", {Qt::Key_PageDown, {}, {}}, false},
        {"kcbt", {Qt::Key_Backtab, shift, {}}, false},
        {"kbs", {Qt::Key_Backspace, {}, {}}, false},
    };
    for (int f = 1; f <= 12; ++f) {
        const int key = Qt::Key_F1 + f - 1;
        expected.push_back({"kf" + std::to_string(f), {key, {}, {}}, false});
        // kf13-kf24 Shift, kf25-kf36 Ctrl, kf37-kf48 Ctrl+Shift, kf49-kf60 Alt, kf61- Alt+Shift.
        const int parameters[] = {2, 5, 6, 3, 4};
        // For f = 5 and group = 1 the name is kf29 (5 + 12 * 2) and the parameter is 5, which is
        // Ctrl+F5.
        for (int group = 0; group < 5; ++group)
            expected.push_back({"kf" + std::to_string(f + 12 * (group + 1)),
                                {key, modifiersOf(parameters[group]), {}}, false});
    }
    const std::pair<const char *, int> modified[] = {
        {"kUP", Qt::Key_Up},     {"kDN", Qt::Key_Down},   {"kLFT", Qt::Key_Left},
        {"kRIT", Qt::Key_Right}, {"kHOM", Qt::Key_Home},  {"kEND", Qt::Key_End},
        {"kIC", Qt::Key_Insert}, {"kDC", Qt::Key_Delete}, {"kPRV", Qt::Key_PageUp},
        {"kNXT", Qt::Key_PageDown},
    };
    for (const auto &[name, key] : modified) {
        // The bare name is the Shift form, parameter 2. The numbered names carry the parameter
        // themselves, so kUP5 is Ctrl+Up. Those run with application mode on, which must not
        // change a modified key.
        expected.push_back({name, {key, shift, {}}, false});
        for (int parameter = 3; parameter <= 8; ++parameter)
            expected.push_back({name + std::to_string(parameter), {key, modifiersOf(parameter), {}}, true});
    }

    int compared = 0;
    for (const Expected &e : expected) {
        const auto found = caps.find(e.cap);
        if (found == caps.end())
            continue; // not every combination is described
        SCOPED_TRACE(e.cap);
        EXPECT_EQ(TerminalEmulator::keyBytes(e.input, e.applicationCursorKeys, false), found->second);
        ++compared;
    }
    // Names missing from the database are skipped, so a broken parser could leave nothing to
    // compare. The list holds 154 entries, and more than 100 must have been found.
    EXPECT_GT(compared, 100);
}

} // namespace
} // namespace wf
