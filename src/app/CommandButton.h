#pragma once

#include "settings/CommandID.h"

#include <QtGui/QAction>

#include <functional>
#include <optional>

namespace wf {

/// The menu item of one command in one context: its title, whether it can be used, and the
/// shortcut in force, which is what makes the shortcut work in the window while no menu is
/// open. Triggering it performs the command. The creator hands in how to perform the command
/// and whether it can be used now (normally CommandContext::perform and isEnabled, with rules
/// of the menu's own). GUI thread only.
///
/// Only a binding with Ctrl becomes the accelerator: Space, Return, Shift+Delete or any chord
/// the person records without Ctrl stay with the file views' key handling, and the item shows
/// no shortcut. The accelerator answers in its window (Qt::WindowShortcut), so a focused text
/// field keeps Ctrl+C, Ctrl+V and Ctrl+A through Qt's shortcut override.
///
/// When the shortcut settings change, the item takes its new shortcut at once (the old chord
/// stops working) and renews its objectName, "<identifier>#<settings version>".
class CommandButton : public QAction
{
    Q_OBJECT

public:
    using Perform = std::function<void(CommandID)>;
    using IsEnabled = std::function<bool(CommandID)>;
    using Shortcuts = std::function<QList<QKeySequence>(CommandID)>;

    /// `dynamicTitle` replaces the command's title where a menu needs other wording.
    CommandButton(CommandID command, Perform perform, IsEnabled isEnabled, QObject *parent,
                  std::optional<QString> dynamicTitle = std::nullopt);

    CommandID command() const { return m_command; }

    /// Asks isEnabled again and takes the shortcut in force; menus call it before they show.
    void refresh();

    /// Hands availability and the accelerators to a menu bar that decides them over all its
    /// items (a chord goes to the first item that claims it only), then refreshes. Empty rules
    /// give the item back its creator's availability and its binding in force.
    void setRules(IsEnabled isEnabled, Shortcuts shortcuts);

private:
    void applyShortcut();

    CommandID m_command;
    Perform m_perform;
    IsEnabled m_isEnabled;
    IsEnabled m_ruleIsEnabled;
    Shortcuts m_ruleShortcuts;
};

} // namespace wf
