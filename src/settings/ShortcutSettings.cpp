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

void ShortcutSettings::resetForTesting()
{
    if (m_overrides.isEmpty())
        return;
    m_overrides.clear();
    bumpVersion();
}

void ShortcutSettings::bumpVersion()
{
    ++m_version;
    Q_EMIT versionChanged(m_version);
}

} // namespace wf
