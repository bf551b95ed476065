#pragma once

#include "settings/KeyboardShortcutBinding.h"

#include <QtCore/QString>

#include <optional>
#include <span>

namespace wf {

/// Chords Wrenfold never gives to a command: those the desktop keeps for itself and those
/// its own menu bar holds. Pure; any thread.
namespace reservedShortcuts {

/// Why the desktop keeps `binding` ("Ctrl+Alt+F2 switches to another console, …"), or none
/// when it is Wrenfold's to use. Only the four known modifier bits count.
std::optional<QString> desktopRefusal(const KeyboardShortcutBinding &binding);

/// One of the menu bar's fixed chords, which no command may take.
struct MenuBarChord {
    enum class Item { closeWindow, quit, settings, help };
    Item item;
    KeyboardShortcutBinding binding;
    /// The accelerator the menu item carries ("Ctrl+?" reads the key as typed with Shift).
    const char *accelerator;
};

/// The four fixed chords, in menu order.
std::span<const MenuBarChord> menuBarChords();

/// The menu bar's fixed chord of `item`.
const MenuBarChord &menuBarChord(MenuBarChord::Item item);

/// The item's title as the menu bar's refusal names it ("Quit").
QString menuBarItemTitle(MenuBarChord::Item item);

/// "Ctrl+Q is Quit in the menu bar." when `binding` is one of the fixed chords; none otherwise.
std::optional<QString> menuBarRefusal(const KeyboardShortcutBinding &binding);

} // namespace reservedShortcuts

/// Whether a chord can be grabbed for the whole desktop: it holds Ctrl or Meta, and its key is
/// a single character or F1 to F12.
bool isGrabbableSystemWide(const KeyboardShortcutBinding &binding);

} // namespace wf
