/*
 * Serves as the table model of a file list and as the go-between for a QTableView and the pane's
 * BrowserState. rebuildRows() picks one row source from the pane's grouping and outline settings,
 * and itemAt(), data() and the delegates then answer from that source. Selection runs both ways:
 * restoreTableSelection() pushes the pane's set into the table and tableViewSelectionDidChange()
 * writes the table's choice back, with m_suppressSelectionCallbacks keeping the first from setting
 * off the second. Painting is layered: RowPainter draws row backgrounds ahead of the table, then
 * the delegates draw the cells. Set the model on the table before setTableView(), and apply
 * columns with applyColumns().
 */
#include "views/widgets/FileTableViewCoordinator.h"

#include "archives/ArchiveJobTracker.h"
#include "browser/BrowserState.h"
#include "browser/ReleaseOnPool.h"
#include "model/DeviceImportIndex.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/locations/FolderOpenTracker.h"
#include "operations/FileClipboard.h"
#include "operations/PendingDrop.h"
#include "sidebar/PinnedItemsService.h"
#include "terminal/GitStatusService.h"
#include "ui/ThemedTableRowView.h"
#include "views/FileTableTextCell.h"
#include "views/SymbolPixmap.h"
#include "views/widgets/FileTableGroupHeader.h"
#include "views/widgets/FileTableNameDelegate.h"
#include "views/widgets/ThemedColor.h"
#include "window/widgets/ContextMenuPanel.h"
#include "window/widgets/SelectionActionPillView.h"

#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QStyleOptionViewItem>
#include <QtWidgets/QTableView>

#include <algorithm>
#include <numeric>
#include <utility>

namespace wf {

namespace {

using Coordinator = FileTableView::Coordinator;

// Asked by both the row painter and the text cells, so a row's background and its text agree on
// the emphasized look.
bool isFocusedList(const QTableView *table)
{
    return table->hasFocus() && table->isActiveWindow();
}

/// How far the table is scrolled: viewport coordinates plus this are content coordinates.
QPoint contentOffset(const QTableView *table)
{
    const QAbstractItemModel *model = table->model();
    // A first row that sits at -120 in the viewport means the list is scrolled down by 120.
    // Without rows or columns there is nothing to measure, and that axis counts as unscrolled.
    const int x = model && model->columnCount() > 0 ? -table->columnViewportPosition(0) : 0;
    const int y = model && model->rowCount() > 0 ? -table->rowViewportPosition(0) : 0;
    return {x, y};
}

/// Leaves the selection and the stripes to the row painter: the style paints a cell's panel as
/// if it were neither selected nor on an alternate row (hover stays the style's). The style's
/// stripe is an opaque fill of the whole cell, drawn after the row painter: it would hide the
/// selection of every odd row.
class RowSelectionStyle : public QProxyStyle
{
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_PanelItemViewRow || element == PE_PanelItemViewItem) {
            if (const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option)) {
                // The option is const and belongs to the caller, so the two flags are cleared on a
                // copy. Other primitives go through with the option as it came.
                QStyleOptionViewItem plain = *item;
                plain.state &= ~State_Selected;
                plain.features &= ~QStyleOptionViewItem::Alternate;
                QProxyStyle::drawPrimitive(element, &plain, painter, widget);
                return;
            }
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

/// Paints each row's selection or stripe under its cells, before the table paints them.
class RowPainter : public QObject
{
public:
    RowPainter(QTableView *table, Coordinator *coordinator)
        : QObject(table)
        , m_table(table)
        , m_coordinator(coordinator)
    {
        // An event filter on the viewport sees the paint event before the table handles it, which
        // is what puts the row backgrounds under the cells.
        table->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !m_table || !m_coordinator || watched != m_table->viewport())
            return false;
        QWidget *viewport = m_table->viewport();
        const QRect area = static_cast<QPaintEvent *>(event)->rect();
        int first = m_table->rowAt(area.top());
        // rowAt() gives -1 where no row lies, so a repaint that begins below the last row has no
        // background to draw.
        if (first < 0)
            return false;
        int last = m_table->rowAt(area.bottom());
        // The repainted area reaches into the empty space under the rows. With 10 rows, last
        // becomes 9.
        if (last < 0)
            last = m_coordinator->rowCount() - 1;
        // Being local, this painter ends when the filter returns, before the table opens its own
        // painter on the same viewport.
        QPainter painter(viewport);
        const QItemSelectionModel *selection = m_table->selectionModel();
        const bool emphasized = isFocusedList(m_table);
        for (int row = first; row <= last; ++row) {
            if (m_table->isRowHidden(row))
                continue;
            // The rectangle is as wide as the viewport rather than the columns together, so a
            // selection or stripe continues past the last column.
            const ThemedTableRowView::Row drawn{
                .rect = QRectF(0, m_table->rowViewportPosition(row), viewport->width(), m_table->rowHeight(row)),
                .index = row,
                .isGroupRow = m_coordinator->isGroupRow(row),
                .emphasized = emphasized,
            };
            // isRowSelected() wants the row selected across its columns. That is why
            // restoreTableSelection() builds ranges that reach the last column.
            if (selection && selection->isRowSelected(row, m_table->rootIndex()))
                ThemedTableRowView::drawSelection(painter, drawn, m_table->palette());
            else
                ThemedTableRowView::drawBackground(painter, drawn, m_table->palette());
        }
        // Returning false lets the event go on to the table, which then paints its cells over
        // these backgrounds.
        return false;
    }

private:
    QPointer<QTableView> m_table;
    // The painter is a child of the table, so the coordinator may be destroyed while paint events
    // still arrive. The guarded pointer then turns the filter into a no-op.
    QPointer<Coordinator> m_coordinator;
};

/// The Name column: the name records of item rows; header rows show their header widget.
class NameColumnDelegate : public FileTableNameDelegate
{
public:
    NameColumnDelegate(QTableView *table, Coordinator *coordinator)
        : FileTableNameDelegate(table,
                                [guard = QPointer<Coordinator>(coordinator)](const QModelIndex &index) {
                                    // Once the coordinator is gone the delegate gets an empty
                                    // configuration instead of following a dangling pointer.
                                    return guard ? guard->nameConfiguration(index.row())
                                                 : FileTableNameCell::Configuration();
                                })
        , m_coordinator(coordinator)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (isItem(index))
            FileTableNameDelegate::paint(painter, option, index);
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A null editor tells the view that the cell cannot be edited, so a rename never opens on
        // a group header.
        return isItem(index) ? FileTableNameDelegate::createEditor(parent, option, index) : nullptr;
    }

private:
    bool isItem(const QModelIndex &index) const { return m_coordinator && m_coordinator->itemAt(index.row()); }

    QPointer<Coordinator> m_coordinator;
};

/// Every column but the name: one line of text per item row.
class TextColumnDelegate : public QStyledItemDelegate
{
public:
    TextColumnDelegate(QTableView *table, Coordinator *coordinator)
        : QStyledItemDelegate(table)
        , m_coordinator(coordinator)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const std::optional<FileTableView::Column> column = m_coordinator ? m_coordinator->columnAt(index.column())
                                                                          : std::nullopt;
        // The item check is needed for more than header rows: without an item configureTextCell()
        // returns early and the shared cell would paint the text of the cell drawn before it.
        if (!column || !m_coordinator->itemAt(index.row()))
            return;
        m_coordinator->configureTextCell(m_cell, index.row(), *column);
        const auto *table = qobject_cast<const QTableView *>(option.widget);
        m_cell.paint(*painter, option.rect, option.state.testFlag(QStyle::State_Selected), table && isFocusedList(table));
    }

private:
    QPointer<Coordinator> m_coordinator;
    // Mutable because paint() is const. It carries over the last cell's content, so
    // configureTextCell() has to set whatever differs between cells.
    mutable FileTableTextCell m_cell; ///< reused for every cell painted
};

} // namespace

// MARK: Life

FileTableView::Coordinator::Coordinator(QObject *owner)
    : QAbstractTableModel(owner)
{
    // A model reset empties the table's selection, so the note of which selection it shows no
    // longer holds and the next restore must compare again.
    connect(this, &QAbstractItemModel::modelReset, this, [this] { m_shownSelection.reset(); });
}

// Takes the pane's current items as the baseline for sameItems() and builds the rows at once. No
// begin or end of a reset is needed here, because no view can be attached during construction.
FileTableView::Coordinator::Coordinator(const FileTableView &view, QObject *owner)
    : QAbstractTableModel(owner)
    , m_sizes(IconSize(view.iconScale))
    , m_parent(view)
{
    connect(this, &QAbstractItemModel::modelReset, this, [this] { m_shownSelection.reset(); });
    if (BrowserState *state = pane())
        m_items = state->filteredItems();
    rebuildRows();
}

FileTableView::Coordinator::~Coordinator() = default;

// Null once the pane is gone or was never given, so callers test the result before using it.
BrowserState *FileTableView::Coordinator::pane() const
{
    return m_parent.state.data();
}

// The table must already have this object as its model: QTableView creates a new selection model
// in setModel(), and the connection below goes to the selection model present now. A repeated call
// with the same table does nothing, which keeps the painter, delegates and connections from being
// added twice.
void FileTableView::Coordinator::setTableView(QTableView *table)
{
    if (m_tableView == table)
        return;
    m_tableView = table;
    if (!table)
        return;
    Q_ASSERT(table->model() == this);
    auto *style = new RowSelectionStyle;
    // QWidget::setStyle() does not take ownership, so the table is made the parent to delete the
    // style along with itself.
    style->setParent(table);
    table->setStyle(style);
    new RowPainter(table, this);
    // The text delegate is the table's default. placeNameDelegate() overrides it for the name
    // section alone.
    table->setItemDelegate(new TextColumnDelegate(table, this));
    m_nameDelegate = new NameColumnDelegate(table, this);
    applyRowHeight();
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &Coordinator::tableViewSelectionDidChange);
    // An invalid index is passed on as -1, for which itemAt() returns null, so the handler needs
    // no case of its own.
    connect(table, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { tableDidDoubleClick(index.isValid() ? index.row() : -1); });
    placeNameDelegate();
    applyHeaderRows();
}

// Gives null while no table is attached, even if the member still holds a delegate from an earlier
// one.
FileTableNameDelegate *FileTableView::Coordinator::nameDelegate() const
{
    return m_tableView ? m_nameDelegate : nullptr;
}

void FileTableView::Coordinator::placeNameDelegate()
{
    if (!m_tableView || !m_nameDelegate)
        return;
    // The view stores column delegates by section number, so each section is set again after a
    // column change. If the name moves from section 0 to section 2, section 0 must get null to
    // return to the default delegate.
    for (int section = 0; section < m_columns.size(); ++section)
        m_tableView->setItemDelegateForColumn(section, m_columns[section] == Column::name ? m_nameDelegate : nullptr);
}

// MARK: Columns

std::optional<FileTableView::Column> FileTableView::Coordinator::columnAt(int section) const
{
    if (section < 0 || section >= m_columns.size())
        return std::nullopt;
    return m_columns[section];
}

// Swaps the whole column set as a removal followed by an insertion, so the view takes down and
// rebuilds its header sections. The minimum and initial widths are up to applyColumns().
void FileTableView::Coordinator::replaceColumns(const QList<Column> &columns)
{
    // The table drops its selection with its columns: that is no choice of the person's, and
    // the next selection restore brings the pane's back.
    const bool suppressed = std::exchange(m_suppressSelectionCallbacks, true);
    m_shownSelection.reset();
    m_hiddenWidths.clear();
    // The begin calls take an inclusive range and must not be given an empty one, hence the tests.
    // Five columns are announced as 0 to 4.
    if (!m_columns.isEmpty()) {
        beginRemoveColumns({}, 0, int(m_columns.size()) - 1);
        m_columns.clear();
        endRemoveColumns();
    }
    if (!columns.isEmpty()) {
        beginInsertColumns({}, 0, int(columns.size()) - 1);
        m_columns = columns;
        endInsertColumns();
    }
    // The earlier value is put back rather than false, so a call made while callbacks were already
    // suppressed leaves them suppressed.
    m_suppressSelectionCallbacks = suppressed;
    placeNameDelegate();
    // Group headers span all columns and hold their widget in column 0, so both must be laid again
    // for the new columns.
    applyHeaderRows();
}

// A slot for the header's sectionResized signal. It finds the header through sender(), so a direct
// call has no effect.
void FileTableView::Coordinator::keepMinimumWidth(int section, int, int newSize)
{
    // The coordinator's own resizes are floored already, and hiding a section passes through 0.
    auto *header = qobject_cast<QHeaderView *>(sender());
    const std::optional<Column> column = columnAt(section);
    if (!header || !column || m_resizingColumns)
        return;
    const int minimum = Spacing::sectionWidth(traits(*column).minWidth);
    // This resize emits sectionResized again, but with newSize equal to the minimum, so the second
    // call stops here. With a minimum of 50, a drag to 30 snaps back to 50.
    if (newSize < minimum)
        header->resizeSection(section, minimum);
}

// Returns true only if the columns really changed. When they already match, nothing is touched, so
// widths the person has dragged survive. A table whose model is not a Coordinator is left alone.
bool FileTableView::applyColumns(QTableView *table) const
{
    auto *coordinator = table ? qobject_cast<Coordinator *>(table->model()) : nullptr;
    if (!coordinator)
        return false;
    const QList<Column> wanted = displayedColumns();
    if (coordinator->columns() == wanted)
        return false;

    coordinator->replaceColumns(wanted);
    QHeaderView *header = table->horizontalHeader();
    // The header knows one minimum for all sections; each column's own is kept by
    // keepMinimumWidth().
    int smallest = Spacing::sectionWidth(traits(Column::name).minWidth);
    for (const Column column : wanted)
        smallest = std::min(smallest, Spacing::sectionWidth(traits(column).minWidth));
    // The limit has to be the smallest of the columns' minimums: a larger one would stop the
    // narrowest column from reaching its own.
    header->setMinimumSectionSize(smallest);
    for (int section = 0; section < wanted.size(); ++section) {
        header->setSectionResizeMode(section, QHeaderView::Interactive);
        header->resizeSection(section, Spacing::sectionWidth(traits(wanted[section]).initialWidth));
    }
    // This runs again after each change of columns. The unique connection keeps keepMinimumWidth()
    // from being called several times for one resize.
    QObject::connect(header, &QHeaderView::sectionResized, coordinator, &Coordinator::keepMinimumWidth, Qt::UniqueConnection);
    return true;
}

// MARK: Rows

Coordinator::Row FileTableView::Coordinator::row(int row) const
{
    // An index out of range gives a default row instead of reading past the end of the source.
    if (row < 0 || row >= m_rowCount)
        return {};
    switch (m_rowSource) {
    case RowSource::groups: return m_rows[row];
    case RowSource::listing:
    case RowSource::flatOutline: return Row{.item = &m_rowListing.at(row)};
    case RowSource::outline: return Row{.item = m_outlineRows[row].item};
    case RowSource::none: break;
    }
    return {};
}

// The one place where a row number becomes an item, whatever the row source. Null means a group
// header, a row out of range or no pane. The pointer leads into storage that rebuildRows()
// replaces, so it must not be kept past a rebuild.
const FileItem *FileTableView::Coordinator::itemAt(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return nullptr;
    switch (m_rowSource) {
    case RowSource::groups: return m_rows[row].item;
    case RowSource::listing:
    case RowSource::flatOutline: return &m_rowListing.at(row);
    case RowSource::outline: return m_outlineRows[row].item;
    case RowSource::none: break;
    }
    return nullptr;
}

std::optional<FileTableNameCell::Outline> FileTableView::Coordinator::outlineAt(int row) const
{
    // No outline at all means that the name cell is laid out without depth or disclosure, which is
    // the case for group and plain listing rows.
    if (!m_hasTree || row < 0 || row >= m_rowCount)
        return std::nullopt;
    if (m_rowSource == RowSource::flatOutline) {
        // Asked as the row is drawn: a folder or an archive shows its disclosure, folded.
        const bool unfolds = BrowserState::isUnfoldable(m_rowListing.at(row));
        // The middle value has three states: true for unfolded, false for folded, and empty for a
        // row that cannot unfold and so has no disclosure.
        return FileTableNameCell::Outline{0, unfolds ? std::optional(false) : std::nullopt, {}};
    }
    if (m_rowSource != RowSource::outline)
        return std::nullopt;
    // m_outline is filled just for nested rows, where it has one entry per row. For a flat outline
    // it is empty and the answer is put together below.
    if (row < m_outline.size())
        return m_outline[row];
    // A flat outline: a top-level row without guides.
    return FileTableNameCell::Outline{0, m_outlineRows.at(row).isExpanded, {}};
}

// A linear search from the top that returns the first match, or nothing if the URL is not among
// the rows. Group headers have no item and are passed over.
std::optional<int> FileTableView::Coordinator::firstRowOf(const QUrl &url) const
{
    // The names are compared first: a name's length sits in the row's record itself, so most
    // rows are passed over without reading their URL. A name with bytes that are no UTF-8
    // does not come back from its URL the way the listing spelled it: such a URL is compared
    // whole on every row.
    const QString name = url.fileName();
    // For a URL that ends in a slash fileName() is empty, so the name test would reject a matching
    // row. Such a URL is compared whole too.
    const bool byName = !name.isEmpty() && !name.contains(QChar::ReplacementCharacter);
    for (int row = 0; row < m_rowCount; ++row) {
        const FileItem *item = itemAt(row);
        if (item && (!byName || item->name == name) && item->url == url)
            return row;
    }
    return std::nullopt;
}

// Clears all row state and then fills it for exactly one row source. The row count changes right
// away, so with a view attached this must run between beginResetModel() and endResetModel(), as
// reloadRows() does.
void FileTableView::Coordinator::rebuildRows()
{
    ++m_rowRebuilds;
    BrowserState *state = pane();
    m_hasTree = state && state->canShowOutline();
    m_selectedRow.reset();
    m_depths.clear();
    m_isNested = false;
    m_outlineIndex = {};
    m_outline.clear();
    // The rows hold pointers into the items of m_groups, so the two are cleared together.
    m_rows.clear();
    m_groups.clear();
    // The last share of a big folder's records is freed on the pool, not in this turn.
    replaceReleasingOld(m_outlineRows, {});
    replaceReleasingOld(m_rowListing, {});
    m_rowSource = RowSource::none;
    m_rowCount = 0;
    // Without a pane the model stays at zero rows with no source.
    if (!state)
        return;

    if (state->groupByKind()) {
        m_rowSource = RowSource::groups;
        // The groups are kept in a member because the rows below point at their items. Looping
        // over them as const avoids a detach that could move those items.
        m_groups = state->groupedItems();
        const QSet<GroupKind> &collapsed = state->collapsedGroups();
        for (const FileGroup &group : std::as_const(m_groups)) {
            const bool isCollapsed = collapsed.contains(group.kind);
            // The header carries the group's full count even when its items are left out. An open
            // group of 3 and a collapsed one of 5 give 1 + 3 + 1 = 5 rows.
            m_rows.append(Row{Row::Kind::header, group.kind, int(group.items.size()), isCollapsed, nullptr});
            if (isCollapsed)
                continue;
            for (const FileItem &item : group.items)
                m_rows.append(Row{.item = &item});
        }
        m_rowCount = int(m_rows.size());
        return;
    }

    if (!m_hasTree) {
        // Without the outline the outline rows are the displayed items at depth 0: the rows
        // are the displayed listing itself.
        m_rowSource = RowSource::listing;
        m_rowListing = state->filteredItems();
        m_rowCount = int(m_rowListing.size());
        return;
    }

    // Fills the index for rows that are all top level. Three rows get the parents -1, -1, -1, no
    // children, and the places 1, 2, 3. It reads m_rowCount, which must be set before the call.
    const auto flatIndex = [this] {
        m_outlineIndex.parent.fill(-1, m_rowCount);
        m_outlineIndex.children.fill(0, m_rowCount);
        m_outlineIndex.place.resize(m_rowCount);
        std::iota(m_outlineIndex.place.begin(), m_outlineIndex.place.end(), 1);
    };
    if (state->expandedFolders().isEmpty()) {
        // Nothing unfolded: the rows are the displayed listing itself, every one at depth 0,
        // and whether a row unfolds is asked as it is drawn. A big folder's rows are ready at
        // once: no pass over its records holds the GUI thread when it arrives.
        m_rowSource = RowSource::flatOutline;
        m_rowListing = state->filteredItems();
        m_rowCount = int(m_rowListing.size());
        m_depths.fill(0, m_rowCount);
        // A single selected item is remembered as the selected row, for the outline guides and for
        // placeCurrentRow(). With none or several selected there is no such row.
        if (const QSet<QUrl> &selection = state->selection(); selection.size() == 1)
            m_selectedRow = firstRowOf(*selection.cbegin());
        flatIndex();
        return;
    }

    // The outline: its rows are read in place. A flat one (nothing unfolded) has neither
    // guides nor parents to work out.
    m_rowSource = RowSource::outline;
    m_outlineRows = state->outlineRows();
    m_rowCount = int(m_outlineRows.size());
    m_depths.resize(m_rowCount);
    for (int row = 0; row < m_rowCount; ++row) {
        const int depth = m_outlineRows.at(row).depth;
        m_depths[row] = depth;
        // One row below the top level is enough to make the whole outline nested.
        m_isNested = m_isNested || depth > 0;
    }
    const QSet<QUrl> &selection = state->selection();
    if (selection.size() == 1) {
        const QUrl &selected = *selection.cbegin();
        for (int row = 0; row < m_rowCount; ++row) {
            if (m_outlineRows.at(row).item->url == selected) {
                m_selectedRow = row;
                break;
            }
        }
    }
    // Folders can be marked as expanded while no row lies beneath them, for example when the
    // unfolded folder is empty. All depths are then 0 and the work on parents and guides is
    // skipped.
    if (!m_isNested) {
        flatIndex();
        return;
    }
    m_outlineIndex = buildOutlineIndex(m_depths);
    const QList<QList<NameCellGuide>> guides = buildOutlineGuides(m_depths, m_selectedRow);
    m_outline.reserve(m_rowCount);
    // The entries follow row order, one for each row, which outlineAt() and trackSelectedRow()
    // rely on.
    for (int row = 0; row < m_rowCount; ++row)
        m_outline.append({m_outlineRows.at(row).depth, m_outlineRows.at(row).isExpanded, guides[row]});
}

void FileTableView::Coordinator::reloadRows()
{
    // Selection changes reported during the reset come from the table losing its rows, so they
    // must not be written to the pane.
    const bool suppressed = std::exchange(m_suppressSelectionCallbacks, true);
    beginResetModel();
    rebuildRows();
    // These permission modes were gathered for the old rows. Dropping them inside the reset keeps
    // a cell from being drawn with a stale one.
    m_modes.clear();
    endResetModel();
    m_suppressSelectionCallbacks = suppressed;
    // Must come after endResetModel(), since spans, section sizes and index widgets refer to the
    // new rows.
    applyHeaderRows();
}

// Lays out the group headers in the view: a span, a taller section and a widget for each. It first
// undoes what an earlier call left, so it can be repeated after any change of rows or columns.
void FileTableView::Coordinator::applyHeaderRows()
{
    if (!m_tableView)
        return;
    m_tableView->clearSpans();
    QHeaderView *vertical = m_tableView->verticalHeader();
    // A reset keeps the sizes of the vertical header's sections: the rows that held group
    // headers would stay as tall as those once the groups go.
    for (const int row : std::exchange(m_headerSizedRows, {})) {
        // The new list may be shorter than the old one, and a remembered row beyond its end has no
        // section left to resize.
        if (row < vertical->count())
            vertical->resizeSection(row, vertical->defaultSectionSize());
    }
    const int columns = columnCount();
    // Without columns index(row, 0) is invalid and no widget could be placed. replaceColumns()
    // calls this again once there are columns.
    if (columns == 0)
        return;
    if (m_rowSource != RowSource::groups)
        return;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (!m_rows[row].isHeader())
            continue;
        // QTableView refuses a span of one cell with a warning, so a single column goes without.
        if (columns > 1)
            m_tableView->setSpan(row, 0, 1, columns);
        vertical->resizeSection(row, headerRowHeight(m_sizes) + kRowSpacing);
        m_headerSizedRows << row;
        // The view takes ownership of the widget, which makeHeaderCell() creates without a parent.
        m_tableView->setIndexWidget(index(row, 0), makeHeaderCell(row, 0));
    }
}

// Compares URLs in order and nothing else: a, b against b, a is a difference, while an item with a
// new size or date under the same URL is not. Listings that share storage are equal without a pass
// over their items.
bool FileTableView::Coordinator::sameItems(const DisplayedListing &items) const
{
    if (items.size() != m_items.size())
        return false;
    if (items.isSharedWith(m_items))
        return true;
    for (qsizetype at = 0; at < items.size(); ++at) {
        if (items.at(at).url != m_items.at(at).url)
            return false;
    }
    return true;
}

// Follows the pane's single selected item to its row and redraws the outline guides that depend on
// it, without a rebuild of the rows.
void FileTableView::Coordinator::trackSelectedRow()
{
    BrowserState *state = pane();
    if (!m_hasTree || !m_tableView || !state)
        return;
    const QSet<QUrl> &selection = state->selection();
    std::optional<int> candidate;
    if (selection.size() == 1) {
        const QItemSelectionModel *model = m_tableView->selectionModel();
        const QModelIndex current = model ? model->currentIndex() : QModelIndex();
        const FileItem *currentItem = current.isValid() ? itemAt(current.row()) : nullptr;
        // The table's current row is usually the one just chosen. If it is selected and its item
        // is in the pane's selection, the search through the rows is saved.
        if (currentItem && model->isRowSelected(current.row(), {}) && selection.contains(currentItem->url)) {
            candidate = current.row();
        } else {
            candidate = firstRowOf(*selection.cbegin());
        }
    }
    if (candidate == m_selectedRow)
        return;
    m_selectedRow = candidate;
    // A flat outline has no guides to update. The size test also keeps the loop below from reading
    // guides for rows that m_outline does not match.
    if (!m_isNested || m_outline.size() != m_depths.size())
        return;
    const QList<QList<NameCellGuide>> guides = buildOutlineGuides(m_depths, m_selectedRow);
    for (int row = 0; row < m_outline.size(); ++row)
        m_outline[row].guides = guides[row];
    if (sectionOf(Column::name) < 0)
        return;
    // Just the rows on screen are refreshed. The others get their new guides from m_outline when
    // nameConfiguration() is next asked for them.
    if (const auto shown = visibleRows()) {
        for (int row = shown->first; row <= shown->second; ++row)
            refreshCell(row, Column::name);
    }
}

// MARK: Selection

QSet<QUrl> FileTableView::Coordinator::tableSelectionURLs() const
{
    QSet<QUrl> urls;
    if (!m_tableView || !m_tableView->selectionModel())
        return urls;
    const QItemSelection selected = m_tableView->selectionModel()->selection();
    // A row may appear in several ranges when its cells were selected separately. The set takes
    // its URL once, and rows without an item add nothing.
    for (const QItemSelectionRange &range : selected) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (const FileItem *item = itemAt(row))
                urls.insert(item->url);
        }
    }
    return urls;
}

// Makes the table show the pane's selection while doing as little as it can. It stops early if the
// last selection shown is the one wanted, if the table's rows match it already, or if the rows
// worked out from the URLs are those now selected. Only past all three is the selection model
// changed.
void FileTableView::Coordinator::restoreTableSelection()
{
    BrowserState *state = pane();
    QItemSelectionModel *model = m_tableView ? m_tableView->selectionModel() : nullptr;
    if (!state || !model)
        return;
    const QSet<QUrl> &wantedURLs = state->selection();
    // Nothing touched the table's selection since it was made to show this one (equal sets
    // that share their storage compare at once).
    if (m_shownSelection && *m_shownSelection == wantedURLs)
        return;
    const QItemSelection shown = model->selection();

    // The table already shows the selection when it has as many rows as the pane has URLs and
    // each is an item the pane selected.
    qsizetype shownRows = 0;
    // Starting from true also covers the empty case: no rows shown and no URLs wanted gives 0 ==
    // 0, and nothing has to change.
    bool allSelected = true;
    for (const QItemSelectionRange &range : shown) {
        for (int row = range.top(); row <= range.bottom() && allSelected; ++row) {
            const FileItem *item = itemAt(row);
            allSelected = item && wantedURLs.contains(item->url);
            ++shownRows;
        }
        if (!allSelected)
            break;
    }
    // The count catches what the loop cannot, a wanted item that is not shown. A row split over
    // two ranges is counted twice, fails this test and goes on to the slower comparison, which
    // removes duplicates.
    if (allSelected && shownRows == wantedURLs.size()) {
        m_shownSelection = wantedURLs;
        placeCurrentRow(false);
        return;
    }

    ++m_selectionSetsBuilt;
    QList<int> wantedRows;
    if (wantedURLs.size() <= 4) {
        // A few URLs: each is looked for by its name rather than every row's URL hashed.
        for (const QUrl &url : wantedURLs) {
            if (const std::optional<int> row = firstRowOf(url))
                wantedRows.append(*row);
        }
        // A QSet has no fixed order, but the grouping into ranges below needs ascending rows. The
        // other branch walks the rows in order and needs no sort.
        std::sort(wantedRows.begin(), wantedRows.end());
    } else {
        const ItemURLSet isWanted(wantedURLs);
        for (int row = 0; row < m_rowCount; ++row) {
            if (const FileItem *item = itemAt(row); item && isWanted.contains(item->url))
                wantedRows.append(row);
        }
    }
    QItemSelection wanted;
    const int lastColumn = std::max(0, columnCount() - 1);
    // Joins neighbouring rows into one range: rows 2, 3, 4 and 7 become 2 to 4 and 7 to 7. Fewer
    // ranges make less work for the selection model.
    for (qsizetype at = 0; at < wantedRows.size();) {
        qsizetype end = at;
        while (end + 1 < wantedRows.size() && wantedRows[end + 1] == wantedRows[end] + 1)
            ++end;
        wanted.append(QItemSelectionRange(index(wantedRows[at], 0), index(wantedRows[end], lastColumn)));
        at = end + 1;
    }
    QList<int> shownList;
    for (const QItemSelectionRange &range : shown) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            shownList.append(row);
    }
    std::sort(shownList.begin(), shownList.end());
    shownList.erase(std::unique(shownList.begin(), shownList.end()), shownList.end());
    // Noted even if some URLs have no row yet. It survives the select() below because the
    // suppressed callback returns before clearing it.
    m_shownSelection = wantedURLs;
    // Reached, for example, when the pane selects three items of which two have rows and those two
    // are already shown: 2 and 3 differ in the count above, but the row lists agree.
    if (shownList == wantedRows) {
        placeCurrentRow(false);
        return;
    }

    // The ranges span every column already: the Rows flag would only expand them again, in a
    // search that grows with the square of the number of ranges.
    m_suppressSelectionCallbacks = true;
    model->select(wanted, QItemSelectionModel::ClearAndSelect);
    m_suppressSelectionCallbacks = false;
    // The selection was replaced, so a current row outside it has to move into it.
    placeCurrentRow(true);
}

// Gives the keyboard a sensible place to start from. With followSelection false, a valid current
// index stays where it is; with true it stays only if its row is selected.
void FileTableView::Coordinator::placeCurrentRow(bool followSelection)
{
    QItemSelectionModel *model = m_tableView ? m_tableView->selectionModel() : nullptr;
    if (!model || !model->hasSelection())
        return;
    const QModelIndex current = model->currentIndex();
    if (current.isValid() && (!followSelection || model->isRowSelected(current.row(), {})))
        return;
    // Prefers the single selected row and otherwise takes the top of the first range. The
    // hasSelection() test above guards constFirst() against an empty selection.
    const int row = m_selectedRow && model->isRowSelected(*m_selectedRow, {}) ? *m_selectedRow
                                                                             : model->selection().constFirst().top();
    // Only where the reveal step says does the list scroll.
    const bool autoScroll = m_tableView->hasAutoScroll();
    // QAbstractItemView scrolls to a new current index while auto scroll is on, so it is off for
    // the move and then put back as it was.
    m_tableView->setAutoScroll(false);
    m_suppressSelectionCallbacks = true;
    // NoUpdate moves the current index without touching the selection. The column is kept, so
    // moving across cells by keyboard goes on from the same column.
    model->setCurrentIndex(index(row, current.isValid() ? current.column() : 0), QItemSelectionModel::NoUpdate);
    m_suppressSelectionCallbacks = false;
    m_tableView->setAutoScroll(autoScroll);
}

void FileTableView::Coordinator::tableViewSelectionDidChange()
{
    BrowserState *state = pane();
    if (m_suppressSelectionCallbacks || !state || !m_tableView)
        return;
    // The table has changed by itself, so the note of what it shows is void and the next restore
    // compares the rows anew.
    m_shownSelection.reset();
    const QSet<QUrl> urls = tableSelectionURLs();
    // Skips the write if the pane has this selection already, so an echo of its own state does not
    // count as a change.
    if (urls != state->selection())
        state->setSelection(urls);
}

// MARK: Reveal

void FileTableView::Coordinator::revealTarget(bool scrollRestored)
{
    BrowserState *state = pane();
    if (!state || !state->revealTarget())
        return;
    // Copied, because the pane's own target is cleared later and may change in between.
    const QUrl target = *state->revealTarget();
    const std::optional<int> row = firstRowOf(target);
    if (!row)
        return; // a later update, once the item has arrived, tries again
    const int found = *row;
    // Skipped when the caller has put back a scroll position, which this would override.
    if (!scrollRestored && m_tableView)
        m_tableView->scrollTo(index(found, 0));

    const QPointer<Coordinator> self(this);
    // Runs from the event loop, after the current update is done. The guarded pointer covers a
    // coordinator destroyed before then.
    QTimer::singleShot(0, [self] {
        if (self)
            self->focusAfterReveal();
    });
    const QPointer<BrowserState> weakPane(state);
    QTimer::singleShot(0, [weakPane] {
        if (weakPane)
            weakPane->setRevealTarget(std::nullopt);
    });
}

// MARK: Per-row answers

bool FileTableView::Coordinator::isGroupRow(int row) const
{
    return m_rowSource == RowSource::groups && row >= 0 && row < m_rows.size() && m_rows[row].isHeader();
}

bool FileTableView::Coordinator::shouldSelectRow(int row) const
{
    return !isGroupRow(row);
}

int FileTableView::Coordinator::itemRowHeight(IconSize sizes)
{
    switch (sizes.value) {
    case IconSize::small: return 18;
    case IconSize::medium: return 20;
    case IconSize::large: return 30;
    }
    return 20;
}

// The bare height: applyHeaderRows() adds kRowSpacing when it sizes a header's section.
int FileTableView::Coordinator::heightOfRow(int row) const
{
    return isGroupRow(row) ? headerRowHeight(m_sizes) : itemRowHeight(m_sizes);
}

// Each size stays under the row height of the same step, 14 in 18, 18 in 20 and 26 in 30, so
// change it together with itemRowHeight().
double FileTableView::Coordinator::nameIconSize(IconSize sizes)
{
    switch (sizes.value) {
    case IconSize::small: return 14;
    case IconSize::medium: return 18;
    case IconSize::large: return 26;
    }
    return 18;
}

double FileTableView::Coordinator::nameFontSize(IconSize sizes)
{
    return sizes.value == IconSize::small ? 11 : 13;
}

double FileTableView::Coordinator::textFontSize(IconSize sizes)
{
    return sizes.value == IconSize::small ? 11 : 13;
}

std::optional<QString> FileTableView::Coordinator::typeSelectString(int row) const
{
    const FileItem *item = itemAt(row);
    return item ? std::optional(item->name) : std::nullopt;
}

// An item is dimmed while it is cut to the clipboard, or if it is a mail that has not been
// downloaded. Header rows are never dimmed.
bool FileTableView::Coordinator::isDimmed(int row) const
{
    const FileItem *item = itemAt(row);
    if (!item)
        return false;
    if (m_parent.clipboard && m_parent.clipboard->isCut(item->url))
        return true;
    return item->mail && !item->mail->isDownloaded;
}

// Gathers all that the name cell needs to draw and rename one row. A row without an item gets an
// empty configuration.
FileTableNameCell::Configuration FileTableView::Coordinator::nameConfiguration(int row) const
{
    FileTableNameCell::Configuration configuration;
    const FileItem *item = itemAt(row);
    if (!item)
        return configuration;
    const BrowserState *state = pane();
    configuration.item = *item;
    configuration.dimmed = isDimmed(row);
    configuration.renaming = state && state->renamingURL() == item->url;
    configuration.refreshToken = state ? state->refreshToken() : 0;
    configuration.highlight = state && state->isSearching() ? state->searchQuery() : QString();
    configuration.iconSize = nameIconSize(m_sizes);
    configuration.fontSize = nameFontSize(m_sizes);
    configuration.outline = outlineAt(row);
    // The rename callbacks may run long after this call, when the rows have been rebuilt. They
    // therefore hold a guarded pointer and their own copy of the item or URL, not the pointer from
    // itemAt().
    const QPointer<Coordinator> self(const_cast<Coordinator *>(this));
    // A field still shown after its rename ended elsewhere must not rename when it loses the
    // focus, nor end a rename that began since.
    configuration.onCommitRename = [self, renamed = *item](const QString &name) {
        if (self && self->pane() && self->pane()->renamingURL() == renamed.url)
            self->pane()->commitInlineRename(renamed, name);
    };
    configuration.onCancelRename = [self, url = item->url] {
        if (self && self->pane() && self->pane()->renamingURL() == url)
            self->pane()->cancelInlineRename();
    };
    return configuration;
}

void FileTableView::Coordinator::configureTextCell(FileTableTextCell &cell, int row, Column column)
{
    const FileItem *item = itemAt(row);
    if (!item)
        return;
    cell.configure(cellText(*item, rawValue(column), m_modes), isDimmed(row), textFontSize(m_sizes));
    // Assigned for each column, so that a sender's address does not linger in the reused cell when
    // another column is configured.
    cell.toolTip = column == Column::from && item->mail ? item->mail->senderAddress : QString();
}

// Returns a new widget that the caller must take over, or null if the row is no group header or a
// section other than the first is asked for.
FileTableGroupHeader *FileTableView::Coordinator::makeHeaderCell(int row, std::optional<int> section) const
{
    if (!isGroupRow(row) || (section && (*section != 0 || columnCount() == 0)))
        return nullptr;
    const Row header = m_rows[row];
    auto *cell = new FileTableGroupHeader;
    cell->setObjectName(QStringLiteral("FileTableGroupHeader"));
    const QString symbol = header.collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down");
    cell->chevron->setProperty("symbolName", symbol);
    cell->chevron->setPixmap(symbolPixmap(symbol, 10, themedColor(&ThemeColors::textTertiary, SystemColors::textTertiary),
                                          cell->devicePixelRatioF()));
    cell->titleLabel->setText(wf::title(header.group));
    const BrowserState *state = pane();
    const bool counts = state && state->showGroupCounts();
    cell->countLabel->setText(counts ? QString::number(header.count) : QString());
    cell->countLabel->setVisible(counts);
    const QPointer<Coordinator> self(const_cast<Coordinator *>(this));
    // The group's kind is captured rather than its row, because row numbers shift: collapsing a
    // group of 4 moves the headers below it up by 4.
    cell->onToggle = [self, kind = header.group] {
        if (self && self->pane())
            self->pane()->toggleGroupCollapsed(kind);
    };
    return cell;
}

// MARK: Events

void FileTableView::Coordinator::tableDidDoubleClick(int clickedRow)
{
    // Cleared ahead of the checks, so it happens even if the double click hits no item.
    slowClick.last.reset();
    if (!m_tableView)
        return;
    const FileItem *item = itemAt(clickedRow);
    if (item && m_parent.onActivate)
        m_parent.onActivate(*item);
}

void FileTableView::Coordinator::actionPillInvoked()
{
    hidePill();
}

void FileTableView::Coordinator::contextMenuVisibilityChanged()
{
    const QWidget *panel = ContextMenuPanel::shared().panel();
    // Asks the panel for its state instead of being told, so one slot serves both its showing and
    // its hiding.
    if (panel && panel->isVisible())
        hidePill();
    else
        refreshPill();
}

void FileTableView::Coordinator::packageSizeResolved()
{
    refreshVisibleRows();
}

// MARK: The pill

QPointF FileTableView::Coordinator::pillAnchorPoint(QTableView *table) const
{
    // The result is in content coordinates, which stay the same for a row while the list scrolls.
    const QPoint offset = contentOffset(table);
    const BrowserState *state = pane();
    if (state && !state->selection().isEmpty()) {
        const ItemURLSet selection(state->selection());
        for (int row = 0; row < m_rowCount; ++row) {
            const FileItem *item = itemAt(row);
            if (!item || !selection.contains(item->url))
                continue;
            const double top = table->rowViewportPosition(row) + offset.y();
            // The first selected item in row order counts, not the first one chosen. A row at 100
            // with a height of 20 gives the point 24, 110.
            return {24.0, top + table->rowHeight(row) / 2.0};
        }
    }
    // With no selected item among the rows, the middle of the visible area stands in.
    return QRectF(table->viewport()->rect().translated(offset)).center();
}

// Places the pill at the right end of the free space, centred vertically, or returns nothing if it
// does not fit. A pill 120 wide needs 136 with its insets; in a space from 100 to 300 its left
// edge is at 300 - 8 - 120 = 172.
std::optional<QRectF> FileTableView::Coordinator::pillFrame(const QRectF &freeSpace, QSizeF size, const QRectF &bounds)
{
    constexpr double kInset = 8;
    if (freeSpace.width() < size.width() + 2 * kInset)
        return std::nullopt;
    const QRectF frame(QPointF(freeSpace.right() - kInset - size.width(), freeSpace.center().y() - size.height() / 2), size);
    if (!bounds.contains(frame))
        return std::nullopt;
    return frame;
}

// Works in content coordinates throughout and converts to the container's at the end. Wherever the
// pill has no valid place it is hidden, so callers need not check first.
void FileTableView::Coordinator::placeFloatingPill(QWidget *pill, QTableView *table, QWidget *container)
{
    if (!pill || !table || !container)
        return;
    const BrowserState *state = pane();
    const int nameSection = sectionOf(Column::name);
    // The rename field occupies the name cell, and the pill is laid out in that cell, so it gives
    // way during a rename and without a name column.
    if (!state || state->renamingURL() || nameSection < 0) {
        pill->hide();
        return;
    }
    QWidget *viewport = table->viewport();
    const QPoint offset = contentOffset(table);
    const QRect visible = viewport->rect().translated(offset); // content coordinates

    // The row is chosen when the pill comes up, by where the pointer was; later placements
    // follow that item wherever its row goes.
    if (pill->isHidden() || !pillRowURL || !state->selection().contains(*pillRowURL)) {
        // The pointer comes first if it is over the list, then the last known mouse point, then
        // the first selected row.
        QPointF anchor;
        const QPoint pointer = viewport->mapFromGlobal(QCursor::pos());
        if (viewport->rect().contains(pointer))
            anchor = pointer + offset;
        else if (lastMousePoint)
            anchor = *lastMousePoint;
        else
            anchor = pillAnchorPoint(table);
        const FileItem *under = itemAt(table->rowAt(int(anchor.y()) - offset.y()));
        // The row under the anchor may be unselected, a header or no row at all. The pill then
        // goes to the first selected row instead.
        if (!under || !state->selection().contains(under->url))
            under = itemAt(table->rowAt(int(pillAnchorPoint(table).y()) - offset.y()));
        pillRowURL = under ? std::optional(under->url) : std::nullopt;
    }
    const std::optional<int> row = pillRowURL ? firstRowOf(*pillRowURL) : std::nullopt;
    // The item has left the rows, or none was found, so there is nothing to attach the pill to.
    if (!row) {
        pill->hide();
        return;
    }
    const double rowTop = table->rowViewportPosition(*row) + offset.y();
    const double rowHeight = table->rowHeight(*row);
    // Our own pill shrinks to its row, so that it needs room only after the name of that row:
    // at its full height it would reach into the rows beside it and rarely find any.
    if (auto *view = qobject_cast<SelectionActionPillView *>(pill)) {
        // Measured after the height is set, since the size hint is read for the fitted pill and
        // used for the placement below.
        view->fitHeight(int(rowHeight) - 2);
        pillSize = QSizeF(view->sizeHint());
    }
    const QSizeF size = pillSize.isEmpty() ? QSizeF(pill->sizeHint()) : pillSize;
    // A pill taller than its row, centred on it and kept inside the visible area, reaches into
    // the rows beside it, so it needs room after the longest of their names too.
    if (rowTop < visible.top() || rowTop + rowHeight > visible.top() + visible.height()) {
        pill->hide();
        return;
    }
    // Keeps the pill inside the visible area. With 0 to 400 visible, a row at 380 that is 20 high
    // and a pill of 30, the centred top of 375 is pulled up to 370.
    const double top = std::max<double>(visible.top(), std::min(rowTop + rowHeight / 2 - size.height() / 2,
                                                                 visible.top() + visible.height() - size.height()));
    const QHeaderView *header = table->horizontalHeader();
    const double nameLeft = header->sectionViewportPosition(nameSection) + offset.x();
    const double nameRight = nameLeft + header->sectionSize(nameSection);
    // The free room lies between a name and the decorations drawn at the cell's far end.
    double textRight = nameLeft;
    double freeRight = nameRight;
    const int firstSpanned = table->rowAt(int(top) - offset.y());
    // The pill's bottom edge is exclusive, hence the -1: from 370 with a height of 30 its last
    // pixel is 399, so a row that starts at 400 is not counted.
    const int lastSpanned = table->rowAt(int(std::ceil(top + size.height())) - 1 - offset.y());
    for (int each = firstSpanned < 0 ? *row : firstSpanned; each <= (lastSpanned < 0 ? m_rowCount - 1 : lastSpanned); ++each) {
        // The longest name and the widest decorations among the spanned rows set the limits, so
        // the pill covers neither in any of them.
        textRight = std::max(textRight, nameLeft + nameTextEnd(each));
        freeRight = std::min(freeRight, nameRight - nameTrailingWidth(each));
    }
    const std::optional<QRectF> frame = pillFrame(QRectF(textRight, top, freeRight - textRight, size.height()), size, QRectF(visible));
    if (!frame) {
        pill->hide();
        return;
    }
    // Takes away the scroll offset and adds the viewport's place in the container. With the
    // viewport at y 28 and the list scrolled by 100, a content y of 370 lands at 298. The
    // container must be an ancestor of the viewport, as mapTo() requires.
    const QPoint shift = viewport->mapTo(container, QPoint(0, 0)) - offset;
    pill->show();
    pill->setGeometry(frame->translated(shift).toRect());
    pill->raise();
}

// MARK: Refreshes in place

std::optional<std::pair<int, int>> FileTableView::Coordinator::visibleRows() const
{
    if (!m_tableView || m_rowCount == 0)
        return std::nullopt;
    const QWidget *viewport = m_tableView->viewport();
    const int first = m_tableView->rowAt(0);
    if (first < 0)
        return std::nullopt;
    int last = m_tableView->rowAt(viewport->height() - 1);
    // The list ends above the bottom of the viewport, so the last row is the last visible one.
    // Both ends of the result are inclusive.
    if (last < 0)
        last = m_rowCount - 1;
    return std::pair{first, last};
}

void FileTableView::Coordinator::refreshCell(int row, Column column)
{
    const FileItem *item = itemAt(row);
    const int section = sectionOf(column);
    if (!item || section < 0 || !m_tableView)
        return;
    if (column == Column::name) {
        // Only a record a painted row already has is re-applied; none is made here.
        FileTableNameCell *record = m_nameDelegate ? m_nameDelegate->cellFor(item->url) : nullptr;
        // No record means the row has not been painted with one, and it will ask for its
        // configuration when it is. Returning here also spares a repaint.
        if (!record)
            return;
        record->configure(nameConfiguration(row));
    }
    ++m_cellsReapplied;
    const QModelIndex at = index(row, section);
    // Names just this cell, so the view repaints it without laying out the rest again.
    Q_EMIT dataChanged(at, at);
}

void FileTableView::Coordinator::refreshVisibleRows()
{
    const auto shown = visibleRows();
    if (!shown)
        return;
    for (int row = shown->first; row <= shown->second; ++row) {
        if (!itemAt(row))
            continue;
        for (const Column column : std::as_const(m_columns))
            refreshCell(row, column);
    }
}

void FileTableView::Coordinator::refreshVisibleNameCells()
{
    const auto shown = visibleRows();
    if (!shown || sectionOf(Column::name) < 0)
        return;
    for (int row = shown->first; row <= shown->second; ++row)
        refreshCell(row, Column::name);
}

// Gathers a burst of service signals into one refresh: five signals in the same turn of the event
// loop lead to a single pass over the visible names.
void FileTableView::Coordinator::scheduleNameCellsRefresh()
{
    if (m_nameRefreshQueued)
        return;
    m_nameRefreshQueued = true;
    const QPointer<Coordinator> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // Cleared before the refresh, so a signal that arrives during it queues another instead of
        // being lost.
        self->m_nameRefreshQueued = false;
        self->refreshVisibleNameCells();
    });
}

void FileTableView::Coordinator::observeDecorationServices()
{
    // Connects once however often this is called. Repeated connections would run the slot several
    // times for each signal.
    if (std::exchange(m_observingDecorations, true))
        return;
    connect(&FolderOpenTracker::shared(), &FolderOpenTracker::visibleChanged, this, &Coordinator::scheduleNameCellsRefresh);
    connect(&ICloudStatusService::shared(), &ICloudStatusService::versionChanged, this, &Coordinator::scheduleNameCellsRefresh);
    connect(&ArchiveJobTracker::shared(), &ArchiveJobTracker::activeChanged, this, &Coordinator::scheduleNameCellsRefresh);
    connect(&GitStatusService::shared(), &GitStatusService::versionChanged, this, &Coordinator::scheduleNameCellsRefresh);
    connect(&PinnedItemsService::shared(), &PinnedItemsService::itemsChanged, this, &Coordinator::scheduleNameCellsRefresh);
    connect(&DeviceImportIndex::shared(), &DeviceImportIndex::importedChanged, this, &Coordinator::scheduleNameCellsRefresh);
}

// MARK: QAbstractTableModel

int FileTableView::Coordinator::rowCount(const QModelIndex &parent) const
{
    // The model is a flat table, even for an outline: nesting is conveyed by outlineAt(), and no
    // row has child indexes.
    return parent.isValid() ? 0 : m_rowCount;
}

int FileTableView::Coordinator::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant FileTableView::Coordinator::data(const QModelIndex &index, int role) const
{
    const FileItem *item = index.isValid() ? itemAt(index.row()) : nullptr;
    const std::optional<Column> column = columnAt(index.column());
    // Group headers have no item, so they answer nothing for any role. Their text comes from the
    // header widget.
    if (!item || !column)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (*column == Column::name)
            return item->name;
        // data() is const while cellText() takes the permission modes by non-const reference,
        // hence the cast.
        return cellText(*item, rawValue(*column), const_cast<PermissionModes &>(m_modes));
    case Qt::ToolTipRole:
        if (*column == Column::from && item->mail)
            return item->mail->senderAddress;
        return {};
    default: return {};
    }
}

QVariant FileTableView::Coordinator::headerData(int section, Qt::Orientation orientation, int role) const
{
    const std::optional<Column> column = orientation == Qt::Horizontal ? columnAt(section) : std::nullopt;
    if (!column)
        return {};
    switch (role) {
    case Qt::DisplayRole: return title(*column);
    // Identifies the column without regard to its section number or its title.
    case ColumnIdRole: return rawValue(*column);
    case Qt::AccessibleDescriptionRole:
        if (m_indicatedSecondary && m_indicatedSecondary->column == *column) {
            return m_indicatedSecondary->ascending
                       //: List header: the tie-breaker column sorts ascending
                       ? tr("then ascending")
                       //: List header: the tie-breaker column sorts descending
                       : tr("then descending");
        }
        return {};
    default: return {};
    }
}

Qt::ItemFlags FileTableView::Coordinator::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A header is enabled but not selectable, which keeps clicks, key moves and select all from
    // putting it in the selection.
    if (isGroupRow(index.row()))
        return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (columnAt(index.column()) == Column::name)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QStringList FileTableView::Coordinator::mimeTypes() const
{
    return PendingDrop::readableTypes();
}

Qt::DropActions FileTableView::Coordinator::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

// QAbstractItemView's type-to-find calls this with the display role in the current column. Moving
// the start to the name section makes typing find names whichever column is current, and the hits
// come back in the name column.
QModelIndexList FileTableView::Coordinator::match(const QModelIndex &start, int role, const QVariant &value, int hits,
                                                  Qt::MatchFlags flags) const
{
    const int nameSection = sectionOf(Column::name);
    if (role != Qt::DisplayRole || nameSection < 0 || !start.isValid())
        return QAbstractTableModel::match(start, role, value, hits, flags);
    return QAbstractTableModel::match(index(start.row(), nameSection), role, value, hits, flags);
}

} // namespace wf
