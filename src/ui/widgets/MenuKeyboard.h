#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <optional>

class QKeyEvent;

namespace wf {

/// A row of one of the menus and lists the app draws itself, as the keyboard and assistive
/// tools reach it. The row is a QWidget that also derives from this; assistive tools read it as
/// a menu item of the popup that holds it (a list item when that popup is a list), with its
/// title, its shortcut as accelerator, its check when it has one, disabled while the widget is.
/// The keyboard's highlight and the pointer's are one: a row shows either the same way. GUI
/// thread.
class MenuItemView
{
public:
    /// Makes sure assistive tools will read the row as one, before it is first asked for.
    MenuItemView();
    virtual ~MenuItemView() = default;

    /// The row's title, what it is read as and what type-ahead matches.
    virtual QString menuItemText() const = 0;
    /// The shortcut the row shows; empty when none.
    virtual QString menuItemShortcut() const { return {}; }
    /// Whether the row is checked; none for a row that cannot be.
    virtual std::optional<bool> menuItemChecked() const { return std::nullopt; }
    /// Whether choosing the row opens a submenu beside the menu.
    virtual bool opensSubmenu() const { return false; }

    /// Shows the row highlighted (as under the pointer), or not.
    virtual void setMenuHighlighted(bool highlighted) = 0;
    virtual bool isMenuHighlighted() const = 0;
    /// What Return does on the row: what a click on it does.
    virtual void activateMenuItem() = 0;
    /// Opens the row's submenu and moves the keyboard into it; false when it has none.
    virtual bool openSubmenu() { return false; }
};

/// The keyboard of one popup the app draws itself, and what assistive tools are told of it.
/// The popup (the host) holds its rows (MenuItemView widgets) anywhere below it; they are taken
/// in the order they are laid out, top to bottom, then leading to trailing, visible ones only.
/// One row at most is highlighted: the pointer's, or the one the keys moved to. Up and Down
/// move over the enabled rows, wrapping, Home and End go to the first and the last, Return,
/// Enter and Space choose, Right opens a submenu, and a letter moves to the next row whose
/// title starts with it. Escape, Left and every other key are the host's. The host is read by
/// assistive tools as a menu, or a list, of its rows (installMenuAccessibility()). GUI thread.
class MenuKeyboard
{
public:
    enum class Role { menu, list };
    /// Which keys a host takes: a host whose keys go to a text field first leaves it Home,
    /// End, Space and letters.
    enum class Keys { all, besideTextField };

    explicit MenuKeyboard(QWidget *host, Role role = Role::menu);
    ~MenuKeyboard();
    MenuKeyboard(const MenuKeyboard &) = delete;
    MenuKeyboard &operator=(const MenuKeyboard &) = delete;

    QWidget *host() const { return m_host; }
    Role role() const { return m_role; }

    /// The rows in order.
    QList<MenuItemView *> items() const;
    static QList<MenuItemView *> itemsOf(const QWidget *host);
    /// The highlighted row; none.
    MenuItemView *current() const;
    /// Highlights `item` (none: no row) and no other row of the host, keeps it in view in a
    /// scrolling host, and announces it to assistive tools as the focused item.
    void setCurrent(MenuItemView *item);

    /// Acts on a key pressed in the host; true when it was one of the keys above.
    bool handleKey(QKeyEvent *event, Keys keys = Keys::all);

    /// Tells assistive tools that the host opened (a menu's start, its showing, its focus) or
    /// closed.
    void announceShown();
    void announceHidden();

    /// The keyboard of the host that holds `widget`; none.
    static MenuKeyboard *of(const QWidget *widget);

private:
    /// The enabled row `step` rows from the current one, wrapping; from none, the first
    /// (step 1) or the last (step -1).
    MenuItemView *neighbour(int step) const;
    MenuItemView *startingWith(const QString &text) const;

    QPointer<QWidget> m_host;
    Role m_role;
};

/// The widget a row is.
QWidget *widgetOf(MenuItemView *item);
const QWidget *widgetOf(const MenuItemView *item);

} // namespace wf
