#include "settings/ReservedShortcuts.h"

#include <QtCore/QCoreApplication>

#include <array>

namespace wf {

namespace {

struct ReservedText {
    Q_DECLARE_TR_FUNCTIONS(ReservedShortcuts)
};

using Binding = KeyboardShortcutBinding;

constexpr int ctrl = Binding::control, shift = Binding::shift, alt = Binding::alt, meta = Binding::meta;
constexpr int knownBits = ctrl | shift | alt | meta;

enum class Reason { session, console, windowSwitch, windowClose, lock, terminal, desktop };

struct Reserved {
    const char16_t *key;
    int modifiers;
    Reason reason;
};

// Super chords are those Debian 12's GNOME binds out of the box (window keys, mutter, the
// shell and the media keys); other desktops differ beyond these, so other Super chords stay
// free. "`" is the key above Tab, which chords read by position.
constexpr Reserved kReserved[] = {
    // "Delete" stands for Backspace and the forward Delete key alike, so the X server's zap
    // (Ctrl+Alt+Backspace) is here too.
    {u"Delete", ctrl | alt, Reason::session},
    {u"F1", ctrl | alt, Reason::console}, {u"F2", ctrl | alt, Reason::console},
    {u"F3", ctrl | alt, Reason::console}, {u"F4", ctrl | alt, Reason::console},
    {u"F5", ctrl | alt, Reason::console}, {u"F6", ctrl | alt, Reason::console},
    {u"F7", ctrl | alt, Reason::console}, {u"F8", ctrl | alt, Reason::console},
    {u"F9", ctrl | alt, Reason::console}, {u"F10", ctrl | alt, Reason::console},
    {u"F11", ctrl | alt, Reason::console}, {u"F12", ctrl | alt, Reason::console},
    {u"Tab", alt, Reason::windowSwitch}, {u"Tab", alt | shift, Reason::windowSwitch},
    {u"F4", alt, Reason::windowClose},
    {u"l", ctrl | alt, Reason::lock},
    {u"t", ctrl | alt, Reason::terminal},
    {u"Tab", meta, Reason::desktop}, {u"Tab", meta | shift, Reason::desktop},
    {u"`", meta, Reason::desktop}, {u"`", meta | shift, Reason::desktop},
    {u"Up", meta, Reason::desktop}, {u"Down", meta, Reason::desktop},
    {u"Left", meta, Reason::desktop}, {u"Right", meta, Reason::desktop},
    {u"Up", meta | shift, Reason::desktop}, {u"Down", meta | shift, Reason::desktop},
    {u"Left", meta | shift, Reason::desktop}, {u"Right", meta | shift, Reason::desktop},
    {u"Up", meta | alt, Reason::desktop}, {u"Down", meta | alt, Reason::desktop},
    {u"Home", meta, Reason::desktop}, {u"End", meta, Reason::desktop},
    {u"PageUp", meta, Reason::desktop}, {u"PageDown", meta, Reason::desktop},
    {u"Home", meta | shift, Reason::desktop}, {u"End", meta | shift, Reason::desktop},
    {u"PageUp", meta | shift, Reason::desktop}, {u"PageDown", meta | shift, Reason::desktop},
    {u"Space", meta, Reason::desktop}, {u"Space", meta | shift, Reason::desktop},
    {u"1", meta, Reason::desktop}, {u"2", meta, Reason::desktop}, {u"3", meta, Reason::desktop},
    {u"4", meta, Reason::desktop}, {u"5", meta, Reason::desktop}, {u"6", meta, Reason::desktop},
    {u"7", meta, Reason::desktop}, {u"8", meta, Reason::desktop}, {u"9", meta, Reason::desktop},
    {u"a", meta, Reason::desktop}, {u"h", meta, Reason::desktop}, {u"l", meta, Reason::desktop},
    {u"m", meta, Reason::desktop}, {u"n", meta, Reason::desktop}, {u"o", meta, Reason::desktop},
    {u"p", meta, Reason::desktop}, {u"s", meta, Reason::desktop}, {u"v", meta, Reason::desktop},
    {u"Esc", meta, Reason::desktop}, {u"F1", meta, Reason::desktop}, {u"F10", meta, Reason::desktop},
    {u"8", meta | alt, Reason::desktop}, {u"s", meta | alt, Reason::desktop},
    {u"=", meta | alt, Reason::desktop}, {u"-", meta | alt, Reason::desktop},
};

QString reasonText(Reason reason, const QString &chord)
{
    switch (reason) {
    case Reason::session:
        //: Why a chord cannot be a shortcut; the argument is the chord ("Ctrl+Alt+Delete").
        return ReservedText::tr("%1 belongs to the system: it can log out, restart or end your whole desktop session.").arg(chord);
    case Reason::console:
        //: Why a chord cannot be a shortcut; the argument is the chord ("Ctrl+Alt+F2").
        return ReservedText::tr("%1 switches to another console, so Wrenfold never sees it.").arg(chord);
    case Reason::windowSwitch:
        //: Why a chord cannot be a shortcut; the argument is the chord ("Alt+Tab").
        return ReservedText::tr("%1 switches windows on every desktop.").arg(chord);
    case Reason::windowClose:
        //: Why a chord cannot be a shortcut; the argument is the chord ("Alt+F4").
        return ReservedText::tr("%1 closes the window on every desktop.").arg(chord);
    case Reason::lock:
        //: Why a chord cannot be a shortcut; the argument is the chord ("Ctrl+Alt+L").
        return ReservedText::tr("%1 locks the screen on most desktops.").arg(chord);
    case Reason::terminal:
        //: Why a chord cannot be a shortcut; the argument is the chord ("Ctrl+Alt+T").
        return ReservedText::tr("%1 opens a terminal on most desktops.").arg(chord);
    case Reason::desktop:
        //: Why a chord cannot be a shortcut; the argument is the chord ("Meta+L").
        return ReservedText::tr("%1 is one of your desktop's own shortcuts.").arg(chord);
    }
    return {};
}

using Item = reservedShortcuts::MenuBarChord::Item;

const std::array<reservedShortcuts::MenuBarChord, 4> &menuChords()
{
    static const std::array<reservedShortcuts::MenuBarChord, 4> chords{{
        {Item::closeWindow, {QStringLiteral("w"), ctrl | shift}, "Ctrl+Shift+W"},
        {Item::quit, {QStringLiteral("q"), ctrl}, "Ctrl+Q"},
        {Item::settings, {QStringLiteral(","), ctrl}, "Ctrl+,"},
        // Ctrl+? is typed as Ctrl+Shift+/, which is how chords are read.
        {Item::help, {QStringLiteral("/"), ctrl | shift}, "Ctrl+?"},
    }};
    return chords;
}

} // namespace

namespace reservedShortcuts {

std::optional<QString> desktopRefusal(const KeyboardShortcutBinding &binding)
{
    const int bits = binding.modifiers & knownBits;
    for (const Reserved &reserved : kReserved) {
        if (reserved.modifiers == bits && binding.key == QStringView(reserved.key))
            return reasonText(reserved.reason, binding.displayString());
    }
    return std::nullopt;
}

std::span<const MenuBarChord> menuBarChords()
{
    return menuChords();
}

const MenuBarChord &menuBarChord(MenuBarChord::Item item)
{
    for (const MenuBarChord &chord : menuChords()) {
        if (chord.item == item)
            return chord;
    }
    return menuChords().front();
}

QString menuBarItemTitle(MenuBarChord::Item item)
{
    switch (item) {
    //: A menu bar item, named where a shortcut is refused because the item holds it.
    case Item::closeWindow: return ReservedText::tr("Close Window");
    //: A menu bar item, named where a shortcut is refused because the item holds it.
    case Item::quit: return ReservedText::tr("Quit");
    //: A menu bar item, named where a shortcut is refused because the item holds it.
    case Item::settings: return ReservedText::tr("Settings");
    //: A menu bar item, named where a shortcut is refused because the item holds it.
    case Item::help: return ReservedText::tr("Wrenfold Help");
    }
    return {};
}

std::optional<QString> menuBarRefusal(const KeyboardShortcutBinding &binding)
{
    const KeyboardShortcutBinding known{binding.key, binding.modifiers & knownBits};
    for (const MenuBarChord &chord : menuChords()) {
        if (chord.binding == known) {
            //: Why a chord cannot be a shortcut: %1 the chord, %2 the menu bar item holding it.
            return ReservedText::tr("%1 is %2 in the menu bar.").arg(binding.displayString(), menuBarItemTitle(chord.item));
        }
    }
    return std::nullopt;
}

} // namespace reservedShortcuts

bool isGrabbableSystemWide(const KeyboardShortcutBinding &binding)
{
    if (binding.key.isEmpty() || !(binding.modifiers & (ctrl | meta)))
        return false;
    if (binding.key.size() == 1)
        return true;
    const std::optional<Binding::SpecialKey> special = binding.specialKey();
    return special && int(*special) >= int(Binding::SpecialKey::f1) && int(*special) <= int(Binding::SpecialKey::f12);
}

} // namespace wf
