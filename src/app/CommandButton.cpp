#include "app/CommandButton.h"

#include "settings/HabitKeys.h"
#include "settings/ShortcutSettings.h"

namespace wf {

CommandButton::CommandButton(CommandID command, Perform perform, IsEnabled isEnabled, QObject *parent,
                             std::optional<QString> dynamicTitle)
    : QAction(parent)
    , m_command(command)
    , m_perform(std::move(perform))
    , m_isEnabled(std::move(isEnabled))
{
    setText(dynamicTitle.value_or(title(command)));
    setShortcutContext(Qt::WindowShortcut);
    connect(this, &QAction::triggered, this, [this] {
        if (m_perform)
            m_perform(m_command);
    });
    connect(&ShortcutSettings::shared(), &ShortcutSettings::versionChanged, this, &CommandButton::applyShortcut);
    refresh();
}

void CommandButton::refresh()
{
    const IsEnabled &isEnabled = m_ruleIsEnabled ? m_ruleIsEnabled : m_isEnabled;
    setEnabled(!isEnabled || isEnabled(m_command));
    applyShortcut();
}

void CommandButton::setRules(IsEnabled isEnabled, Shortcuts shortcuts)
{
    m_ruleIsEnabled = std::move(isEnabled);
    m_ruleShortcuts = std::move(shortcuts);
    refresh();
}

void CommandButton::applyShortcut()
{
    const ShortcutSettings &settings = ShortcutSettings::shared();
    const std::optional<KeyboardShortcutBinding> binding = settings.binding(m_command);
    if (m_ruleShortcuts) {
        setShortcuts(m_ruleShortcuts(m_command));
    } else {
        QList<QKeySequence> chords;
        if (binding && (binding->modifiers & KeyboardShortcutBinding::control))
            chords = binding->keyboardShortcuts();
        chords << habitAccelerators(m_command, [&settings](CommandID command) { return settings.binding(command); });
        setShortcuts(chords);
    }
    setObjectName(rawValue(m_command) + QLatin1Char('#') + QString::number(settings.version()));
}

} // namespace wf
