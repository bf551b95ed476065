#pragma once

#include "settings/CommandID.h"
#include "settings/KeyboardShortcutBinding.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <map>
#include <optional>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// The person's own keyboard shortcuts: a binding per command in place of its default, and
/// the map by which special keys pressed alone run commands in file views. Kept in the
/// settings store, read once at creation (a change another process writes is seen at the
/// next start). Every saved change raises version() by one; the menus, command buttons and
/// global hotkeys follow versionChanged. GUI thread only.
class ShortcutSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int version READ version NOTIFY versionChanged)

public:
    using SpecialKey = KeyboardShortcutBinding::SpecialKey;
    using FunctionKeyMap = std::map<SpecialKey, CommandID>;

    static constexpr const char *kOverridesKey = "Wrenfold.shortcuts.v1";
    static constexpr const char *kFunctionKeysEnabledKey = "Wrenfold.functionKeys.enabled.v1";
    static constexpr const char *kFunctionKeyMapKey = "Wrenfold.functionKeys.map.v1";

    /// Loads from `defaults` (not owned; it must outlive the store), repairing a chord stored
    /// for two commands.
    explicit ShortcutSettings(platform::DefaultsStore *defaults, QObject *parent = nullptr);

    /// The store over the process's settings store.
    static ShortcutSettings &shared();

    /// The person's bindings by command identifier; a command without an entry uses its
    /// default shortcut. The empty binding means "no shortcut". Entries of identifiers no
    /// command has are kept and written back, never used.
    const QHash<QString, KeyboardShortcutBinding> &overrides() const { return m_overrides; }

    /// Goes up by one with every saved change; what shows a shortcut renews it then.
    int version() const { return m_version; }

    /// The shortcut in force: the person's binding for the command, else defaultShortcut(),
    /// else none.
    std::optional<KeyboardShortcutBinding> binding(CommandID command) const;

    /// The first command, in declaration order, whose binding in force is `chord`: a
    /// command the person moved elsewhere no longer answers to its default.
    std::optional<CommandID> commandBoundTo(const KeyboardShortcutBinding &chord) const;

    /// Whether no command's binding converts to a menu accelerator.
    bool isBlank() const;

    /// The command that would lose `binding` if it went to `command`, with the binding it
    /// would be left with (none: no shortcut).
    struct Conflict {
        CommandID command;
        std::optional<KeyboardShortcutBinding> fallback;
    };
    std::optional<Conflict> conflict(const KeyboardShortcutBinding &binding, CommandID command) const;

    /// Why `binding` cannot go to `command`: a chord the desktop or the menu bar keeps, or one a
    /// system-wide command cannot grab. An empty text means the chord is refused without a
    /// word (a system-wide command's chord without Ctrl or Meta).
    struct Refusal {
        QString text;
    };
    std::optional<Refusal> refusal(const KeyboardShortcutBinding &binding, CommandID command) const;

    /// Gives `binding` to `command`. Every other command holding it goes back to its default
    /// when that was the person's choice and the default is free, else is left without a
    /// shortcut. Does nothing for a refused chord or one the command has already.
    void setBinding(const KeyboardShortcutBinding &binding, CommandID command);
    /// Leaves the command without a shortcut, its default hidden.
    void clearBinding(CommandID command);
    /// Every command back on its default.
    void resetToDefaults();
    /// Every command without a shortcut, the system-wide ones too.
    void clearAll();

    /// Whether special keys pressed alone run the commands functionKeyMap() gives them.
    bool functionKeysEnabled() const { return m_functionKeysEnabled; }
    /// A change that changes nothing saves nothing and raises no version, here and below.
    void setFunctionKeysEnabled(bool enabled);
    const FunctionKeyMap &functionKeyMap() const { return m_functionKeyMap; }
    /// Sets the key's command, or with none takes the key out of the map.
    void setFunctionKey(SpecialKey key, std::optional<CommandID> command);
    /// The standard map back; the switch stays as it is.
    void resetFunctionKeys();
    /// Tab switchPane, F3 quickLook, F5 copyToOtherPane, F6 moveToOtherPane, F7 newFolder,
    /// F8 moveToTrash.
    static const FunctionKeyMap &defaultFunctionKeyMap();

    /// The command the map gives the special key `key`, only with no modifiers and while the
    /// map is on; none otherwise.
    std::optional<CommandID> functionKeyCommand(const QString &key, int modifiers) const;

    /// switchPaneBackward for a chord with Shift that no command is bound to and that,
    /// without Shift, is the binding in force of switchPane (itself without Shift); none
    /// otherwise. A command bound to the Shift chord itself wins over this fallback.
    std::optional<CommandID> shiftedCommand(const QString &key, int modifiers) const;

    /// Back to nothing stored: no overrides, the standard map, the keys off (raising the
    /// version when anything changed).
    void resetForTesting();

Q_SIGNALS:
    void versionChanged(int version);

private:
    using Plan = std::map<CommandID, KeyboardShortcutBinding>;

    Plan assignmentPlan(const KeyboardShortcutBinding &binding, CommandID command) const;
    void applyPlan(const Plan &plan);
    void loadOverrides();
    void loadFunctionKeys();
    void saveOverrides();
    void saveFunctionKeyMap();
    void bumpVersion();

    platform::DefaultsStore *m_defaults;
    QHash<QString, KeyboardShortcutBinding> m_overrides;
    FunctionKeyMap m_functionKeyMap;
    bool m_functionKeysEnabled = false;
    int m_version = 0;
};

} // namespace wf
