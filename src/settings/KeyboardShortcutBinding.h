#pragma once

#include "model/JsonCodec.h"
#include "model/RawValue.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QKeySequence>

#include <optional>

class QKeyEvent;

namespace wf {

/// One keyboard shortcut as the person records it and as the command catalogue gives it: a
/// key text and modifier bits. The bits are stored values and never change meaning: saved
/// overrides are kept under them. Plain value; any thread, except fromEvent() (GUI thread).
struct KeyboardShortcutBinding {
    /// Stored modifier bits.
    enum Modifier : int {
        control = 1,
        shift = 2,
        alt = 4,
        meta = 8,
    };

    /// Keys named by a word instead of a character. Stored by raw value.
    enum class SpecialKey {
        returnKey, tab, space, deleteKey, escape, up, down, left, right,
        f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    };

    /// Where a key event's native scan code comes from, which decides whether the positional
    /// table can be used: xcb and Wayland report evdev codes plus 8; other platforms (the
    /// offscreen one of tests among them) report nothing usable.
    enum class ScanCodes { none, evdevPlus8 };

    /// A special key's raw value ("Return", "Esc", "F5") or one character, lower-case for
    /// letters. Any other text is kept but names no key that can be pressed.
    QString key;
    int modifiers = 0;

    /// The menu accelerator of the binding: a special key's key, or the key when its text is
    /// exactly one character, with the bits mapped to Ctrl, Shift, Alt and Meta; none for any
    /// other key text. "Delete" gives Backspace here (see keyboardShortcuts()).
    std::optional<QKeySequence> keyboardShortcut() const;

    /// Every key sequence the accelerator answers to, the first being keyboardShortcut():
    /// "Delete" is both Backspace and the forward Delete key. Empty when keyboardShortcut()
    /// is none.
    QList<QKeySequence> keyboardShortcuts() const;

    /// The words a person reads for the binding: "Ctrl", "Alt", "Shift", "Meta" for the bits
    /// present, in that order, then the key: a special key's own text, else the key upper-cased.
    QStringList displayParts() const;

    /// displayParts() joined with "+", leaving out an empty key: "Ctrl+Shift+N", "F5", "Ctrl"
    /// for an empty key with Ctrl, "" for the empty binding.
    QString displayString() const;

    /// The pieces of displayString() as one label each, the key text last (empty for an empty
    /// key), for views that draw every key as its own cap.
    QStringList keycaps() const;

    /// An object of exactly "key" (the text as it is) and "modifiers" (the bits as an integer,
    /// unknown bits included). Both are required when reading; other members are ignored.
    QJsonObject toJson() const;
    static Decoded<KeyboardShortcutBinding> fromJson(const QJsonValue &json, const JsonContext &context = {});

    /// The binding of a key press, or none when no key can be named (a modifier alone, a
    /// control character). Return and keypad Enter, Tab, Space, Backspace and forward Delete,
    /// Escape, the arrows and F1 to F12 become special keys; with evdev scan codes every other
    /// key is read through a US-layout table by its position, so that a chord means the same
    /// key on every layout; without one the Qt key is used, shifted US punctuation and digits
    /// taken back to their unshifted key ("Key_Greater" with Shift is "."), and last the
    /// lower-cased first character of the text.
    static std::optional<KeyboardShortcutBinding> fromEvent(const QKeyEvent &event, ScanCodes scanCodes);
    /// The same with the scan codes of the running platform.
    static std::optional<KeyboardShortcutBinding> fromEvent(const QKeyEvent &event);
    static ScanCodes platformScanCodes();

    /// The special key named exactly by `key`, or none.
    std::optional<SpecialKey> specialKey() const;

    friend bool operator==(const KeyboardShortcutBinding &, const KeyboardShortcutBinding &) = default;
};

template<>
inline constexpr auto rawValueTable<KeyboardShortcutBinding::SpecialKey> =
    std::to_array<RawValueEntry<KeyboardShortcutBinding::SpecialKey>>({
        {KeyboardShortcutBinding::SpecialKey::returnKey, "Return"},
        {KeyboardShortcutBinding::SpecialKey::tab, "Tab"},
        {KeyboardShortcutBinding::SpecialKey::space, "Space"},
        {KeyboardShortcutBinding::SpecialKey::deleteKey, "Delete"},
        {KeyboardShortcutBinding::SpecialKey::escape, "Esc"},
        {KeyboardShortcutBinding::SpecialKey::up, "Up"},
        {KeyboardShortcutBinding::SpecialKey::down, "Down"},
        {KeyboardShortcutBinding::SpecialKey::left, "Left"},
        {KeyboardShortcutBinding::SpecialKey::right, "Right"},
        {KeyboardShortcutBinding::SpecialKey::f1, "F1"},
        {KeyboardShortcutBinding::SpecialKey::f2, "F2"},
        {KeyboardShortcutBinding::SpecialKey::f3, "F3"},
        {KeyboardShortcutBinding::SpecialKey::f4, "F4"},
        {KeyboardShortcutBinding::SpecialKey::f5, "F5"},
        {KeyboardShortcutBinding::SpecialKey::f6, "F6"},
        {KeyboardShortcutBinding::SpecialKey::f7, "F7"},
        {KeyboardShortcutBinding::SpecialKey::f8, "F8"},
        {KeyboardShortcutBinding::SpecialKey::f9, "F9"},
        {KeyboardShortcutBinding::SpecialKey::f10, "F10"},
        {KeyboardShortcutBinding::SpecialKey::f11, "F11"},
        {KeyboardShortcutBinding::SpecialKey::f12, "F12"},
    });

} // namespace wf
