#include "ui/widgets/ItemViewAccessibility.h"

#include <QtWidgets/QAbstractItemView>

namespace wf::ItemViewAccessibility {

QString itemText(const QModelIndex &index, QAccessible::Text kind)
{
    if (kind == QAccessible::Name) {
        const QString spoken = index.data(Qt::AccessibleTextRole).toString();
        return spoken.isEmpty() ? index.data(Qt::DisplayRole).toString() : spoken;
    }
    return kind == QAccessible::Description ? index.data(Qt::AccessibleDescriptionRole).toString() : QString();
}

QAccessible::State itemState(const QAbstractItemView &view, const QModelIndex &index, QRect visualRect)
{
    QAccessible::State state;
    if (!visualRect.intersects(view.viewport()->rect())) {
        state.invisible = true;
        state.offscreen = true;
    }
    const QItemSelectionModel *selection = view.selectionModel();
    const Qt::ItemFlags flags = index.flags();
    if (flags.testFlag(Qt::ItemIsSelectable)) {
        state.selectable = true;
        state.focusable = true;
        state.multiSelectable = view.selectionMode() == QAbstractItemView::MultiSelection;
        state.extSelectable = view.selectionMode() == QAbstractItemView::ExtendedSelection;
    }
    state.selected = selection && selection->isSelected(index);
    state.focused = selection && view.hasFocus() && selection->currentIndex() == index;
    state.disabled = !flags.testFlag(Qt::ItemIsEnabled);
    return state;
}

QAccessible::State viewState(QAccessible::State widgetState, const QAbstractItemView &view)
{
    if (widgetState.focused && view.selectionModel() && view.selectionModel()->currentIndex().isValid())
        widgetState.focused = false;
    return widgetState;
}

bool selectRow(QAbstractItemView &view, int row, int rows, QItemSelectionModel::SelectionFlags flags)
{
    QItemSelectionModel *selection = view.selectionModel();
    if (!selection || !view.model() || row < 0 || row >= rows || view.selectionMode() == QAbstractItemView::NoSelection)
        return false;
    // One row at most: the row asked for replaces the one selected.
    if (view.selectionMode() == QAbstractItemView::SingleSelection && flags.testFlag(QItemSelectionModel::Select))
        flags |= QItemSelectionModel::Clear;
    selection->select(view.model()->index(row, 0, view.rootIndex()), flags);
    return true;
}

void Children::forget()
{
    for (const QAccessible::Id id : std::as_const(m_ids))
        QAccessible::deleteAccessibleInterface(id);
    m_ids.clear();
}

} // namespace wf::ItemViewAccessibility
