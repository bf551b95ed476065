// The keys a pane's file views leave to the window's commands: chords matched against the
// shortcuts in force, and the function-key map.

#include "browser/widgets/BrowserView.h"

#include "app/AppState.h"
#include "window/CommandReadiness.h"
#include "settings/HabitKeys.h"
#include "app/widgets/CommandContext.h"
#include "app/widgets/WindowOpener.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "platform/Beep.h"
#include "settings/ShortcutSettings.h"
#include "browser/PaneLayout.h"

#include <QtGui/QKeyEvent>

namespace wf {

namespace {

using Binding = KeyboardShortcutBinding;

/// The context of the pane's window, opening windows through the opener the first shown
/// window handed over; none without a window or before that hand-over.
std::optional<CommandContext> windowContext(const BrowserState &state)
{
    auto *app = qobject_cast<AppState *>(state.host());
    const WindowOpenerBridge::OpenWindowAction open = WindowOpenerBridge::shared().openWindow();
    if (!app || !open)
        return std::nullopt;
    return CommandContext(app, [open](const QString &scene) {
        if (scene == QLatin1String("browser"))
            open(std::nullopt);
        else
            WindowOpener::open(scene);
    });
}

bool needsSecondPane(CommandID command)
{
    switch (command) {
    case CommandID::copyToOtherPane:
    case CommandID::moveToOtherPane:
    case CommandID::switchPane:
    case CommandID::switchPaneBackward:
        return true;
    default:
        return false;
    }
}

/// Runs the command in the pane's window when the window allows it, else beeps; false only
/// without a window to run it in.
bool performIfAvailable(CommandID command, BrowserState &state)
{
    const std::optional<CommandContext> context = windowContext(state);
    if (!context)
        return false;
    if (context->isEnabled(command))
        context->perform(command);
    else
        platform::beep();
    return true;
}

} // namespace

bool BrowserView::handleShortcutKey(const KeyboardShortcutBinding &binding, BrowserState &state)
{
    const ShortcutSettings &shortcuts = ShortcutSettings::shared();
    std::optional<CommandID> command = shortcuts.shiftedCommand(binding.key, binding.modifiers);
    if (!command) {
        if (binding.modifiers & Binding::control)
            return false;
        // Typed letters are the view's own (type to select), with or without Shift.
        if (!(binding.modifiers & (Binding::alt | Binding::meta)) && !binding.specialKey())
            return false;
        command = shortcuts.commandBoundTo(binding);
        if (!command)
            return false;
    }
    return performIfAvailable(*command, state);
}

bool BrowserView::handleHabitKey(QKeyCombination chord, BrowserState &state)
{
    if (chord.keyboardModifiers() & Qt::ControlModifier)
        return false;
    const std::optional<CommandID> command = habitCommand(chord, ShortcutSettings::shared());
    return command && performIfAvailable(*command, state);
}

bool BrowserView::handleNavigationKey(const QKeyEvent &event, BrowserState &state)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (event.key() == Qt::Key_Backspace && modifiers == Qt::NoModifier) {
        if (state.backStack().isEmpty())
            return false;
        state.goBack();
        return true;
    }
    if (modifiers != Qt::AltModifier)
        return false;
    const std::optional<CommandID> command = habitCommand(event.keyCombination(), ShortcutSettings::shared());
    if (!command
        || (*command != CommandID::goBack && *command != CommandID::goForward && *command != CommandID::goUp
            && *command != CommandID::goHome))
        return false;
    return performIfAvailable(*command, state);
}

bool BrowserView::handlePlainKey(const KeyboardShortcutBinding &binding, BrowserState &state)
{
    const ShortcutSettings &shortcuts = ShortcutSettings::shared();
    const bool shiftOnly = binding.modifiers == Binding::shift;
    std::optional<CommandID> command = shortcuts.functionKeyCommand(binding.key, binding.modifiers);
    if (!command) {
        const std::optional<Binding::SpecialKey> special = binding.specialKey();
        if (!shiftOnly || !shortcuts.functionKeysEnabled() || !special)
            return false;
        const auto mapped = shortcuts.functionKeyMap().find(*special);
        if (mapped == shortcuts.functionKeyMap().end() || mapped->second != CommandID::switchPane)
            return false;
        command = CommandID::switchPane;
    }
    const std::optional<CommandContext> context = windowContext(state);
    if (!context)
        return false;
    if (*command == CommandID::switchPane && shiftOnly)
        command = CommandID::switchPaneBackward;
    if (needsSecondPane(*command) && context->appState->paneLayout() == PaneLayout::single)
        return false;
    // A command waiting for its feature answers its function key as its greyed menu item
    // does; any other refusal is the command's own.
    if (!isReady(*command, context->appState))
        platform::beep();
    else
        context->perform(*command);
    return true;
}

} // namespace wf
