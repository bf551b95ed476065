#include "activity/widgets/ActivityListAccessibility.h"

#include "activity/widgets/ActivityListView.h"
#include "activity/widgets/ActivityRowPainters.h"
#include "window/ActivityListModel.h"
#include "window/ActivityPageModel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtWidgets/QAccessibleWidget>

namespace wf {

namespace {

using ItemKind = ActivityListModel::ItemKind;

ActivityListModel *listOf(const ActivityListView *view)
{
    return view ? view->listModel() : nullptr;
}

ActivityListDelegate *delegateOf(const ActivityListView *view)
{
    return view ? qobject_cast<ActivityListDelegate *>(view->itemDelegate()) : nullptr;
}

/// Where an item lies on screen, or an empty rectangle.
QRect onScreen(const ActivityListView *view, const QRect &local)
{
    return local.isEmpty() ? QRect() : QRect(view->viewport()->mapToGlobal(local.topLeft()), local.size());
}

/// Shared by the children: no children of their own unless they say so, no text to set.
class ListChild : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    ListChild(ActivityListView *view, int row)
        : m_view(view)
        , m_row(row)
    {
    }

    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override { }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    int row() const { return m_row; }

protected:
    const ActivityListModel::Item *item() const
    {
        const ActivityListModel *list = listOf(m_view);
        return list && m_row < list->items().size() ? &list->items().at(m_row) : nullptr;
    }
    QModelIndex index() const { return listOf(m_view) ? listOf(m_view)->index(m_row) : QModelIndex(); }

    QPointer<ActivityListView> m_view;
    int m_row;
};

/// One of a row's painted buttons.
class RowButtonAccessible : public ListChild
{
public:
    RowButtonAccessible(ActivityListView *view, int row, ActivityRowPart part)
        : ListChild(view, row)
        , m_part(part)
    {
    }

    ActivityRowPart part() const { return m_part; }

    bool isValid() const override { return m_view && item() && area().has_value(); }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? activityRowPartAccessibleName(m_part) : QString();
    }
    QRect rect() const override { return m_view ? onScreen(m_view, area().value_or(QRect())) : QRect(); }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invalid = !isValid();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == pressAction() && isValid())
            delegateOf(m_view)->act(index(), m_part, m_view);
    }

private:
    std::optional<QRect> area() const
    {
        ActivityListDelegate *delegate = delegateOf(m_view);
        if (!delegate)
            return std::nullopt;
        for (const auto &[part, rect] : delegate->buttonsOf(index(), m_view->visualRect(index()))) {
            if (part == m_part)
                return rect;
        }
        return std::nullopt;
    }

    ActivityRowPart m_part;
};

/// One item of the list: a header, a row (with its buttons), a detail (with its files), a card.
class ItemAccessible : public ListChild
{
public:
    using ListChild::ListChild;
    ~ItemAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_buttons))
            QAccessible::deleteAccessibleInterface(id);
    }

    bool isValid() const override { return m_view && item(); }
    QAccessibleInterface *parent() const override { return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr; }

    QAccessible::Role role() const override
    {
        const ActivityListModel::Item *shown = item();
        return shown && shown->kind == ItemKind::pagingStrip ? QAccessible::Separator : QAccessible::ListItem;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        switch (kind) {
        case QAccessible::Name: return index().data(Qt::AccessibleTextRole).toString();
        case QAccessible::Description: {
            // A row's chip ("Undone", "2 of 4 failed", "Interrupted"…) is drawn beside its
            // title: the reader hears it as the row's description.
            if (const std::optional<ActivityChip> chip = rowChip())
                return chip->title();
            return index().data(Qt::AccessibleDescriptionRole).toString();
        }
        default: return {};
        }
    }

    QRect rect() const override { return m_view && isValid() ? onScreen(m_view, m_view->visualRect(index())) : QRect(); }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const ActivityListModel::Item *shown = item();
        if (!shown) {
            state.invalid = true;
            return state;
        }
        if (!m_view->visualRect(index()).intersects(m_view->viewport()->rect())) {
            state.invisible = true;
            state.offscreen = true;
        }
        if (shown->row && shown->kind != ItemKind::detail) {
            const ActivityPageModel *page = m_view->page();
            state.selectable = true;
            state.focusable = true;
            state.selected = page && page->selected() == shown->row->id();
            state.focused = state.selected && m_view->hasFocus();
        }
        if (folds(*shown)) {
            state.expandable = true;
            state.expanded = shown->open;
            state.collapsed = !shown->open;
        }
        return state;
    }

    /// The row's buttons, then the widget that lies over the item (a detail's files, a card).
    int childCount() const override { return int(buttons().size()) + (overlay() ? 1 : 0); }
    QAccessibleInterface *child(int at) const override
    {
        const QList<ActivityRowPart> parts = buttons();
        if (at >= 0 && at < parts.size()) {
            const ActivityRowPart part = parts.at(at);
            if (const auto kept = m_buttons.constFind(int(part)); kept != m_buttons.cend()) {
                if (QAccessibleInterface *made = QAccessible::accessibleInterface(*kept); made && made->isValid())
                    return made;
            }
            auto *made = new RowButtonAccessible(m_view, m_row, part);
            m_buttons.insert(int(part), QAccessible::registerAccessibleInterface(made));
            return made;
        }
        QWidget *widget = overlay();
        return widget && at == parts.size() ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (const auto *button = dynamic_cast<const RowButtonAccessible *>(child))
            return int(buttons().indexOf(button->part()));
        QWidget *widget = overlay();
        return widget && child && child->object() == widget ? int(buttons().size()) : -1;
    }

    QStringList actionNames() const override
    {
        const ActivityListModel::Item *shown = item();
        QStringList names;
        if (shown && shown->row && shown->kind != ItemKind::detail)
            names << pressAction();
        if (shown && folds(*shown))
            names << toggleAction();
        return names;
    }
    void doAction(const QString &action) override
    {
        const ActivityListModel::Item *shown = item();
        if (!shown)
            return;
        if (action == toggleAction() && folds(*shown)) {
            if (shown->kind == ItemKind::sectionHeader && shown->span)
                listOf(m_view)->toggleSection(*shown->span);
            else
                delegateOf(m_view)->act(index(), ActivityRowPart::disclosure, m_view);
        } else if (action == pressAction() && shown->row) {
            delegateOf(m_view)->act(index(), ActivityRowPart::row, m_view);
        }
    }

private:
    static bool folds(const ActivityListModel::Item &item)
    {
        return item.kind == ItemKind::entry || item.kind == ItemKind::session || item.kind == ItemKind::sectionHeader;
    }
    QList<ActivityRowPart> buttons() const
    {
        QList<ActivityRowPart> parts;
        ActivityListDelegate *delegate = delegateOf(m_view);
        if (!delegate || !isValid())
            return parts;
        for (const auto &[part, rect] : delegate->buttonsOf(index(), m_view->visualRect(index())))
            parts.append(part);
        return parts;
    }
    QWidget *overlay() const { return m_view && isValid() ? m_view->indexWidget(index()) : nullptr; }

    /// The chip the row's painter draws, as it draws it; none for an item that is no row.
    std::optional<ActivityChip> rowChip() const
    {
        const ActivityListModel::Item *shown = item();
        const ActivityPageModel *page = m_view ? m_view->page() : nullptr;
        if (!shown || !shown->row || !page)
            return std::nullopt;
        switch (shown->kind) {
        case ItemKind::entry:
        case ItemKind::step:
        case ItemKind::problem:
        case ItemKind::resolved: {
            const ActivityEntry &entry = shown->row->first();
            return ActivityEntryRowPainter(entry, page->facts().value(entry.id), {}, shown->kind == ItemKind::step).chip();
        }
        case ItemKind::session: {
            QList<ActivityRowFacts> facts;
            for (const ActivityEntry &step : shown->row->entries())
                facts.append(page->facts().value(step.id));
            return ActivitySessionRowPainter(shown->row->entries(), facts, {}).chip();
        }
        default: return std::nullopt;
        }
    }

    mutable QHash<int, QAccessible::Id> m_buttons; ///< by part
};

QAccessibleInterface *RowButtonAccessible::parent() const
{
    if (!m_view)
        return nullptr;
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(m_view);
    return list ? list->child(m_row) : nullptr;
}

/// The list: its items, made when asked for and kept by row.
class ListAccessible : public QAccessibleWidget
{
public:
    explicit ListAccessible(ActivityListView *view)
        : QAccessibleWidget(view, QAccessible::List)
    {
    }
    ~ListAccessible() override { forget(); }

    QString text(QAccessible::Text kind) const override
    {
        //: The Activity page's list as assistive tools read it
        return kind == QAccessible::Name ? QCoreApplication::translate("ActivityListView", "Activity") : QAccessibleWidget::text(kind);
    }

    int childCount() const override { return listOf(view()) ? int(listOf(view())->items().size()) : 0; }
    QAccessibleInterface *child(int row) const override
    {
        if (row < 0 || row >= childCount())
            return nullptr;
        if (const auto kept = m_children.constFind(row); kept != m_children.cend()) {
            if (QAccessibleInterface *made = QAccessible::accessibleInterface(*kept); made && made->isValid())
                return made;
        }
        auto *made = new ItemAccessible(view(), row);
        m_children.insert(row, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *item = dynamic_cast<const ItemAccessible *>(child);
        return item ? item->row() : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QModelIndex at = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return at.isValid() ? child(at.row()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const int row = selectedRow(view());
        return row >= 0 ? child(row) : nullptr;
    }

    void forget()
    {
        for (const QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
        m_children.clear();
    }

    /// The item of the page's selected row (not its detail nor its step); -1 for none.
    static int selectedRow(const ActivityListView *view)
    {
        const ActivityListModel *list = listOf(view);
        const ActivityPageModel *page = view ? view->page() : nullptr;
        if (!list || !page || !page->selected())
            return -1;
        for (qsizetype k = 0; k < list->items().size(); ++k) {
            const ActivityListModel::Item &item = list->items().at(k);
            if (item.row && item.row->id() == *page->selected() && item.kind != ItemKind::detail && item.kind != ItemKind::step)
                return int(k);
        }
        return -1;
    }

private:
    ActivityListView *view() const { return static_cast<ActivityListView *>(widget()); }

    mutable QHash<int, QAccessible::Id> m_children;
};

QAccessibleInterface *activityListAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(ActivityListView::staticMetaObject.className()))
        return new ListAccessible(static_cast<ActivityListView *>(object));
    return nullptr;
}

} // namespace

namespace ActivityListAccessibility {

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(activityListAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

void reset(ActivityListView *view)
{
    auto *list = dynamic_cast<ListAccessible *>(QAccessible::queryAccessibleInterface(view));
    if (!list)
        return;
    list->forget();
    QAccessibleTableModelChangeEvent event(view, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

void selectionMoved(ActivityListView *view)
{
    if (!view || !view->hasFocus() || !QAccessible::isActive())
        return;
    const int row = ListAccessible::selectedRow(view);
    if (row < 0)
        return;
    QAccessibleEvent event(view, QAccessible::Focus);
    event.setChild(row);
    QAccessible::updateAccessibility(&event);
}

} // namespace ActivityListAccessibility

} // namespace wf
