#pragma once

#include <QtCore/QHash>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QWidget>

class QAbstractItemView;
class QModelIndex;

namespace wf {

/// What the accessible tables and lists of item views share: how an item reads and what state
/// it reports, and the children made on demand. GUI thread.
namespace ItemViewAccessibility {

/// An item's name (its accessible text, else its display text) or description.
QString itemText(const QModelIndex &index, QAccessible::Text kind);

/// An item's state: selectable, selected, off screen when outside the viewport, and focused
/// only while it is current and its view has the keyboard, so that once Tab has moved on the
/// window holds one focused object, not two.
QAccessible::State itemState(const QAbstractItemView &view, const QModelIndex &index, QRect visualRect);

/// The view's own state as its widget reports it, without focus while an item is current:
/// the item is the focused object then.
QAccessible::State viewState(QAccessible::State widgetState, const QAbstractItemView &view);

/// Selects or deselects (`flags`) the row `row` of `rows`, as a screen reader's request;
/// false when the view takes no selection or the row is outside.
bool selectRow(QAbstractItemView &view, int row, int rows, QItemSelectionModel::SelectionFlags flags);

/// A view's children, made when asked for and kept by index until forgotten.
class Children
{
public:
    Children() = default;
    Children(const Children &) = delete;
    Children &operator=(const Children &) = delete;
    ~Children() { forget(); }

    template<typename Make>
    QAccessibleInterface *at(int index, Make make) const
    {
        if (const auto found = m_ids.constFind(index); found != m_ids.cend()) {
            if (QAccessibleInterface *made = QAccessible::accessibleInterface(*found))
                return made;
        }
        QAccessibleInterface *made = make();
        m_ids.insert(index, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    /// Drops the children made so far: their indices may name other items now.
    void forget();

private:
    mutable QHash<int, QAccessible::Id> m_ids;
};

/// An item of a view, drawn by the view and no widget of its own: a leaf whose parent is the
/// view's interface and whose text a reader cannot set. Subclasses say what it is and where.
template<typename View>
class ItemAccessible : public QAccessibleInterface
{
public:
    explicit ItemAccessible(View *view)
        : m_view(view)
    {
    }

    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override { }

protected:
    QPointer<View> m_view;
};

/// An item view's own interface: a table of its items whose rows a screen reader may select,
/// focused only while no item is current. Subclasses lay out the children.
template<typename View>
class ViewAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    ViewAccessible(View *view, QAccessible::Role role)
        : QAccessibleWidget(view, role)
    {
    }

    View *view() const { return static_cast<View *>(widget()); }

    QAccessible::State state() const override { return viewState(QAccessibleWidget::state(), *view()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    bool selectRow(int row) override
    {
        return ItemViewAccessibility::selectRow(*view(), row, rowCount(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    bool unselectRow(int row) override
    {
        return ItemViewAccessibility::selectRow(*view(), row, rowCount(), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override { m_children.forget(); }

protected:
    Children m_children;
};

} // namespace ItemViewAccessibility

} // namespace wf
