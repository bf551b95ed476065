#include "ui/widgets/MenuAccessibility.h"

#include "ui/widgets/MenuKeyboard.h"

#include <QtGui/QAccessibleObject>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <algorithm>

namespace wf {

namespace {

/// The application with the popups on screen after its windows: Qt leaves popups out.
class ApplicationAccessible : public QAccessibleApplication
{
public:
    int childCount() const override { return QAccessibleApplication::childCount() + int(popups().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QList<QWidget *> shown = popups();
        return index - windows < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index - windows)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int index = QAccessibleApplication::indexOfChild(child);
        if (index >= 0 || !child)
            return index;
        const qsizetype popup = popups().indexOf(qobject_cast<QWidget *>(child->object()));
        return popup < 0 ? -1 : QAccessibleApplication::childCount() + int(popup);
    }

    static QList<QWidget *> popups()
    {
        QList<QWidget *> shown;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->windowType() == Qt::Popup && window->isVisible())
                shown.append(window);
        }
        return shown;
    }
};

constexpr char kStaticTextProperty[] = "wf.menuStaticText";

bool isMenuStaticText(const QWidget *widget)
{
    return widget->property(kStaticTextProperty).toBool();
}

/// A MenuKeyboard's host: a menu (a list) of its rows, with the text lines marked among them
/// where they stand; without rows, what it holds.
class HostAccessible : public QAccessibleWidget
{
public:
    explicit HostAccessible(QWidget *host)
        : QAccessibleWidget(host, QAccessible::PopupMenu)
    {
    }

    QAccessible::Role role() const override
    {
        const MenuKeyboard *keyboard = MenuKeyboard::of(widget());
        if (keyboard && keyboard->role() == MenuKeyboard::Role::list)
            return QAccessible::List;
        return QAccessible::PopupMenu;
    }

    QAccessibleInterface *parent() const override
    {
        if (widget()->isWindow())
            return QAccessible::queryAccessibleInterface(qApp);
        return QAccessibleWidget::parent();
    }

    int childCount() const override
    {
        const qsizetype shown = lines().size();
        return shown > 0 ? int(shown) : QAccessibleWidget::childCount();
    }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> shown = lines();
        if (shown.isEmpty())
            return QAccessibleWidget::child(index);
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const QList<QWidget *> shown = lines();
        if (shown.isEmpty())
            return QAccessibleWidget::indexOfChild(child);
        auto *line = child ? qobject_cast<QWidget *>(child->object()) : nullptr;
        return line ? int(shown.indexOf(line)) : -1;
    }

    QAccessibleInterface *focusChild() const override
    {
        if (const MenuKeyboard *keyboard = MenuKeyboard::of(widget()); keyboard && keyboard->host() == widget()) {
            if (MenuItemView *current = keyboard->current())
                return QAccessible::queryAccessibleInterface(widgetOf(current));
        }
        return QAccessibleWidget::focusChild();
    }

private:
    /// The rows, and the marked text lines among them in the order they are laid out.
    QList<QWidget *> lines() const
    {
        QList<QWidget *> shown;
        for (MenuItemView *row : MenuKeyboard::itemsOf(widget()))
            shown << widgetOf(row);
        if (shown.isEmpty())
            return shown;
        QList<QWidget *> texts;
        for (QWidget *child : widget()->findChildren<QWidget *>()) {
            if (isMenuStaticText(child) && child->isVisibleTo(widget()))
                texts << child;
        }
        if (texts.isEmpty())
            return shown;
        shown << texts;
        const auto at = [this](const QWidget *line) { return line->mapTo(widget(), QPoint(0, 0)); };
        std::ranges::stable_sort(shown, [&](const QWidget *a, const QWidget *b) {
            const QPoint pa = at(a);
            const QPoint pb = at(b);
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        return shown;
    }
};

/// A line of a popup with nothing below it, a child of the popup's menu wherever it is laid out.
class LineAccessible : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    QAccessibleInterface *parent() const override
    {
        if (const MenuKeyboard *keyboard = MenuKeyboard::of(widget()); keyboard && keyboard->host())
            return QAccessible::queryAccessibleInterface(keyboard->host());
        return QAccessibleWidget::parent();
    }

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

/// A text line of a popup (a header, a note): static text.
class StaticTextAccessible : public LineAccessible
{
public:
    explicit StaticTextAccessible(QWidget *line)
        : LineAccessible(line, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (auto *label = qobject_cast<QLabel *>(widget()))
                return label->text();
        }
        return QAccessibleWidget::text(kind);
    }
};

/// One row: a menu item (list item) of its host.
class ItemAccessible : public LineAccessible
{
public:
    ItemAccessible(QWidget *row, MenuItemView *item)
        : LineAccessible(row, QAccessible::MenuItem)
        , m_item(item)
    {
    }

    QAccessible::Role role() const override
    {
        const MenuKeyboard *keyboard = MenuKeyboard::of(widget());
        return keyboard && keyboard->role() == MenuKeyboard::Role::list ? QAccessible::ListItem : QAccessible::MenuItem;
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name: return m_item->menuItemText();
        case QAccessible::Accelerator: return m_item->menuItemShortcut();
        default: return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
        state.focused = m_item->isMenuHighlighted();
        state.selectable = role() == QAccessible::ListItem;
        state.selected = state.selectable && state.focused;
        if (const std::optional<bool> checked = m_item->menuItemChecked()) {
            state.checkable = true;
            state.checked = *checked;
        }
        state.hasPopup = m_item->opensSubmenu();
        return state;
    }


    QStringList actionNames() const override
    {
        if (!widget()->isEnabled())
            return {};
        return m_item->opensSubmenu() ? QStringList{showMenuAction(), pressAction()} : QStringList{pressAction()};
    }

    void doAction(const QString &action) override
    {
        if (!widget()->isEnabled())
            return;
        if (action == showMenuAction() || (action == pressAction() && m_item->opensSubmenu())) {
            m_item->openSubmenu();
            return;
        }
        if (action == pressAction())
            m_item->activateMenuItem();
    }

private:
    MenuItemView *m_item;
};

QAccessibleInterface *menuAccessible(const QString &, QObject *object)
{
    if (object == qApp)
        return new ApplicationAccessible;
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (auto *item = dynamic_cast<MenuItemView *>(object))
        return new ItemAccessible(widget, item);
    if (isMenuStaticText(widget))
        return new StaticTextAccessible(widget);
    if (const MenuKeyboard *keyboard = MenuKeyboard::of(widget); keyboard && keyboard->host() == widget)
        return new HostAccessible(widget);
    return nullptr;
}

} // namespace

void adoptMenuHost(QWidget *host)
{
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(host);
    if (made && !dynamic_cast<HostAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void markMenuStaticText(QWidget *line)
{
    installMenuAccessibility();
    line->setProperty(kStaticTextProperty, true);
    // An interface made before, in the plain label's place in the tree, is let go.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(line); made && !dynamic_cast<StaticTextAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void installMenuAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(menuAccessible);
        // The application's interface may have been made already, without the popups.
        if (qApp) {
            QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
            if (application && !dynamic_cast<ApplicationAccessible *>(application))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(application));
        }
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace wf
