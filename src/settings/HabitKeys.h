#pragma once

#include "settings/CommandID.h"

#include <QtCore/QList>
#include <QtGui/QKeySequence>

#include <functional>
#include <optional>

namespace wf {

class ShortcutSettings;

/// The keys people bring from the desktop's other file managers (Delete, F2, Alt+Left, F5,
/// Ctrl+L and the like): second bindings of the command catalogue, beside each command's
/// shortcut. Never stored, never recorded over, and shown in a menu only where the command has
/// no shortcut of its own. Home and End (first and last row) are the file views' own keys.

/// The habit keys of a command. Pure.
QList<QKeyCombination> habitKeys(CommandID command);

/// A command's binding in force (ShortcutSettings::binding(), or a menu model's inputs).
using BindingInForce = std::function<std::optional<KeyboardShortcutBinding>(CommandID)>;

/// The command whose habit keys hold `chord` (the keypad flag ignored), unless the chord, read
/// as a binding, is some command's binding in force: a key the app's own shortcuts give to
/// another command keeps that command. Pure.
std::optional<CommandID> habitCommand(QKeyCombination chord, const BindingInForce &bindingInForce);

/// The same over the person's shortcut settings; none also while the function-key map gives
/// the key a command of its own. GUI thread.
std::optional<CommandID> habitCommand(QKeyCombination chord, const ShortcutSettings &settings);

/// What a command's key is named from.
struct KeyNaming {
    /// The person's own binding for the command: none when they set none, an empty one when
    /// they cleared it.
    std::optional<KeyboardShortcutBinding> own;
    BindingInForce bindingInForce;
    /// Whether the function-key map gives a key a command of its own, so no habit reaches it.
    std::function<bool(const KeyboardShortcutBinding &)> functionKeyTaken;
};

/// Which keys a name may be: any, or only those the file views answer (no Ctrl), for a menu
/// row that names a key it is not the accelerator of.
enum class NamedKeys { any, withoutControl };

/// The key a menu row or a reader names for the command: its binding with Ctrl, which the
/// window answers wherever the focus is; else the binding the person chose; else the first of
/// its habit keys that reaches it (F2 for Rename, before the Return it also answers); else its
/// default binding. Empty for none. Pure.
QString commandKeyText(CommandID command, const KeyNaming &naming, NamedKeys keys = NamedKeys::any);

/// The same over the person's shortcut settings. GUI thread.
QString commandKeyText(CommandID command, const ShortcutSettings &settings);

/// The habit chords with Ctrl that reach the command: window accelerators that come after the
/// command's own shortcuts, so a menu shows those first. Pure.
QList<QKeySequence> habitAccelerators(CommandID command, const BindingInForce &bindingInForce);

} // namespace wf
