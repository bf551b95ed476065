#include "settings/HabitKeys.h"

#include "settings/ShortcutSettings.h"

#include <QtGui/QKeyEvent>

#include <algorithm>

namespace wf {

namespace {

struct HabitKey {
    QKeyCombination chord;
    CommandID command;
};

// What people press in the desktop's other file managers. Home and End (first and last row)
// are the views' own keys, not commands.
const HabitKey kHabitKeys[] = {
    {QKeyCombination(Qt::Key_Delete), CommandID::moveToTrash},
    {QKeyCombination(Qt::Key_F2), CommandID::rename},
    {QKeyCombination(Qt::AltModifier, Qt::Key_Left), CommandID::goBack},
    {QKeyCombination(Qt::AltModifier, Qt::Key_Right), CommandID::goForward},
    {QKeyCombination(Qt::AltModifier, Qt::Key_Up), CommandID::goUp},
    {QKeyCombination(Qt::AltModifier, Qt::Key_Down), CommandID::openSelection},
    {QKeyCombination(Qt::AltModifier, Qt::Key_Home), CommandID::goHome},
    {QKeyCombination(Qt::Key_F5), CommandID::reload},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_L), CommandID::goToFolder},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_H), CommandID::toggleHiddenFiles},
    // Every tabbed program walks its tabs so, wrapping at either end.
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Tab), CommandID::nextTab},
    {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backtab), CommandID::previousTab},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_PageDown), CommandID::nextTab},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_PageUp), CommandID::previousTab},
};

std::optional<KeyboardShortcutBinding> asBinding(QKeyCombination chord)
{
    const QKeyEvent press(QEvent::KeyPress, chord.key(), chord.keyboardModifiers());
    return KeyboardShortcutBinding::fromEvent(press, KeyboardShortcutBinding::ScanCodes::none);
}

QKeyCombination withoutKeypad(QKeyCombination chord)
{
    return QKeyCombination(chord.keyboardModifiers() & ~Qt::KeypadModifier, chord.key());
}

} // namespace

QList<QKeyCombination> habitKeys(CommandID command)
{
    QList<QKeyCombination> keys;
    for (const HabitKey &habit : kHabitKeys) {
        if (habit.command == command)
            keys << habit.chord;
    }
    return keys;
}

std::optional<CommandID> habitCommand(QKeyCombination chord, const BindingInForce &bindingInForce)
{
    const QKeyCombination plain = withoutKeypad(chord);
    const auto habit = std::ranges::find(kHabitKeys, plain, &HabitKey::chord);
    if (habit == std::end(kHabitKeys))
        return std::nullopt;
    if (const std::optional<KeyboardShortcutBinding> binding = asBinding(plain); binding && bindingInForce) {
        for (const CommandID command : allCases<CommandID>()) {
            if (bindingInForce(command) == binding)
                return std::nullopt;
        }
    }
    return habit->command;
}

QList<QKeySequence> habitAccelerators(CommandID command, const BindingInForce &bindingInForce)
{
    QList<QKeySequence> chords;
    for (const QKeyCombination habit : habitKeys(command)) {
        if ((habit.keyboardModifiers() & Qt::ControlModifier) && habitCommand(habit, bindingInForce) == command)
            chords << QKeySequence(habit);
    }
    return chords;
}

std::optional<CommandID> habitCommand(QKeyCombination chord, const ShortcutSettings &settings)
{
    const std::optional<CommandID> command =
        habitCommand(chord, [&settings](CommandID other) { return settings.binding(other); });
    const std::optional<KeyboardShortcutBinding> binding = asBinding(withoutKeypad(chord));
    if (command && binding && settings.functionKeyCommand(binding->key, binding->modifiers))
        return std::nullopt;
    return command;
}

QString commandKeyText(CommandID command, const KeyNaming &naming, NamedKeys keys)
{
    const auto named = [](const std::optional<KeyboardShortcutBinding> &binding) { return binding && !binding->key.isEmpty(); };
    const auto withControl = [](QKeyCombination chord) { return bool(chord.keyboardModifiers() & Qt::ControlModifier); };
    const std::optional<KeyboardShortcutBinding> inForce = naming.bindingInForce ? naming.bindingInForce(command) : std::nullopt;
    if (named(inForce) && (inForce->modifiers & KeyboardShortcutBinding::control))
        return keys == NamedKeys::any ? inForce->displayString() : QString();
    if (named(naming.own))
        return naming.own->displayString();
    for (const QKeyCombination habit : habitKeys(command)) {
        if (keys == NamedKeys::withoutControl && withControl(habit))
            continue;
        if (habitCommand(habit, naming.bindingInForce) != command)
            continue;
        const std::optional<KeyboardShortcutBinding> binding = asBinding(habit);
        if (binding && naming.functionKeyTaken && naming.functionKeyTaken(*binding))
            continue;
        return QKeySequence(habit).toString(QKeySequence::NativeText);
    }
    return named(inForce) ? inForce->displayString() : QString();
}

QString commandKeyText(CommandID command, const ShortcutSettings &settings)
{
    KeyNaming naming;
    if (const auto own = settings.overrides().constFind(rawValue(command)); own != settings.overrides().cend())
        naming.own = *own;
    naming.bindingInForce = [&settings](CommandID other) { return settings.binding(other); };
    naming.functionKeyTaken = [&settings](const KeyboardShortcutBinding &binding) {
        return settings.functionKeyCommand(binding.key, binding.modifiers).has_value();
    };
    return commandKeyText(command, naming);
}

} // namespace wf
