#pragma once

#include "settings/CommandID.h"
#include "browser/PaneLayout.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtGui/QKeySequence>

#include <functional>
#include <optional>
#include <vector>

namespace wf {

class AppState;

/// What the menu bar of a browser window shows: its menus, their sections and items, with each
/// item's title, availability, check mark and shortcut, computed from the window's state (or
/// none) and a few settings. Pure: it makes no widgets and keeps nothing; the menu bar mirrors
/// it onto actions it keeps. GUI thread (it reads the window's models).
///
/// Items are catalogue commands (carried out by CommandContext) or plain items of the menu bar
/// itself: the layout toggles, the nine tab items and the desktop's standard items (Close
/// Window, Quit, Settings…, Help, Check for Updates…, About). AirDrop, Utilities and iCloud
/// Drive have no counterpart on Linux and are left out.
class AppCommands
{
    Q_DECLARE_TR_FUNCTIONS(AppCommands)

public:
    /// What choosing a plain item does.
    enum class Action { command, submenu, paneLayout, selectTab, closeWindow, quit, settings, help, checkForUpdates, about };

    struct Item;
    struct Section {
        /// Stable among rebuilds: "<menu>.<n>", n counting from 1 over the sections the menu can have.
        QString id;
        std::vector<Item> items;
    };
    struct Item {
        /// Stable among rebuilds: a command's identifier, "layout.<raw value>", "tab<index>" or
        /// "app.<name>" for the standard items.
        QString id;
        Action action = Action::command;
        std::optional<CommandID> command;
        std::optional<PaneLayout> layout;
        int tabIndex = -1;
        QString title;
        bool enabled = true;
        /// Only the layout toggles are checkable.
        std::optional<bool> checked;
        /// Empty when the item has none; a chord goes to the first item, in menu order, that
        /// claims it.
        QList<QKeySequence> shortcuts;
        /// A command's key that the file views answer, named in the item's shortcut column
        /// while it has no accelerator (F2 for Rename, Space for Quick Look): as an accelerator
        /// it would take the key from every view and field of the window. Empty for none.
        QString keyText;
        /// Set for a submenu ("Panes"), whose items these sections hold.
        std::vector<Section> submenu;
    };
    struct Menu {
        QString id;
        QString title;
        std::vector<Section> sections;
    };

    /// Everything the menus read besides the window's state.
    struct Inputs {
        /// The window's state; none, for example while no browser window is meant.
        AppState *appState = nullptr;
        /// "Wrenfold.settings.devtools.terminalSync": shows Link Terminal in Go.
        bool terminalSync = false;
        /// "Wrenfold.settings.devtools.embeddedTerminal": shows the terminal panel item in View.
        bool embeddedTerminal = false;
        /// Whether the Drawer's button shows at the screen edge.
        bool showsRail = false;
        /// "Wrenfold.settings.showHiddenFiles".
        bool showHiddenFiles = false;
        bool canCheckForUpdates = false;
        QString appName = QStringLiteral("Wrenfold");
        /// The person's bindings by command identifier.
        QHash<QString, KeyboardShortcutBinding> overrides;
        /// A command's binding when the person set none.
        std::function<std::optional<KeyboardShortcutBinding>(CommandID)> defaults = defaultShortcut;
        /// Whether the function-key map gives a key a command of its own; none gives none.
        std::function<bool(const KeyboardShortcutBinding &)> functionKeyTaken;

        /// The current values for `state`: the settings store, the Drawer, the updater, the
        /// shortcut settings and the application's name.
        static Inputs current(AppState *state);
        /// The override for the command when there is one (then the default is not asked),
        /// else its default.
        std::optional<KeyboardShortcutBinding> binding(CommandID command) const;
    };

    /// The six menus, File, Edit, View, Go, Window and Help; a section with nothing to show
    /// is left out.
    static std::vector<Menu> menus(const Inputs &inputs);

    /// The availability of a File command: the close commands follow the tabs that can close
    /// (Close Tab always can), every other asks CommandContext.
    static bool isFileCommandEnabled(CommandID command, AppState *state);

    /// Ctrl+Alt+N for tab item N (1 to 9), or none when some command's binding in force is
    /// exactly that chord.
    static std::optional<QKeySequence> tabShortcut(int number, const Inputs &inputs);

    /// The display name, else the application name, else "Wrenfold".
    static QString appName(const QString &displayName, const QString &applicationName);
    static QString appName();

    /// Where "<app name> Help" leads: the maker's site, "/docs".
    static QUrl documentationURL();

    /// The item with `id` among `menus`, submenus included; null when none has it.
    static const Item *find(const std::vector<Menu> &menus, const QString &id);
};

} // namespace wf
