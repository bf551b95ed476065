#include "ui/widgets/MenuKeyboard.h"

#include "platform/TextEquality.h"
#include "ui/widgets/MenuAccessibility.h"

#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QScrollArea>

#include <algorithm>

namespace wf {

namespace {

constexpr char kKeyboardProperty[] = "wf.menuKeyboard";

/// Where a row lies in its host, for the order of the rows.
QPoint placeIn(const QWidget *host, const QWidget *row)
{
    return row->mapTo(host, QPoint(0, 0));
}

void announceFocus(QWidget *widget)
{
    QAccessibleEvent event(widget, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

} // namespace

MenuItemView::MenuItemView()
{
    // Before the row's own constructor names it, which is when its interface is first made.
    installMenuAccessibility();
}

QWidget *widgetOf(MenuItemView *item)
{
    return dynamic_cast<QWidget *>(item);
}

const QWidget *widgetOf(const MenuItemView *item)
{
    return dynamic_cast<const QWidget *>(item);
}

MenuKeyboard::MenuKeyboard(QWidget *host, Role role)
    : m_host(host)
    , m_role(role)
{
    installMenuAccessibility();
    host->setProperty(kKeyboardProperty, QVariant::fromValue(static_cast<void *>(this)));
    adoptMenuHost(host);
}

MenuKeyboard::~MenuKeyboard()
{
    if (m_host)
        m_host->setProperty(kKeyboardProperty, QVariant());
}

MenuKeyboard *MenuKeyboard::of(const QWidget *widget)
{
    for (const QWidget *each = widget; each; each = each->parentWidget()) {
        const QVariant keyboard = each->property(kKeyboardProperty);
        if (keyboard.isValid())
            return static_cast<MenuKeyboard *>(keyboard.value<void *>());
        if (each->isWindow())
            break;
    }
    return nullptr;
}

QList<MenuItemView *> MenuKeyboard::items() const
{
    return m_host ? itemsOf(m_host) : QList<MenuItemView *>();
}

QList<MenuItemView *> MenuKeyboard::itemsOf(const QWidget *host)
{
    QList<std::pair<QPoint, MenuItemView *>> placed;
    for (QWidget *child : host->findChildren<QWidget *>()) {
        auto *item = dynamic_cast<MenuItemView *>(child);
        // A row going away (a menu built again) is hidden before it is deleted.
        if (item && !child->isHidden() && child->isVisibleTo(const_cast<QWidget *>(host)))
            placed.append({placeIn(host, child), item});
    }
    std::ranges::stable_sort(placed, [](const auto &a, const auto &b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    QList<MenuItemView *> items;
    items.reserve(placed.size());
    for (const auto &[at, item] : placed)
        items.append(item);
    return items;
}

MenuItemView *MenuKeyboard::current() const
{
    for (MenuItemView *item : items()) {
        if (item->isMenuHighlighted())
            return item;
    }
    return nullptr;
}

void MenuKeyboard::setCurrent(MenuItemView *item)
{
    for (MenuItemView *other : items()) {
        if (other != item && other->isMenuHighlighted())
            other->setMenuHighlighted(false);
    }
    if (!item)
        return;
    item->setMenuHighlighted(true);
    QWidget *row = widgetOf(item);
    // A long flyout scrolls to the row the keys reached.
    for (QWidget *each = row ? row->parentWidget() : nullptr; each && each != m_host; each = each->parentWidget()) {
        if (auto *scroller = qobject_cast<QScrollArea *>(each)) {
            // Half a row to spare: the first and the last rows bring the list to its ends.
            scroller->ensureWidgetVisible(row, 0, row->height() / 2);
            break;
        }
    }
    if (row)
        announceFocus(row);
}

MenuItemView *MenuKeyboard::neighbour(int step) const
{
    const QList<MenuItemView *> all = items();
    QList<MenuItemView *> enabled;
    for (MenuItemView *item : all) {
        if (widgetOf(item)->isEnabled())
            enabled.append(item);
    }
    if (enabled.isEmpty())
        return nullptr;
    const qsizetype at = enabled.indexOf(current());
    if (at < 0)
        return step > 0 ? enabled.first() : enabled.last();
    const qsizetype count = enabled.size();
    return enabled.at(((at + step) % count + count) % count);
}

MenuItemView *MenuKeyboard::startingWith(const QString &text) const
{
    const QString letter = platform::foldedText(text);
    if (letter.isEmpty())
        return nullptr;
    QList<MenuItemView *> enabled;
    for (MenuItemView *item : items()) {
        if (widgetOf(item)->isEnabled())
            enabled.append(item);
    }
    // The next match after the current row, so that pressing the letter again steps on.
    const qsizetype from = enabled.indexOf(current());
    const qsizetype count = enabled.size();
    for (qsizetype offset = 1; offset <= count; ++offset) {
        MenuItemView *item = enabled.at((from + offset + count) % count);
        if (platform::foldedText(item->menuItemText().trimmed()).startsWith(letter))
            return item;
    }
    return nullptr;
}

bool MenuKeyboard::handleKey(QKeyEvent *event, Keys keys)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    const bool besideField = keys == Keys::besideTextField;
    const auto move = [this](MenuItemView *to) {
        if (to)
            setCurrent(to);
    };
    switch (event->key()) {
    case Qt::Key_Down:
        if (!plain)
            return false;
        move(neighbour(1));
        return true;
    case Qt::Key_Up:
        if (!plain)
            return false;
        move(neighbour(-1));
        return true;
    case Qt::Key_Home:
        if (!plain || besideField)
            return false;
        setCurrent(nullptr);
        move(neighbour(1));
        return true;
    case Qt::Key_End:
        if (!plain || besideField)
            return false;
        setCurrent(nullptr);
        move(neighbour(-1));
        return true;
    case Qt::Key_Space:
        if (besideField)
            return false;
        [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!plain)
            return false;
        if (MenuItemView *item = current(); item && widgetOf(item)->isEnabled()) {
            if (!item->opensSubmenu() || !item->openSubmenu())
                item->activateMenuItem();
        }
        return true;
    case Qt::Key_Right:
        if (!plain || besideField)
            return false;
        if (MenuItemView *item = current(); item && item->opensSubmenu() && widgetOf(item)->isEnabled())
            item->openSubmenu();
        return true;
    default:
        break;
    }
    if (besideField || (modifiers & ~Qt::ShiftModifier) != Qt::NoModifier)
        return false;
    const QString text = event->text();
    if (text.size() != 1 || !text.front().isLetterOrNumber())
        return false;
    move(startingWith(text));
    return true;
}

void MenuKeyboard::announceShown()
{
    if (!m_host)
        return;
    QAccessibleEvent start(m_host, m_role == Role::menu ? QAccessible::PopupMenuStart : QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&start);
    if (MenuItemView *item = current())
        announceFocus(widgetOf(item));
    else
        announceFocus(m_host);
}

void MenuKeyboard::announceHidden()
{
    if (!m_host || m_role != Role::menu)
        return;
    QAccessibleEvent end(m_host, QAccessible::PopupMenuEnd);
    QAccessible::updateAccessibility(&end);
}

} // namespace wf
