#pragma once

#include "app/CommandID.h"
#include "settings/KeyboardShortcutBinding.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <map>
#include <optional>

namespace wf {

/// The person's own keyboard shortcuts. GUI thread only.
// TODO(stand-in): overrides and the function-key map live in memory only (no persistence)
// and nothing records them yet (the recorder of the settings window).
class ShortcutSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int version READ version NOTIFY versionChanged)

public:
    using SpecialKey = KeyboardShortcutBinding::SpecialKey;
    using FunctionKeyMap = std::map<SpecialKey, CommandID>;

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

    /// The first command, in declaration order, whose binding in force is `chord`: a
    /// command the person moved elsewhere no longer answers to its default.
    std::optional<CommandID> commandBoundTo(const KeyboardShortcutBinding &chord) const;

    /// Whether special keys pressed alone run the commands functionKeyMap() gives them.
    bool functionKeysEnabled() const { return m_functionKeysEnabled; }
    void setFunctionKeysEnabled(bool enabled);
    const FunctionKeyMap &functionKeyMap() const { return m_functionKeyMap; }
    void setFunctionKeyMap(FunctionKeyMap map);

    /// The command the map gives the special key `key`, only with no modifiers and while the
    /// map is on; none otherwise.
    std::optional<CommandID> functionKeyCommand(const QString &key, int modifiers) const;

    /// switchPaneBackward for a chord with Shift that no command is bound to and that,
    /// without Shift, is the binding in force of switchPane (itself without Shift); none
    /// otherwise. A command bound to the Shift chord itself wins over this fallback.
    std::optional<CommandID> shiftedCommand(const QString &key, int modifiers) const;

    /// Drops every override and the function-key map, and turns the map off (raising the
    /// version when anything changed).
    void resetForTesting();

Q_SIGNALS:
    void versionChanged(int version);

private:
    void bumpVersion();

    QHash<QString, KeyboardShortcutBinding> m_overrides;
    FunctionKeyMap m_functionKeyMap;
    bool m_functionKeysEnabled = false;
    int m_version = 0;
};

} // namespace wf
