#pragma once

#include "window/FileContextMenuModel.h"

#include "ui/widgets/MenuKeyboard.h"

#include <QtWidgets/QWidget>

namespace wf {

/// One button of a menu's quick-action bar: 50 px high, the symbol at 16 px in a 20 px frame
/// 4 px above a 14 px line of the title (11 medium), followed by "chevron.down" when the action
/// has submenu items; red for a destructive action, else the text colour. Under the pointer it
/// sits on a radius-8 fill of the secondary text colour at 12 %. A click opens the action's
/// flyout ("quick-" + its kind, on the left where it fits) when it has submenu items, else runs
/// its handler; the button never closes the menu itself. Its object name is "quick-" + the
/// kind's raw value; its help, when it has one, is its tooltip and what it is read as. The
/// keyboard's highlight is the pointer's; Right, Return and Space open its flyout with the
/// keyboard in it. GUI thread.
class QuickActionButton : public QWidget, public MenuItemView
{
    Q_OBJECT
public:
    static constexpr int kHeight = 50;

    explicit QuickActionButton(FileContextMenuModel::QuickAction action, QWidget *parent = nullptr);

    const FileContextMenuModel::QuickAction &action() const { return m_action; }
    bool isHovered() const { return m_hovered; }
    /// Whether the button draws the chevron of a flyout.
    bool hasFlyout() const { return bool(m_action.submenuItems); }
    /// The flyout's id: "quick-" + the kind's raw value.
    QString flyoutID() const;
    /// What a click does.
    void click();

    /// Its help where it has one, else its title.
    QString menuItemText() const override { return m_action.help.isEmpty() ? m_action.title : m_action.help; }
    QString menuItemShortcut() const override { return m_action.shortcut; }
    bool opensSubmenu() const override { return hasFlyout(); }
    void setMenuHighlighted(bool highlighted) override;
    bool isMenuHighlighted() const override { return m_hovered; }
    void activateMenuItem() override { click(); }
    bool openSubmenu() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    FileContextMenuModel::QuickAction m_action;
    bool m_hovered = false;
};

/// The row of quick-action buttons at the top of a menu, each an equal share of the width;
/// padding 10 left, right and bottom, none on top. GUI thread.
class QuickActionBar : public QWidget
{
    Q_OBJECT
public:
    explicit QuickActionBar(const QList<FileContextMenuModel::QuickAction> &actions, QWidget *parent = nullptr);

    QList<QuickActionButton *> buttons() const { return m_buttons; }

private:
    QList<QuickActionButton *> m_buttons;
};

} // namespace wf
