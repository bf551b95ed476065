#include "ui/widgets/ListRowsAccessibility.h"

#include "ui/widgets/ItemViewAccessibility.h"

#include <QtCore/QHash>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QListView>

namespace wf {

namespace {

const char *const kReadAsRows = "wf.readListAsRows";

int rowCountOf(const QListView &view)
{
    return view.model() ? view.model()->rowCount(view.rootIndex()) : 0;
}

/// One row, known by its number; it asks the view each time. Qt's list numbers its children
/// by row when it announces the focus, and so do we.
class ListRowAccessible : public ItemViewAccessibility::ItemAccessible<QListView>, public QAccessibleTableCellInterface
{
public:
    ListRowAccessible(QListView *view, int row)
        : ItemAccessible(view)
        , m_row(row)
    {
    }

    bool isValid() const override { return m_view && m_row < rowCountOf(*m_view); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text kind) const override { return isValid() ? ItemViewAccessibility::itemText(modelIndex(), kind) : QString(); }

    QRect rect() const override
    {
        if (!isValid() || m_view->isRowHidden(m_row))
            return {};
        const QRect local = m_view->visualRect(modelIndex());
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        if (!isValid()) {
            QAccessible::State state;
            state.invalid = true;
            return state;
        }
        const QRect shown = m_view->isRowHidden(m_row) ? QRect() : m_view->visualRect(modelIndex());
        return ItemViewAccessibility::itemState(*m_view, modelIndex(), shown);
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return isValid() && m_view->selectionModel() && m_view->selectionModel()->isSelected(modelIndex()); }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    int row() const { return m_row; }
    const QListView *view() const { return m_view; }

private:
    QModelIndex modelIndex() const { return m_view->model()->index(m_row, m_view->modelColumn(), m_view->rootIndex()); }

    int m_row;
};

/// The list: its rows are made when asked for and kept by row until the model changes.
class ListRowsAccessible : public ItemViewAccessibility::ViewAccessible<QListView>
{
public:
    explicit ListRowsAccessible(QListView *view)
        : ViewAccessible(view, QAccessible::List)
    {
    }

    int childCount() const override { return rowCountOf(*view()); }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        return m_children.at(index, [&] { return new ListRowAccessible(view(), index); });
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *ours = dynamic_cast<const ListRowAccessible *>(child);
        return ours && ours->view() == view() ? ours->row() : -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }

    // QAccessibleTableInterface
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int columnCount() const override { return 1; }
    int rowCount() const override { return childCount(); }
    QAccessibleInterface *cellAt(int row, int column) const override { return column == 0 ? child(row) : nullptr; }
    int selectedCellCount() const override { return selectedRowCount(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        for (const int row : selectedRows()) {
            if (QAccessibleInterface *cell = child(row))
                cells << cell;
        }
        return cells;
    }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        if (const QItemSelectionModel *selection = view()->selectionModel()) {
            for (const QModelIndex &index : selection->selectedRows(view()->modelColumn()))
                rows << index.row();
        }
        return rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override
    {
        return view()->selectionModel() && view()->selectionModel()->isRowSelected(row, view()->rootIndex());
    }
};

QAccessibleInterface *listRowsAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String(QListView::staticMetaObject.className()) || !object->property(kReadAsRows).toBool())
        return nullptr;
    return new ListRowsAccessible(static_cast<QListView *>(object));
}

} // namespace

void readListAsRows(QListView *view)
{
    static const bool installed = [] {
        QAccessible::installFactory(listRowsAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    view->setProperty(kReadAsRows, true);
}

} // namespace wf
