#pragma once

#include "app/CommandID.h"
#include "settings/KeyboardShortcutBinding.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// The person's own keyboard shortcuts. GUI thread only.
// TODO(stand-in): overrides live in memory only (no persistence) and nothing records them
// yet (the recorder of the settings window); the function-key map comes with them.
class ShortcutSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int version READ version NOTIFY versionChanged)

public:
    static ShortcutSettings &shared();

    /// The person's bindings by command identifier; a command without an entry uses its
    /// default shortcut.
    const QHash<QString, KeyboardShortcutBinding> &overrides() const { return m_overrides; }

    /// Records or removes the person's binding for a command. A call that changes nothing
    /// raises no version.
    void setOverride(CommandID command, const KeyboardShortcutBinding &binding);
    void removeOverride(CommandID command);

    /// Goes up by one whenever the shortcut settings change; what shows a shortcut renews it then.
    int version() const { return m_version; }

    /// The shortcut in force: the person's binding for the command, else defaultShortcut(),
    /// else none.
    std::optional<KeyboardShortcutBinding> binding(CommandID command) const;

    /// Drops every override (raising the version when there were any).
    void resetForTesting();

Q_SIGNALS:
    void versionChanged(int version);

private:
    void bumpVersion();

    QHash<QString, KeyboardShortcutBinding> m_overrides;
    int m_version = 0;
};

} // namespace wf
