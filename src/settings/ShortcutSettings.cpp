#include "settings/ShortcutSettings.h"

namespace wf {

ShortcutSettings &ShortcutSettings::shared()
{
    static ShortcutSettings *settings = new ShortcutSettings;
    return *settings;
}

void ShortcutSettings::setOverride(CommandID command, const KeyboardShortcutBinding &binding)
{
    const QString id = rawValue(command);
    const auto found = m_overrides.constFind(id);
    if (found != m_overrides.cend() && *found == binding)
        return;
    m_overrides.insert(id, binding);
    bumpVersion();
}

void ShortcutSettings::removeOverride(CommandID command)
{
    if (m_overrides.remove(rawValue(command)))
        bumpVersion();
}

std::optional<KeyboardShortcutBinding> ShortcutSettings::binding(CommandID command) const
{
    const auto found = m_overrides.constFind(rawValue(command));
    if (found != m_overrides.cend())
        return *found;
    return defaultShortcut(command);
}

std::optional<CommandID> ShortcutSettings::commandBoundTo(const KeyboardShortcutBinding &chord) const
{
    for (const CommandID command : allCases<CommandID>()) {
        if (binding(command) == chord)
            return command;
    }
    return std::nullopt;
}

void ShortcutSettings::setFunctionKeysEnabled(bool enabled)
{
    if (m_functionKeysEnabled == enabled)
        return;
    m_functionKeysEnabled = enabled;
    bumpVersion();
}

void ShortcutSettings::setFunctionKeyMap(FunctionKeyMap map)
{
    if (m_functionKeyMap == map)
        return;
    m_functionKeyMap = std::move(map);
    bumpVersion();
}

std::optional<CommandID> ShortcutSettings::functionKeyCommand(const QString &key, int modifiers) const
{
    if (modifiers != 0 || !m_functionKeysEnabled)
        return std::nullopt;
    const std::optional<SpecialKey> special = fromRawValue<SpecialKey>(key);
    if (!special)
        return std::nullopt;
    const auto found = m_functionKeyMap.find(*special);
    if (found == m_functionKeyMap.end())
        return std::nullopt;
    return found->second;
}

std::optional<CommandID> ShortcutSettings::shiftedCommand(const QString &key, int modifiers) const
{
    if (!(modifiers & KeyboardShortcutBinding::shift) || commandBoundTo({key, modifiers}))
        return std::nullopt;
    const std::optional<KeyboardShortcutBinding> forward = binding(CommandID::switchPane);
    const KeyboardShortcutBinding unshifted{key, modifiers & ~KeyboardShortcutBinding::shift};
    if (!forward || *forward != unshifted)
        return std::nullopt;
    return CommandID::switchPaneBackward;
}

void ShortcutSettings::resetForTesting()
{
    if (m_overrides.isEmpty() && m_functionKeyMap.empty() && !m_functionKeysEnabled)
        return;
    m_overrides.clear();
    m_functionKeyMap.clear();
    m_functionKeysEnabled = false;
    bumpVersion();
}

void ShortcutSettings::bumpVersion()
{
    ++m_version;
    Q_EMIT versionChanged(m_version);
}

} // namespace wf
