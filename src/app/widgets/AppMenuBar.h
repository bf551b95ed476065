#pragma once

#include "app/widgets/AppCommands.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QMenuBar>

namespace wf {

class AppState;
class CommandButton;
class KeyNamingMenu;

/// The menu bar of one browser window: File, Edit, View (with Panes), Go, Window and Help, acting
/// on that window's state. It mirrors AppCommands onto actions it keeps for the window's life:
/// the command items are the window's own CommandButtons (so each chord has one action in the
/// window), the other items are its own. Titles, availability, checks and shortcuts follow the
/// change signals of what the menus read, also while every menu is closed, because a disabled
/// action's shortcut does not fire; the hidden-files setting and the updater are read when a
/// menu is about to show. A desktop with a global menu takes the bar over by itself. GUI thread.
class AppMenuBar : public QMenuBar
{
    Q_OBJECT

public:
    /// Builds the menus of `window` on `state`, taking the CommandButtons among the window's
    /// actions for the command items.
    AppMenuBar(AppState *state, QWidget *window);
    ~AppMenuBar() override;

    /// The action of an item (AppCommands::Item::id) or of the separator before a section
    /// ("separator:<section id>"); null for any other id.
    QAction *itemAction(const QString &id) const;

    /// Computes the menus again and mirrors them onto the actions.
    void sync();

private:
    void build();
    void addSections(QMenu *menu, const std::vector<AppCommands::Section> &sections);
    QAction *makeItemAction(const AppCommands::Item &item);
    void perform(const AppCommands::Item &item);
    /// Follows the panes and tabs the menus read now.
    void observe();

    struct Shown {
        QString title;
        bool enabled = false;
        std::optional<bool> checked;
        QList<QKeySequence> shortcuts;
        QString keyText;
    };

    QPointer<AppState> m_state;
    /// The window's command actions by identifier.
    // Guarded: the window deletes its buttons before its menu bar.
    QHash<QString, QPointer<CommandButton>> m_buttons;
    QHash<QString, QPointer<QAction>> m_actions;
    QHash<QString, QAction *> m_separators;
    /// Every menu and submenu, children of the bar.
    QList<QPointer<KeyNamingMenu>> m_menus;
    /// What the latest sync computed, by item id; an item missing here is not shown now.
    QHash<QString, Shown> m_shown;
    QList<QMetaObject::Connection> m_observed;
};

} // namespace wf
