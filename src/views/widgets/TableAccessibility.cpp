/*
 * Presents a table view to assistive tools as a grid of child objects. The factory makes a
 * TableAccessible for the view, which makes a TableCellAccessible for an index when asked; that
 * child keeps only its place and reads text, geometry and state from the view at each call.
 * childIndexOf() and placeOf() must stay exact inverses, since children, header lookups and focus
 * events all go by the same number. focusIn() sends that number for the current cell.
 */
#include "views/widgets/TableAccessibility.h"

#include "ui/widgets/ItemViewAccessibility.h"
#include "views/widgets/MarqueeTableView.h"

#include <QtCore/QHash>
#include <QtCore/QPersistentModelIndex>
#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableView>

namespace wf {

namespace {

// Qt's tables count a row of column headers and a column of row headers among their children
// whether or not the headers are shown; the view's focus events count them so too.
constexpr int kHeaderRows = 1;
constexpr int kHeaderColumns = 1;

// Counts below the view's root index, and answers 0 without a model, so the callers need no check
// of their own.
int columnCountOf(const QTableView &view)
{
    return view.model() ? view.model()->columnCount(view.rootIndex()) : 0;
}

int rowCountOf(const QTableView &view)
{
    return view.model() ? view.model()->rowCount(view.rootIndex()) : 0;
}

/// Where a child stands: a cell, a column's header (row -1), a row's header (column -1) or the
/// corner (both -1).
struct Place {
    int row = -1;
    int column = -1;
};

// With 3 columns each row takes 4 indexes: the corner is 0, the column headers are 1 to 3, row 0's
// header is 4, and its cell in column 1 is (0 + 1) * 4 + 1 + 1 = 6.
int childIndexOf(const QTableView &view, Place place)
{
    return (place.row + kHeaderRows) * (columnCountOf(view) + kHeaderColumns) + place.column + kHeaderColumns;
}

// Undoes childIndexOf(): with 3 columns, index 6 gives row 6 / 4 - 1 = 0 and column 6 % 4 - 1 = 1.
// The header column keeps the divisor at 1 or more, even without a model. The index must not be
// negative; child() checks that first.
Place placeOf(const QTableView &view, int index)
{
    const int columns = columnCountOf(view) + kHeaderColumns;
    return {.row = index / columns - kHeaderRows, .column = index % columns - kHeaderColumns};
}

// The corner counts as hidden in every case, so it has no rectangle. isHidden() tells that a
// header was switched off, not merely that its window is not showing.
bool hiddenPlace(const QTableView &view, Place place)
{
    if (place.row < 0 && place.column < 0)
        return true;
    if (place.row < 0)
        return view.horizontalHeader()->isHidden() || view.isColumnHidden(place.column);
    if (place.column < 0)
        return view.verticalHeader()->isHidden() || view.isRowHidden(place.row);
    return view.isColumnHidden(place.column) || view.isRowHidden(place.row);
}

/// One child of the table, known by its place; it asks the view each time.
class TableCellAccessible : public ItemViewAccessibility::ItemAccessible<QTableView>, public QAccessibleTableCellInterface
{
public:
    TableCellAccessible(QTableView *view, Place place)
        : ItemAccessible(view)
        , m_place(place)
    {
    }

    // The place is fixed while the model may shrink under it, so a cell past the new counts turns
    // invalid. The -1 of a header passes both comparisons, which leaves its other coordinate to
    // decide. modelIndex() uses the model unchecked, so validity has to be tested before it is
    // called.
    bool isValid() const override
    {
        return m_view && m_view->model() && m_place.row < rowCountOf(*m_view) && m_place.column < columnCountOf(*m_view);
    }

    QAccessible::Role role() const override
    {
        if (m_place.row < 0)
            return m_place.column < 0 ? QAccessible::Pane : QAccessible::ColumnHeader;
        return m_place.column < 0 ? QAccessible::RowHeader : QAccessible::Cell;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        const QAbstractItemModel *model = m_view->model();
        if (isCell())
            return ItemViewAccessibility::itemText(modelIndex(), kind);
        // Headers answer for their name only, and the corner has no text at all.
        if (kind != QAccessible::Name || (m_place.row < 0 && m_place.column < 0))
            return {};
        return m_place.row < 0 ? model->headerData(m_place.column, Qt::Horizontal).toString()
                               : model->headerData(m_place.row, Qt::Vertical).toString();
    }

    QRect rect() const override
    {
        if (!isValid() || hiddenPlace(*m_view, m_place))
            return {};
        if (isCell()) {
            // visualRect() is in viewport coordinates, so the mapping goes through the viewport;
            // through the view itself it would be off by the size of the shown headers.
            const QRect local = m_view->visualRect(modelIndex());
            return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
        }
        if (m_place.row < 0) {
            const QHeaderView *header = m_view->horizontalHeader();
            // sectionViewportPosition() already takes the scroll offset into account, so the
            // rectangle follows the header as it scrolls.
            const QRect local(header->sectionViewportPosition(m_place.column), 0, header->sectionSize(m_place.column), header->height());
            return QRect(header->viewport()->mapToGlobal(local.topLeft()), local.size());
        }
        const QHeaderView *header = m_view->verticalHeader();
        const QRect local(0, header->sectionViewportPosition(m_place.row), header->width(), header->sectionSize(m_place.row));
        return QRect(header->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        // A hidden cell has no place on the screen, so an empty rectangle is passed on for it.
        if (isCell())
            return ItemViewAccessibility::itemState(*m_view, modelIndex(), hiddenPlace(*m_view, m_place) ? QRect() : m_view->visualRect(modelIndex()));
        if (hiddenPlace(*m_view, m_place)) {
            state.invisible = true;
            state.offscreen = true;
        }
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Only cells offer the interface; headers and the corner answer null. The cast is needed
        // because the class has two bases, and the untyped pointer must point at the table cell
        // part.
        return type == QAccessible::TableCellInterface && isCell() ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return isValid() && m_view->selectionModel() && m_view->selectionModel()->isSelected(modelIndex()); }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {header({.row = -1, .column = m_place.column})}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {header({.row = m_place.row, .column = -1})}; }
    int columnIndex() const override { return m_place.column; }
    int rowIndex() const override { return m_place.row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    Place place() const { return m_place; }

private:
    bool isCell() const { return m_place.row >= 0 && m_place.column >= 0; }
    QModelIndex modelIndex() const { return m_view->model()->index(m_place.row, m_place.column, m_view->rootIndex()); }
    // Goes through the table's child(), so a cell hands out the header object the table keeps and
    // not a second one for the same place.
    QAccessibleInterface *header(Place place) const
    {
        QAccessibleInterface *table = parent();
        return table && m_view ? table->child(childIndexOf(*m_view, place)) : nullptr;
    }

    Place m_place;
};

/// The table: its children are made when asked for and kept by index until the model changes.
class TableAccessible : public ItemViewAccessibility::ViewAccessible<QTableView>
{
public:
    explicit TableAccessible(QTableView *view)
        : ViewAccessible(view, QAccessible::Table)
    {
    }

    // 10 rows of 3 columns make (10 + 1) * (3 + 1) = 44 children. Without a model the corner alone
    // is left, so the count is 1.
    int childCount() const override { return (rowCountOf(*view()) + kHeaderRows) * (columnCountOf(*view()) + kHeaderColumns); }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        return m_children.at(index, [&] { return new TableCellAccessible(view(), placeOf(*view(), index)); });
    }

    // Worked out from the child's place, with no search through the kept children. A child of
    // another table, or of another kind, gives -1.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *ours = dynamic_cast<const TableCellAccessible *>(child);
        return ours && ours->parent() == this ? childIndexOf(*view(), ours->place()) : -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }

    // QAccessibleTableInterface
    QString columnDescription(int column) const override
    {
        return view()->model() ? view()->model()->headerData(column, Qt::Horizontal).toString() : QString();
    }
    QString rowDescription(int row) const override
    {
        return view()->model() ? view()->model()->headerData(row, Qt::Vertical).toString() : QString();
    }
    int columnCount() const override { return columnCountOf(*view()); }
    int rowCount() const override { return rowCountOf(*view()); }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        // The range has to be checked here, since a column too far would still give an index that
        // child() accepts: with 3 columns, row 0 and column 3 make 1 * 4 + 3 + 1 = 8, which is the
        // header of row 1.
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return nullptr;
        return child(childIndexOf(*view(), {.row = row, .column = column}));
    }

    // Counts cells, not rows: one row selected across 3 columns counts 3.
    int selectedCellCount() const override { return view()->selectionModel() ? int(view()->selectionModel()->selectedIndexes().size()) : 0; }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        if (!view()->selectionModel())
            return cells;
        for (const QModelIndex &index : view()->selectionModel()->selectedIndexes()) {
            if (QAccessibleInterface *cell = cellAt(index.row(), index.column()))
                cells << cell;
        }
        return cells;
    }
    QList<int> selectedColumns() const override
    {
        QList<int> columns;
        if (view()->selectionModel()) {
            // Qt lists just the columns that are selected in all their rows; the argument names
            // the row whose index stands for each column. selectedRows() below works the same way,
            // with column 0 standing for each row.
            for (const QModelIndex &index : view()->selectionModel()->selectedColumns(0))
                columns << index.column();
        }
        return columns;
    }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        if (view()->selectionModel()) {
            for (const QModelIndex &index : view()->selectionModel()->selectedRows(0))
                rows << index.row();
        }
        return rows;
    }
    bool isColumnSelected(int column) const override
    {
        return view()->selectionModel() && view()->selectionModel()->isColumnSelected(column, view()->rootIndex());
    }
    bool isRowSelected(int row) const override
    {
        return view()->selectionModel() && view()->selectionModel()->isRowSelected(row, view()->rootIndex());
    }
};

QAccessibleInterface *tableAccessible(const QString &className, QObject *object)
{
    // Qt offers an object's class names from the most derived upwards, so subclasses of the
    // marquee table match as well. Null leaves other classes to the remaining factories. The cast
    // below rests on this name test alone.
    if (className == QLatin1String(MarqueeTableView::staticMetaObject.className()))
        return new TableAccessible(static_cast<QTableView *>(object));
    return nullptr;
}

} // namespace

namespace TableAccessibility {

void install()
{
    // The initializer of a local static runs once, so calls after the first do nothing.
    static const bool installed = [] {
        QAccessible::installFactory(tableAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

void focusIn(QTableView *view)
{
    // Without an assistive tool listening there is no one to tell, and the event is not built.
    if (!QAccessible::isActive() || !view->selectionModel())
        return;
    const QModelIndex current = view->selectionModel()->currentIndex();
    if (!current.isValid())
        return;
    // The event names the view and a child number, so the number must follow the layout of
    // child(): row 0, column 1 of a 3-column table goes out as 6.
    QAccessibleEvent event(view, QAccessible::Focus);
    event.setChild(childIndexOf(*view, {.row = current.row(), .column = current.column()}));
    QAccessible::updateAccessibility(&event);
}

} // namespace TableAccessibility

} // namespace wf
