#include "app/widgets/WindowHistoryKeys.h"

#include "app/AppState.h"
#include "settings/HabitKeys.h"
#include "app/widgets/CommandContext.h"
#include "browser/BrowserState.h"
#include "browser/widgets/EmptyStateKeyCatcher.h"
#include "platform/Beep.h"
#include "settings/ShortcutSettings.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>

namespace wf {

WindowHistoryKeys::WindowHistoryKeys(QWidget *window, AppState *state)
    : QObject(window)
    , m_window(window)
    , m_state(state)
{
    // Before any widget's own handling: a button or a list would take Alt+Left as an arrow.
    qApp->installEventFilter(this);
}

std::optional<CommandID> WindowHistoryKeys::historyCommand(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (event.key() == Qt::Key_Backspace && modifiers == Qt::NoModifier)
        return CommandID::goBack;
    if (modifiers != Qt::AltModifier)
        return std::nullopt;
    const std::optional<CommandID> command = habitCommand(event.keyCombination(), ShortcutSettings::shared());
    if (command == CommandID::goBack || command == CommandID::goForward)
        return command;
    return std::nullopt;
}

std::optional<int> WindowHistoryKeys::tabNumberKey(const QKeyEvent &event, int tabCount)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::AltModifier || event.key() < Qt::Key_1 || event.key() > Qt::Key_9 || tabCount < 1)
        return std::nullopt;
    const int number = event.key() - Qt::Key_0;
    const ShortcutSettings &settings = ShortcutSettings::shared();
    const QString key = QString::number(number);
    for (const CommandID command : allCases<CommandID>()) {
        const std::optional<KeyboardShortcutBinding> binding = settings.binding(command);
        if (binding && binding->key == key && binding->modifiers == KeyboardShortcutBinding::alt)
            return std::nullopt;
    }
    const int index = number == 9 ? tabCount - 1 : number - 1;
    if (index >= tabCount)
        return std::nullopt;
    return index;
}

bool WindowHistoryKeys::widgetKeepsKey(QWidget *widget, const QKeyEvent &event)
{
    if (event.key() == Qt::Key_Backspace && EmptyStateKeyCatcher::takesText(widget))
        return true;
    QKeyEvent probe(QEvent::ShortcutOverride, event.key(), event.modifiers(), event.nativeScanCode(),
                    event.nativeVirtualKey(), event.nativeModifiers(), event.text(), event.isAutoRepeat(),
                    ushort(event.count()));
    probe.ignore();
    QCoreApplication::sendEvent(widget, &probe);
    return probe.isAccepted();
}

bool WindowHistoryKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !m_state)
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // The press is offered to the focus widget first, then to each parent that did not take
    // it: only the first offer is ours to answer.
    QWidget *focus = QApplication::focusWidget();
    if (widget->window() != m_window || (focus && focus != widget))
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (const std::optional<int> tab = tabNumberKey(*key, int(m_state->tabs().size())); tab && !widgetKeepsKey(widget, *key)) {
        m_state->selectTabAt(*tab);
        return true;
    }
    const std::optional<CommandID> command = historyCommand(*key);
    if (!command || widgetKeepsKey(widget, *key))
        return false;
    const CommandContext context(m_state);
    BrowserState *pane = m_state->activeBrowser();
    const bool canGo = pane && (*command == CommandID::goBack ? !pane->backStack().isEmpty() : !pane->forwardStack().isEmpty());
    if (key->key() == Qt::Key_Backspace && !canGo)
        return false;
    if (canGo && context.isEnabled(*command))
        context.perform(*command);
    else
        platform::beep();
    return true;
}

} // namespace wf
