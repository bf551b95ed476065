#pragma once

#include "browser/DisplayedListing.h"
#include "browser/OutlineRow.h"
#include "model/FileGroup.h"
#include "model/FileItem.h"
#include "model/GroupKind.h"
#include "settings/IconSize.h"
#include "views/FileTableNameCell.h"
#include "views/DropSelfCheck.h"
#include "views/FileTableView.h"
#include "views/ListCellValues.h"
#include "views/SlowClickRename.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QHash>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QSet>
#include <QtCore/QSizeF>
#include <QtCore/QUrl>

#include <chrono>
#include <cstddef>
#include <optional>

class QHeaderView;
class QItemSelection;
class QMenu;
class QMimeData;
class QTimer;
class QWidget;

namespace wf {

class ContextMenuTableView;
class MarqueeTableView;
class FileTableGroupHeader;
class OutlinePathCapsule;
class FileTableNameDelegate;
struct FileTableTextCell;
struct FileViewDropDecision;

/// The model behind a pane's list table: its rows (items, kind-group headers or the outline of
/// folders unfolded in place), its columns (set through FileTableView::applyColumns(), which
/// also sizes the header), the answers the table asks per row and cell, and the two-way
/// link between the table's selection and the pane's. One per table; it holds the table and the
/// pane weakly. GUI thread.
///
/// Rows change in two ways only: reloadRows() (or the update cycle's rebuild inside a model
/// reset) replaces them, and the in-place refreshes re-apply the cells of visible rows with
/// dataChanged for those cells alone.
class FileTableView::Coordinator : public QAbstractTableModel
{
    Q_OBJECT
public:
    /// headerData() answers the column's raw value under this role.
    static constexpr int ColumnIdRole = Qt::UserRole + 1;
    /// Rows stand this far apart: a row's section is its height plus this.
    static constexpr int kRowSpacing = 2;

    /// One table row: a kind group's header (its kind, its item count, whether it is
    /// collapsed) or an item. The item lives in the listing the coordinator keeps.
    struct Row {
        enum class Kind { header, item };
        Kind kind = Kind::item;
        GroupKind group = GroupKind::other;
        int count = 0;
        bool collapsed = false;
        const FileItem *item = nullptr; ///< item rows only

        bool isHeader() const { return kind == Kind::header; }
    };

    /// What an update compares to tell whether the rows may have changed: every value of the
    /// pane, the view and the clipboard that shows in rows or cells. Compared field by field.
    struct RenderKey {
        qsizetype count = 0;
        std::optional<QUrl> firstURL;
        std::optional<QUrl> lastURL;
        int itemsRevision = 0;
        SortKey sortKey = SortKey::name;
        bool searchIsRanked = false;
        bool sortAscending = true;
        std::optional<SortKey> secondarySortKey;
        bool secondarySortAscending = true;
        bool keepFoldersOnTop = false;
        int folderSizesRevision = 0;
        std::optional<QUrl> renamingURL;
        bool renamingFreshlyCreated = false;
        int refreshToken = 0;
        bool isSearching = false;
        QString searchQuery;
        double iconScale = 0; ///< snapped, so that a scale that is no number compares equal
        bool groupByKind = false;
        bool showGroupCounts = true;
        QSet<GroupKind> collapsedGroups;
        int outlineRevision = 0;
        bool canShowOutline = false;
        bool clipboardCut = false;
        QList<QUrl> clipboardURLs; ///< only while the clipboard's mode is cut
        friend bool operator==(const RenderKey &, const RenderKey &) = default;
    };

    /// Which of its four ways an update went.
    enum class UpdatePath {
        nothing,       ///< the render key and the selection were unchanged
        selectionOnly, ///< the key was unchanged, the selection not
        inPlace,       ///< the same rows: the visible cells were re-applied
        reload,        ///< the rows were rebuilt in a model reset
    };

    /// A coordinator without a pane: no rows, columns only.
    explicit Coordinator(QObject *owner = nullptr);
    /// The coordinator of `view`: every field at its initial value, the size class from the
    /// view's icon scale, the pane's displayed items, and the rows built at once.
    explicit Coordinator(const FileTableView &view, QObject *owner = nullptr);
    ~Coordinator() override;

    /// The latest view value (its pane, layout, callbacks and icon scale).
    const FileTableView &view() const { return m_parent; }
    void setView(const FileTableView &view) { m_parent = view; }
    IconSize sizes() const { return m_sizes; }
    void setSizes(IconSize sizes) { m_sizes = sizes; }

    /// The table shown, held weakly. Setting it (after the table's model is this coordinator)
    /// installs the cell painters and the row painter, and follows the table's selection and
    /// double clicks.
    QTableView *tableView() const { return m_tableView; }
    void setTableView(QTableView *table);
    /// The Name column's painter and its records of visible rows; null without a table.
    FileTableNameDelegate *nameDelegate() const;

    // ---- The table's life -----------------------------------------------------------------

    /// Builds the list's table over this coordinator, as a child of `parent`: its settings,
    /// callbacks, columns, header menu, drag masks and accepted types, and the observers of the
    /// decoration services and of the notifications the coordinator answers.
    ContextMenuTableView *makeTable(QWidget *parent);
    /// The update cycle: takes `view` as the latest view value and brings the table in line
    /// with it and with the pane, by one of four paths (see UpdatePath). Reads the pane here
    /// and nowhere earlier.
    UpdatePath update(const FileTableView &view);
    /// The table goes away: saves the scroll position of the folder last shown, while the pane
    /// lives.
    void dismantle();
    /// The render key of the pane, `displayed` items and the view's icon scale now.
    RenderKey renderKey(const DisplayedListing &displayed) const;

    /// The header's menu: the optional column toggles, a separator, "Calculate Folder Sizes".
    QMenu *headerMenu() const { return m_headerMenu; }
    /// What a drag out of the table offers within the app and to other applications.
    Qt::DropActions localDragMask() const { return m_localDragMask; }
    Qt::DropActions otherDragMask() const { return m_otherDragMask; }

    /// Saves how far the table is scrolled as `folder`'s position in the pane (list mode).
    void saveScrollPosition(const QUrl &folder);
    /// Scrolls to the position saved for `folder` by the list, or to the top; true when a saved
    /// position was used.
    bool restoreScrollPosition(const QUrl &folder);

    // ---- Columns --------------------------------------------------------------------------

    /// The table's columns, in section order.
    const QList<Column> &columns() const { return m_columns; }
    /// The column shown at a section, or nothing outside the columns.
    std::optional<Column> columnAt(int section) const;
    /// The section of a column; -1 when it is not shown.
    int sectionOf(Column column) const { return int(m_columns.indexOf(column)); }

    // ---- Rows -----------------------------------------------------------------------------

    /// A row; an invalid index answers an item row without an item. O(1).
    Row row(int row) const;
    /// The item of a row; null for a header row or an invalid index. O(1).
    const FileItem *itemAt(int row) const;
    /// The displayed items the rows were last built from.
    const DisplayedListing &items() const { return m_items; }
    void setItems(const DisplayedListing &items) { m_items = items; }
    bool hasTree() const { return m_hasTree; }
    bool isNested() const { return m_isNested; }
    const QList<int> &depths() const { return m_depths; }
    /// One entry per row while the outline nests (empty otherwise: every row is at the top
    /// level without guides, see outlineAt()).
    const QList<FileTableNameCell::Outline> &outline() const { return m_outline; }
    /// A row's outline entry with the tree; none without it or for an invalid index.
    std::optional<FileTableNameCell::Outline> outlineAt(int row) const;
    const OutlineIndex &outlineIndex() const { return m_outlineIndex; }
    std::optional<int> selectedRow() const { return m_selectedRow; }

    /// Builds the rows from the pane: kind groups under headers when it groups by kind, else
    /// its outline rows (with depths, guides and the index when it may show the outline).
    /// Changes the row count without telling views: run it inside a model reset, or where the
    /// count cannot change (the update cycle's in-place path).
    void rebuildRows();
    /// rebuildRows() as a model reset, then the header rows' spans, heights and cells.
    void reloadRows();
    /// Gives the header rows their span over every column, their height and their cell. Runs
    /// after every reset; item rows keep the vertical header's default size.
    void applyHeaderRows();
    /// Follows the pane's single selected row in the outline: when it changes, the guides are
    /// lit anew and the Name records of visible rows re-applied.
    void trackSelectedRow();
    /// Makes the table show the pane's selection, without writing it back to the pane.
    void restoreTableSelection();
    /// Keys move from the table's current row: puts it on a selected row, without scrolling,
    /// when it has none (after a reset) or, with `followSelection`, when it is off the selection.
    void placeCurrentRow(bool followSelection);
    /// Scrolls the pane's reveal target into view once its row exists (not after a scroll
    /// restore), and clears the target one turn later.
    void revealTarget(bool scrollRestored);
    /// Re-applies the cell of a row and column in place (an item row only): the Name record
    /// when one exists, a text cell's next paint. Announces that cell alone.
    void refreshCell(int row, Column column);
    /// Whether `items` has the same URLs at the same positions as the rows' items.
    bool sameItems(const DisplayedListing &items) const;

    // ---- Per-row answers --------------------------------------------------------------------

    bool isGroupRow(int row) const;
    /// False for a header row; true otherwise (invalid indexes included).
    bool shouldSelectRow(int row) const;
    int heightOfRow(int row) const;
    static int itemRowHeight(IconSize sizes);
    static int headerRowHeight(IconSize sizes) { return itemRowHeight(sizes) + 16; }
    /// The Name cell's icon edge, its font size and the text cells' font size.
    static double nameIconSize(IconSize sizes);
    static double nameFontSize(IconSize sizes);
    static double textFontSize(IconSize sizes);
    /// The item's name for type-to-select; none for a header row or an invalid index.
    std::optional<QString> typeSelectString(int row) const;
    /// Whether the row's item is drawn faded: cut, or a mail attachment not downloaded.
    bool isDimmed(int row) const;

    /// The Name cell of an item row as the cell factory configures it.
    FileTableNameCell::Configuration nameConfiguration(int row) const;
    /// Configures `cell` for an item row and a text column; its tooltip is the sender's
    /// address in the "from" column of a mail attachment and cleared otherwise.
    void configureTextCell(FileTableTextCell &cell, int row, Column column);
    /// The header cell of a header row: a new header for the first column, or when no column
    /// is given; none for any other column or another row. The caller owns it.
    FileTableGroupHeader *makeHeaderCell(int row, std::optional<int> section) const;

    // ---- The table's events -------------------------------------------------------------------

    /// The table's selection changed: the URLs of its item rows become the pane's selection
    /// when they differ from it. Nothing while the coordinator selects rows itself.
    void tableViewSelectionDidChange();
    /// A double click on `clickedRow` (-1: empty space). Clears the pending slow click, then
    /// activates an item row.
    void tableDidDoubleClick(int clickedRow);

    // ---- The table's callbacks ------------------------------------------------------------------

    /// Answers the table's key, click and spring-loading callbacks from the pane.
    void connectTableCallbacks(MarqueeTableView *table);
    /// Left arrow: folds the selected unfolded folders, else selects the outline parent of a
    /// single selection, else goes up (not while the key repeats).
    void goUpOrFold();
    /// Right arrow; true when the key is consumed.
    bool openOrUnfold();
    /// A press near a row's triangle folds or unfolds it (deeply with Alt); true when consumed.
    bool disclosureClick(int row, bool altHeld, QPoint viewportPoint);
    /// A plain click: a slow second click on a selected name starts renaming it.
    void plainClick(int row, bool wasSelected, QPoint viewportPoint);
    /// Opens the Name cell's rename field on the row the pane renames, once per rename and
    /// again after a reset closed it; the update cycle runs it.
    void openRenameField(bool afterReset);
    /// The folder a drag over a row would spring-load: a directory row's URL.
    std::optional<QUrl> springTarget(int row) const;
    /// A click on a group row collapses or expands its group; true when consumed.
    bool groupRowClick(int row);

    // ---- Drag and drop ----------------------------------------------------------------------

    /// The operation a drag of `data` would perform over `row` (-1: below the rows), with the
    /// target highlighted on the table (decideFileViewDrop()); none refuses it.
    std::optional<FileDropOperation> validateDrop(int row, const QMimeData &data, Qt::DropActions allowed,
                                                  Qt::KeyboardModifiers keys);
    /// The drop itself: decided again with links looked at afresh, handed to onDrop, true; or
    /// refused with false and nothing called.
    bool acceptDrop(int row, const QMimeData &data, Qt::DropActions allowed, Qt::KeyboardModifiers keys);
    /// The drag left: what was read of it is forgotten.
    void dragLeft();

    // ---- The floating pill -------------------------------------------------------------------

    /// Places the pill in `container` on its row: the selected row the pointer (or the last
    /// hover point) was on when the pill came up, else the first selected row, followed as the
    /// rows move. It takes the free end of the row's Name cell, after the name and its
    /// decorations, and hides where that room is too small, while a name is edited in place
    /// and while its row is out of sight: it never covers text.
    void placeFloatingPill(QWidget *pill, QTableView *table, QWidget *container);
    /// Content coordinates (viewport plus scroll offset) of the first selected item row, 24 in
    /// from its left edge and at its middle; else the visible area's centre.
    QPointF pillAnchorPoint(QTableView *table) const;
    /// The pill's frame in `freeSpace`, the part of the rows it spans that nothing is drawn in
    /// (after the longest name, to the end of the Name cells): at its right end 8 in and
    /// centred on it vertically; none when the room is narrower than the pill and 16, or when
    /// the frame would leave `bounds` (the visible area). Pure.
    static std::optional<QRectF> pillFrame(const QRectF &freeSpace, QSizeF size, const QRectF &bounds);

    /// Refreshes the pill 0.05 s after the last of a burst of calls.
    void schedulePillRefresh();
    /// Shows, moves or rebuilds the pill for the pane's selection: only with the setting on, no
    /// context menu open and a selection; a hidden pill comes up only within 0.3 s of a pointer
    /// action in the table. The pill is rebuilt only when its content key changed.
    void refreshPill();
    /// Hides the pill when it shows; it is kept for reuse.
    void hidePill();
    /// How many pills were built (tests).
    int pillsBuilt() const { return m_pillsBuilt; }
    /// How long a refresh waits for more (tests shorten it).
    std::chrono::milliseconds pillRefreshDelay{50};

    QPointer<QWidget> floatingPill;
    /// The pill's last measured size; empty: not measured yet.
    QSizeF pillSize;
    /// The last hover point inside the table, in content coordinates.
    std::optional<QPointF> lastMousePoint;
    /// The item whose row carries the pill.
    std::optional<QUrl> pillRowURL;
    SlowClickRename slowClick;

    // ---- Refreshes in place ------------------------------------------------------------------

    /// The rows whose rectangles meet the viewport, first and last; none without rows.
    std::optional<std::pair<int, int>> visibleRows() const;
    /// Re-applies every cell of the visible item rows.
    void refreshVisibleRows();
    /// Re-applies the Name cells of the visible item rows.
    void refreshVisibleNameCells();
    /// Follows the six services whose changes show in Name cells: each turn with changes
    /// re-applies the visible Name cells once. Connects once however often it is called.
    void observeDecorationServices();

    // ---- The outline path capsule ----------------------------------------------------------------

    /// Places, shows or hides the capsule for the rows, the selection and the scroll position:
    /// after an update only while the reference row's top-level folder lies above the first
    /// visible row; after a scroll whenever the row is nested (then fading 1.2 s after the last
    /// scroll unless the context is out of sight).
    void updatePathCapsule(bool afterScroll);
    /// Fades the capsule out; it is kept, hidden, for the next placement.
    void hidePathCapsule();
    /// The capsule, once a placement made it; a child of the table, above its viewport.
    OutlinePathCapsule *pathCapsule() const;
    /// The capsule's up control: selects `row` and reveals it.
    void pathCapsuleUp(int row);
    /// How long a capsule whose context is in sight stays after the last scroll (tests shorten
    /// it).
    std::chrono::milliseconds capsuleFadeDelay{1200};
    static constexpr int kCapsuleFadeMs = 250;

    // ---- Focus -------------------------------------------------------------------------------------

    /// After an in-place rename: the table takes the keyboard when nothing, the window itself
    /// or a text field has it.
    void focusAfterRename();
    /// After a reveal: the table takes the keyboard unless the person is typing in a text
    /// field.
    void focusAfterReveal();

    // ---- Sorting from the header -------------------------------------------------------------

    /// One column's place in the header's sort state: the column and its direction.
    struct SortDescriptor {
        Column column = Column::name;
        bool ascending = true;
        friend bool operator==(const SortDescriptor &, const SortDescriptor &) = default;
    };
    /// The column of the table's columns, in section order, that sorts by `key`; none when no
    /// column shown sorts by it.
    std::optional<Column> columnSorting(SortKey key) const;
    /// The header's sort state: the primary column with its direction (the header's own
    /// indicator), then the tie-breaker with its direction. Empty while nothing is indicated.
    QList<SortDescriptor> sortDescriptors() const;
    /// Writes the pane's sort keys into the header: the primary indicator, and the tie-breaker
    /// chevron after its column's title. Leaves the header alone when the pane's key has no
    /// column, or when the header already shows the pane's state. Ranked search results show
    /// neither.
    void applySortIndicators();
    /// A header section was clicked: the pane sorts by its column (Shift on another column than
    /// the primary: the column becomes the tie-breaker), then the header shows the pane's state.
    /// Nothing while the coordinator writes the header itself.
    void headerClicked(int section, Qt::KeyboardModifiers modifiers);
    /// The tie-breaker last written to the header, or none.
    const std::optional<SortDescriptor> &indicatedSecondary() const { return m_indicatedSecondary; }
    /// How many times the header's sort state was written (tests of the unchanged case).
    int sortDescriptorWrites() const { return m_sortDescriptorWrites; }

    // ---- Column widths ---------------------------------------------------------------------------

    /// The optional columns a narrow viewport hides, first to last; widening shows them again
    /// in the reverse order.
    static const QList<Column> &dropOrder();
    /// A column's width (its section without the intercell spacing); a hidden column keeps the
    /// width it had, or was given, while hidden. 0 outside the columns.
    int columnWidth(int section) const;
    /// Gives a column a width (never below its minimum), also while it is hidden. Touches the
    /// header only when the width differs.
    void setColumnWidth(int section, int width);
    /// The width the columns need with `excluding` hidden: Name at its minimum, the others at
    /// their widths, each with its spacing. Hidden state is not looked at.
    double requiredWidth(const QSet<Column> &excluding) const;
    /// Applies the current folder's stored widths once per arrival (at once with `force`):
    /// the stored ones, or the defaults when the columns show another folder's or narrowed
    /// widths; then fits.
    void applyFolderWidths(bool force);
    /// Fits the columns to the viewport's width: hides what the drop order says must go and
    /// gives Name the rest. Without `force` nothing happens unless the width moved by more
    /// than 0.5 since the last fit.
    void fitColumnsToClip(bool force);
    /// The widths are the person's: stores every non-name width for the folder when the pane
    /// remembers folder views.
    void recordWidthsByHand();
    /// How many fits ran past their early stops (tests).
    int fitsRun() const { return m_fitsRun; }

    // ---- Sizing columns by content ------------------------------------------------------------

    /// A double click on the handle right of `section` (with Alt: `allColumns`): sizes the
    /// column, or every visible one, to its header and the visible rows, gives Name room by
    /// narrowing the others from the right, and records the widths as the person's. Returns the
    /// section's width afterwards; 0, with nothing changed, outside the columns.
    int sizeColumnToFit(int section, bool allColumns);
    /// The width a column needs to show its header title and the item rows among `rows`
    /// unshortened, in the fonts, icon size and decorations the cells draw with.
    int measuredWidth(int section, const QList<int> &rows) const;
    /// Kind's words are the MIME descriptions ("plain text document"), wider than its default
    /// width: while the widths are the fit's own (none by hand, none stored for the folder), it
    /// grows to the widest text of the visible rows, as far as Name can give above its
    /// minimum in `clipWidth`. Never narrows it. True when it changed the width.
    bool widenKindToItsText(double clipWidth);
    /// The width a row's Name cell draws (indent, icon, name, tag dots and badges); 0 for a
    /// row that is no item.
    double nameContentWidth(int row) const;
    /// Where a row's name ends in its Name cell: margin, outline indent, icon, name, margin.
    double nameTextEnd(int row) const;
    /// The decorations drawn at the cell's far end (tag dots, the cloud badge) with their gaps.
    double nameTrailingWidth(int row) const;
    /// Narrows the visible columns other than Name, rightmost first and none below what it
    /// needs for `rows` (or its minimum), until a fit gives Name `needed`; at most two passes.
    void makeRoomForName(const QList<int> &rows, double needed);
    /// Gives the names of folders unfolded since the last look room, once per unfolding,
    /// unless the widths are the person's or the folder's stored ones. Measures at most 500
    /// rows.
    void widenNameForUnfoldedFolders();
    /// The rows inside the viewport, in order.
    QList<int> visibleRowList() const;
    /// How many rows the Name measuring of unfolded folders looked at (tests).
    int unfoldedRowsMeasured() const { return m_unfoldedRowsMeasured; }
    static constexpr int kMaxMeasuredRows = 500;

    /// How many times the rows were built, the focus step after a rename ran, and the row
    /// height was announced (tests).
    int rowRebuilds() const { return m_rowRebuilds; }
    int focusAfterRenameCalls() const { return m_focusAfterRenameCalls; }
    int rowHeightAnnouncements() const { return m_rowHeightAnnouncements; }

    /// How many index sets the selection restore built (tests of its early return).
    int selectionSetsBuilt() const { return m_selectionSetsBuilt; }
    /// How many cells the in-place refreshes re-applied (tests).
    int cellsReapplied() const { return m_cellsReapplied; }

    // ---- QAbstractTableModel ---------------------------------------------------------------------

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    /// Display: the Name column's name and the other columns' texts of item rows; tooltip:
    /// the "from" column's sender address.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    /// Horizontal sections: the title (display role), the raw value (ColumnIdRole).
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    /// Header rows cannot be selected.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    /// Type-to-select: a search of the display text always searches the Name column.
    /// The types a drop on the table may carry (PendingDrop::readableTypes()).
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    /// A drag offers other applications their mask; our own views read the local one from the
    /// drag's data.
    Qt::DropActions supportedDragActions() const override { return m_otherDragMask; }
    /// The dragged rows' URLs under "text/uri-list" (archive entries under their private
    /// type), with the local mask. A mail attachment that is not on this computer is left out;
    /// none when nothing is left.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;

public Q_SLOTS:
    // Notification handlers, registered under their names by the table's construction.
    /// Hides the floating pill.
    void actionPillInvoked();
    /// Hides the pill while the context-menu panel shows, else refreshes it.
    void contextMenuVisibilityChanged();
    /// A package's size arrived: re-applies every visible cell.
    void packageSizeResolved();

    /// Folder sizes were switched on or off: the table reloads, so that Size cells show sizes
    /// or placeholders.
    void folderSizesSettingChanged();
    /// The header menu is about to show: nothing in the server and mail layouts; elsewhere each
    /// toggle checked as the stored sets and the folder-sizes setting say.
    void updateHeaderMenu();
    /// Switches one optional column of the view's layout, then sets up, fits and reloads.
    void toggleColumn(Column column);
    /// Switches folder sizes; switching them on also switches Size on. Then as toggleColumn().
    void toggleFolderSizes();
    /// A section changed width: recorded as the person's only while a header handle is
    /// dragged and the coordinator is not resizing sections itself.
    void tableViewColumnDidResize();
    /// The viewport scrolled: a width change is caught by an unforced fit.
    void tableDidScroll();
    /// The viewport changed size: fits, unless a live resize or divider drag is in flight,
    /// in which case one forced fit waits for its end.
    void clipFrameChanged();
    /// A live resize of `window` (none: a divider drag) ended: the waiting fit runs when it was
    /// this table's window.
    void resizeDidEnd(QObject *window = nullptr);

private:
    friend struct FileTableView;

    /// After a menu toggle: the columns from the settings again, fitted, and the rows reloaded.
    void setUpColumnsAgain();
    /// Tells the person's divider drags from the coordinator's own resizes: follows the left
    /// button on the header's handles and the header's section resizes.
    void followHeaderHandles(QHeaderView *header);
    /// Removes every column, then inserts `columns`, announcing both to views.
    void replaceColumns(const QList<Column> &columns);
    /// Keeps a section that a drag or a resize made too narrow at its column's minimum.
    void keepMinimumWidth(int section, int oldSize, int newSize);
    /// One pass of makeRoomForName(): narrows the columns that have a floor, from the right.
    void shrinkForName(const QHash<int, int> &floors, double needed);
    /// Puts the Name painter on the Name column's section.
    void placeNameDelegate();
    /// The URLs of the item rows the table has selected.
    QSet<QUrl> tableSelectionURLs() const;
    /// Queues one refreshVisibleNameCells() for the next turn, however many changes come.
    void scheduleNameCellsRefresh();

    BrowserState *pane() const;
    /// The first row showing `url`. Linear, comparing names before URLs.
    std::optional<int> firstRowOf(const QUrl &url) const;
    /// Sets both drag masks for the listed folder.
    void setDragMasks(const std::optional<QUrl> &listed);
    /// The drop over `row` as decideFileViewDrop() sees it. The drag's URLs are read once per drag.
    FileViewDropDecision decideDrop(int row, const QMimeData &data, Qt::DropActions allowed,
                                       Qt::KeyboardModifiers keys);
    /// Sets the item rows' height from the size, and the header rows' after it; true when it
    /// changed.
    bool applyRowHeight();

    // The fields of the coordinator, with their initial values.
    IconSize m_sizes;
    FileTableView m_parent;
    DisplayedListing m_items;
    QList<Row> m_rows;
    QList<FileTableNameCell::Outline> m_outline;
    bool m_hasTree = false;
    OutlineIndex m_outlineIndex;
    std::optional<int> m_selectedRow;
    QList<int> m_depths;
    bool m_isNested = false;

public:
    // Bookkeeping of the update cycle and of later work, with their initial values.
    QSet<QUrl> lastSelection;
    int lastOutline = -1;
    bool lastGroupByKind = false;
    bool lastShowCounts = true;
    QSet<GroupKind> lastCollapsed;
    std::optional<RenderKey> lastRenderKey;
    std::optional<QUrl> lastURL;
    std::optional<QUrl> pendingScrollRestore;
    int widthsArrival = -1;
    bool showsFolderWidths = false;
    bool sizedByHand = false;
    bool narrowedForNames = false;
    QSet<QUrl> measuredFolders;
    std::optional<QUrl> lastRenamingURL;
    std::optional<QUrl> keyboardURL;
    bool applyingSortDescriptors = false;
    std::optional<std::size_t> builtPillKey;
    std::optional<QPointF> lastScrollOrigin;
    int capsuleFolder = -1;
    bool capsuleShown = false;
    bool needsFitAfterResize = false;
    double lastFitWidth = 0;
    double tileOvershoot = 0;

    bool suppressSelectionCallbacks() const { return m_suppressSelectionCallbacks; }

private:
    QPointer<QTableView> m_tableView;
    bool m_suppressSelectionCallbacks = false;
    /// The pane selection the table is known to show; none once anything else may have
    /// changed the table's selection (the person, a reset, new columns).
    std::optional<QSet<QUrl>> m_shownSelection;

    QList<Column> m_columns;
    // Where the rows come from: kind groups (materialized, with their headers), the displayed
    // listing or the outline rows (read in place, one row per entry). The listings are kept
    // while the rows are.
    /// Where the rows live: the groups' rows, the displayed listing, the outline's rows, or
    /// the displayed listing as an outline with nothing unfolded (every row at depth 0).
    enum class RowSource { none, groups, listing, outline, flatOutline };
    RowSource m_rowSource = RowSource::none;
    int m_rowCount = 0;
    DisplayedListing m_rowListing;
    OutlineRows m_outlineRows;
    QList<FileGroup> m_groups;
    PermissionModes m_modes;
    FileTableNameDelegate *m_nameDelegate = nullptr;
    bool m_observingDecorations = false;
    bool m_nameRefreshQueued = false;
    int m_selectionSetsBuilt = 0;
    int m_cellsReapplied = 0;
    int m_rowRebuilds = 0;
    int m_focusAfterRenameCalls = 0;
    int m_rowHeightAnnouncements = 0;
    /// The rows whose vertical section applyHeaderRows() sized as a group header's.
    QList<int> m_headerSizedRows;
    QMenu *m_headerMenu = nullptr;
    Qt::DropActions m_localDragMask = Qt::CopyAction | Qt::LinkAction | Qt::MoveAction;
    Qt::DropActions m_otherDragMask = Qt::CopyAction | Qt::LinkAction | Qt::MoveAction;
    /// The drag under way: its self-drop test and its URLs, read on its first move.
    DropSelfCheck m_dropCheck;
    std::optional<std::pair<QList<QUrl>, QList<QUrl>>> m_dragURLs; ///< uri-list, archive entries
    bool m_told = false; ///< this drag was told why it takes nothing
    bool m_focusObserverInstalled = false;
    /// Widths of hidden columns: the header answers 0 for a hidden section.
    QHash<Column, int> m_hiddenWidths;
    /// Set around every section resize the coordinator makes itself.
    bool m_resizingColumns = false;
    /// The left button went down on a header handle and is still down.
    bool m_handleDragged = false;
    /// The keyboard modifiers of the last double click on the header.
    Qt::KeyboardModifiers m_handleClickModifiers;
    int m_unfoldedRowsMeasured = 0;
    QPointer<QWidget> m_pathCapsule; ///< an OutlinePathCapsule
    QTimer *m_capsuleFade = nullptr;
    QTimer *m_pillRefresh = nullptr;
    int m_pillsBuilt = 0;
    int m_fitsRun = 0;
    std::optional<SortDescriptor> m_indicatedSecondary;
    /// The item whose rename field the coordinator opened last.
    std::optional<QUrl> m_renameFieldURL;
    int m_sortDescriptorWrites = 0;
};

} // namespace wf
