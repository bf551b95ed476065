#include "settings/KeyboardShortcutBinding.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>

#include <limits>
#include <utility>

namespace wf {

namespace {

using SpecialKey = KeyboardShortcutBinding::SpecialKey;

// What Shift gives on a US keyboard, pairwise: the unshifted key, then the shifted character.
// Recorded chords keep the unshifted key, as the key's position is what the person pressed.
constexpr std::pair<char, char> kUsShifted[] = {
    {'1', '!'}, {'2', '@'}, {'3', '#'}, {'4', '$'}, {'5', '%'}, {'6', '^'}, {'7', '&'},
    {'8', '*'}, {'9', '('}, {'0', ')'}, {'-', '_'}, {'=', '+'}, {'[', '{'}, {']', '}'},
    {'\\', '|'}, {';', ':'}, {'\'', '"'}, {',', '<'}, {'.', '>'}, {'/', '?'}, {'`', '~'},
};

// The US layout by evdev key code (linux/input-event-codes.h), for the keys that type a
// character; 0 where the code types none.
constexpr char kUsLayoutByEvdevCode[] = {
    0, 0, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-', '=', 0, 0,           // 0-15
    'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', '[', ']', 0, 0, 'a', 's',       // 16-31
    'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', '`', 0, '\\', 'z', 'x', 'c', 'v',   // 32-47
    'b', 'n', 'm', ',', '.', '/',                                                     // 48-53
};

std::optional<SpecialKey> specialKeyOfQtKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return SpecialKey::returnKey;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return SpecialKey::tab;
    case Qt::Key_Space: return SpecialKey::space;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: return SpecialKey::deleteKey;
    case Qt::Key_Escape: return SpecialKey::escape;
    case Qt::Key_Up: return SpecialKey::up;
    case Qt::Key_Down: return SpecialKey::down;
    case Qt::Key_Left: return SpecialKey::left;
    case Qt::Key_Right: return SpecialKey::right;
    default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return SpecialKey(int(SpecialKey::f1) + (key - Qt::Key_F1));
    return std::nullopt;
}

int qtKeyOfSpecialKey(SpecialKey key)
{
    switch (key) {
    case SpecialKey::returnKey: return Qt::Key_Return;
    case SpecialKey::tab: return Qt::Key_Tab;
    case SpecialKey::space: return Qt::Key_Space;
    case SpecialKey::deleteKey: return Qt::Key_Backspace;
    case SpecialKey::escape: return Qt::Key_Escape;
    case SpecialKey::up: return Qt::Key_Up;
    case SpecialKey::down: return Qt::Key_Down;
    case SpecialKey::left: return Qt::Key_Left;
    case SpecialKey::right: return Qt::Key_Right;
    default: break;
    }
    return Qt::Key_F1 + (int(key) - int(SpecialKey::f1));
}

Qt::KeyboardModifiers qtModifiers(int bits)
{
    Qt::KeyboardModifiers result;
    if (bits & KeyboardShortcutBinding::control)
        result |= Qt::ControlModifier;
    if (bits & KeyboardShortcutBinding::shift)
        result |= Qt::ShiftModifier;
    if (bits & KeyboardShortcutBinding::alt)
        result |= Qt::AltModifier;
    if (bits & KeyboardShortcutBinding::meta)
        result |= Qt::MetaModifier;
    return result;
}

int modifierBits(Qt::KeyboardModifiers modifiers)
{
    int bits = 0;
    if (modifiers & Qt::ControlModifier)
        bits |= KeyboardShortcutBinding::control;
    if (modifiers & Qt::ShiftModifier)
        bits |= KeyboardShortcutBinding::shift;
    if (modifiers & Qt::AltModifier)
        bits |= KeyboardShortcutBinding::alt;
    if (modifiers & Qt::MetaModifier)
        bits |= KeyboardShortcutBinding::meta;
    return bits;
}

// Qt names a character key by its upper-case code point.
int qtKeyOfCharacter(QChar c)
{
    return c.toUpper().unicode();
}

bool namesKey(QChar c)
{
    return c.isPrint() && !c.isSpace();
}

std::optional<QChar> keyOfQtKey(int key, bool shifted)
{
    if (key <= 0 || key > 0xffff)
        return std::nullopt;
    const QChar c{char16_t(key)};
    if (!namesKey(c))
        return std::nullopt;
    if (shifted) {
        for (const auto &[plain, withShift] : kUsShifted) {
            if (c == QLatin1Char(withShift))
                return QLatin1Char(plain);
        }
    }
    return c.toLower();
}

} // namespace

std::optional<KeyboardShortcutBinding::SpecialKey> KeyboardShortcutBinding::specialKey() const
{
    return fromRawValue<SpecialKey>(key);
}

std::optional<QKeySequence> KeyboardShortcutBinding::keyboardShortcut() const
{
    const QList<QKeySequence> sequences = keyboardShortcuts();
    if (sequences.isEmpty())
        return std::nullopt;
    return sequences.first();
}

QList<QKeySequence> KeyboardShortcutBinding::keyboardShortcuts() const
{
    const Qt::KeyboardModifiers mods = qtModifiers(modifiers);
    if (const std::optional<SpecialKey> special = specialKey()) {
        QList<QKeySequence> result{QKeySequence(QKeyCombination(mods, Qt::Key(qtKeyOfSpecialKey(*special))))};
        if (*special == SpecialKey::deleteKey)
            result.append(QKeySequence(QKeyCombination(mods, Qt::Key_Delete)));
        return result;
    }
    if (key.size() != 1)
        return {};
    // Qt matches Ctrl+Shift+. although X reports Key_Greater for it: it tries the key's
    // unshifted symbol as well.
    return {QKeySequence(QKeyCombination(mods, Qt::Key(qtKeyOfCharacter(key.front()))))};
}

QStringList KeyboardShortcutBinding::displayParts() const
{
    QStringList parts;
    if (modifiers & control)
        parts.append(QStringLiteral("Ctrl"));
    if (modifiers & alt)
        parts.append(QStringLiteral("Alt"));
    if (modifiers & shift)
        parts.append(QStringLiteral("Shift"));
    if (modifiers & meta)
        parts.append(QStringLiteral("Meta"));
    parts.append(specialKey() ? key : key.toUpper());
    return parts;
}

QString KeyboardShortcutBinding::displayString() const
{
    QStringList parts = displayParts();
    if (parts.last().isEmpty())
        parts.removeLast();
    return parts.join(u'+');
}

QStringList KeyboardShortcutBinding::keycaps() const
{
    return displayParts();
}

QJsonObject KeyboardShortcutBinding::toJson() const
{
    return JsonObjectWriter().put("key", key).put("modifiers", qint64(modifiers)).object();
}

Decoded<KeyboardShortcutBinding> KeyboardShortcutBinding::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    KeyboardShortcutBinding binding;
    qint64 bits = 0;
    in.required("key", binding.key);
    in.required("modifiers", bits);
    Decoded<KeyboardShortcutBinding> result = in.finish(std::move(binding));
    if (!result)
        return result;
    if (bits < std::numeric_limits<int>::min() || bits > std::numeric_limits<int>::max())
        return std::unexpected(DecodingError::dataCorrupted(context.appending(QStringLiteral("modifiers")).codingPath,
                                                            QStringLiteral("modifier bits out of range")));
    result->modifiers = int(bits);
    return result;
}

KeyboardShortcutBinding::ScanCodes KeyboardShortcutBinding::platformScanCodes()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1StringView("xcb") || platform.startsWith(QLatin1StringView("wayland")))
        return ScanCodes::evdevPlus8;
    return ScanCodes::none;
}

std::optional<KeyboardShortcutBinding> KeyboardShortcutBinding::fromEvent(const QKeyEvent &event)
{
    return fromEvent(event, platformScanCodes());
}

std::optional<KeyboardShortcutBinding> KeyboardShortcutBinding::fromEvent(const QKeyEvent &event, ScanCodes scanCodes)
{
    const int bits = modifierBits(event.modifiers());
    if (const std::optional<SpecialKey> special = specialKeyOfQtKey(event.key()))
        return KeyboardShortcutBinding{rawValue(*special), bits};

    if (scanCodes == ScanCodes::evdevPlus8 && event.nativeScanCode() > 8) {
        const quint32 code = event.nativeScanCode() - 8;
        if (code < std::size(kUsLayoutByEvdevCode) && kUsLayoutByEvdevCode[code] != 0)
            return KeyboardShortcutBinding{QString(QLatin1Char(kUsLayoutByEvdevCode[code])), bits};
    }

    if (const std::optional<QChar> c = keyOfQtKey(event.key(), bits & shift))
        return KeyboardShortcutBinding{QString(*c), bits};

    const QString text = event.text();
    if (!text.isEmpty() && namesKey(text.front()))
        return KeyboardShortcutBinding{QString(text.front().toLower()), bits};
    return std::nullopt;
}

} // namespace wf
