// The bytes a key press sends, xterm style: cursor and function keys as escape sequences with
// xterm's modifier parameter, Control combinations as C0 bytes, Alt as a Meta prefix when
// asked for, and everything else as the UTF-8 of the typed text.

#include "terminal/TerminalEmulator.h"

namespace wf {

namespace {

struct SpecialKey {
    int key;
    /// "A" for ESC [ A (ESC O A in application mode), "15~" for ESC [ 15 ~, "OP" for F1-F4.
    const char *plain;
    /// The final byte and the number before the modifier: ESC [ number ; mod final.
    const char *modified;
    bool cursorType;
};

const SpecialKey specialKeys[] = {
    {Qt::Key_Up, "A", "1A", true},
    {Qt::Key_Down, "B", "1B", true},
    {Qt::Key_Left, "D", "1D", true},
    {Qt::Key_Right, "C", "1C", true},
    {Qt::Key_Home, "H", "1H", true},
    {Qt::Key_End, "F", "1F", true},
    {Qt::Key_F1, "OP", "1P", false},
    {Qt::Key_F2, "OQ", "1Q", false},
    {Qt::Key_F3, "OR", "1R", false},
    {Qt::Key_F4, "OS", "1S", false},
    {Qt::Key_F5, "15~", "15~", false},
    {Qt::Key_F6, "17~", "17~", false},
    {Qt::Key_F7, "18~", "18~", false},
    {Qt::Key_F8, "19~", "19~", false},
    {Qt::Key_F9, "20~", "20~", false},
    {Qt::Key_F10, "21~", "21~", false},
    {Qt::Key_F11, "23~", "23~", false},
    {Qt::Key_F12, "24~", "24~", false},
    {Qt::Key_Insert, "2~", "2~", false},
    {Qt::Key_Delete, "3~", "3~", false},
    {Qt::Key_PageUp, "5~", "5~", false},
    {Qt::Key_PageDown, "6~", "6~", false},
};

std::optional<QByteArray> specialKeyBytes(int key, int modifier, bool applicationCursorKeys)
{
    for (const SpecialKey &special : specialKeys) {
        if (special.key != key)
            continue;
        const QByteArray plain(special.plain);
        if (modifier > 1) {
            // ESC [ number ; mod final: the number is all but the last byte of `modified`.
            const QByteArray modified(special.modified);
            return "\x1b[" + modified.chopped(1) + ';' + QByteArray::number(modifier)
                   + modified.back();
        }
        if (plain.startsWith('O'))
            return "\x1b" + plain;
        if (special.cursorType && applicationCursorKeys)
            return "\x1bO" + plain;
        return "\x1b[" + plain;
    }
    return std::nullopt;
}

/// The key's unshifted character: the letter of Key_A-Key_Z (lower case), and any other key
/// whose code is printable ASCII as that character.
std::optional<char32_t> unshiftedCharacter(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return char32_t('a' + (key - Qt::Key_A));
    if (key >= 0x20 && key <= 0x7E)
        return char32_t(key);
    return std::nullopt;
}

} // namespace

std::optional<quint8> TerminalEmulator::controlByte(char32_t scalar)
{
    if (scalar >= 'a' && scalar <= 'z')
        return quint8(scalar - 'a' + 1);
    if (scalar >= 'A' && scalar <= 'Z')
        return quint8(scalar - 'A' + 1);
    switch (scalar) {
    case ' ':
    case '@':
        return 0x00;
    case '[':
        return 0x1B;
    case '\\':
        return 0x1C;
    case ']':
        return 0x1D;
    case '^':
    case '6':
        return 0x1E;
    case '_':
    case '/':
        return 0x1F;
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> TerminalEmulator::keyBytes(const KeyInput &input,
                                                     bool applicationCursorKeys, bool optionAsMeta)
{
    const bool shift = input.modifiers.testFlag(Qt::ShiftModifier);
    const bool alt = input.modifiers.testFlag(Qt::AltModifier);
    // Inside the terminal Ctrl is the Control key; Meta (Super) is not looked at.
    const bool control = input.modifiers.testFlag(Qt::ControlModifier);
    const int modifier = 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (control ? 4 : 0);

    if (auto special = specialKeyBytes(input.key, modifier, applicationCursorKeys))
        return special;

    const std::optional<char32_t> unshifted = unshiftedCharacter(input.key);
    if (control && unshifted) {
        if (const std::optional<quint8> byte = controlByte(*unshifted)) {
            QByteArray bytes;
            if (alt && optionAsMeta)
                bytes += '\x1b';
            bytes += char(*byte);
            return bytes;
        }
    }

    switch (input.key) {
    case Qt::Key_Tab:
        return shift ? QByteArrayLiteral("\x1b[Z") : QByteArrayLiteral("\t");
    case Qt::Key_Backtab:
        return QByteArrayLiteral("\x1b[Z");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QByteArrayLiteral("\r");
    case Qt::Key_Escape:
        return QByteArrayLiteral("\x1b");
    case Qt::Key_Backspace:
        return QByteArrayLiteral("\x7f");
    default:
        break;
    }

    if (alt && optionAsMeta) {
        // The characters the key gives without Alt: its text, else its own character.
        QString ignoringAlt = input.text;
        if (ignoringAlt.isEmpty() && unshifted) {
            ignoringAlt = QString::fromUcs4(&*unshifted, 1);
            if (shift)
                ignoringAlt = ignoringAlt.toUpper();
        }
        if (!ignoringAlt.isEmpty())
            return "\x1b" + ignoringAlt.toUtf8();
    }
    if (input.text.isEmpty())
        return std::nullopt;
    return input.text.toUtf8();
}

} // namespace wf
