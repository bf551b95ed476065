#pragma once

#include "model/FileItem.h"
#include "operations/FileDropOperation.h"
#include "views/CellRecordPool.h"
#include "views/ColumnRows.h"
#include "views/DropSelfCheck.h"
#include "views/SlowClickRename.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableView>

#include <functional>
#include <optional>

class QKeyEvent;
class QMimeData;

namespace wf {

class BrowserState;
class ColumnContextTableView;
class ColumnNameCell;

/// One Miller column: what the columns view hands its table on every update (the rows, the
/// selection, whether it is the active column, the text to mark, the item under rename, an
/// item to scroll to and keyboard requests) and the callbacks through which the table reports
/// back. A value, rebuilt by the columns view; the table itself is driven by its Coordinator.
/// GUI thread.
struct ColumnListView {
    /// A request to put the keyboard into this column: a new tick is a new request; `force`
    /// takes the focus from anything but a text field.
    struct KeyboardRequest {
        int tick = 0;
        bool force = false;
        friend bool operator==(const KeyboardRequest &, const KeyboardRequest &) = default;
    };

    QList<FileItem> items; ///< the rows, in display order
    /// The rows' URL index and hash, when made beforehand for `items` itself; the table makes
    /// its own otherwise.
    std::shared_ptr<const ColumnRows> rows;
    QPointer<BrowserState> paneState;
    QSet<QUrl> selectedURLs;
    bool isActiveColumn = false;
    QString highlightTerm;
    /// The person changed the table's selection (the URLs, and whether a held key repeated).
    std::function<void(const QSet<QUrl> &, bool isRepeat)> onSelectionChange;
    std::function<void(const FileItem &)> onActivate;
    /// A context click on a row; the receiver opens the file menu itself.
    std::function<void(const FileItem &)> onContextMenu;
    /// A context click on empty space; the receiver opens the folder menu itself.
    std::function<void()> onBackgroundContextMenu;
    std::function<void(const QUrl &destination, const QList<QUrl> &urls, FileDropOperation operation)> onDrop;
    std::function<void()> onGoBack;
    std::function<void()> onRename;
    std::function<void()> onQuickLook;
    std::function<void()> onOpen;
    std::function<void(const QUrl &)> onSpringLoad;
    std::optional<QUrl> renamingURL; ///< the item under in-place rename, anywhere in the pane
    std::function<void(const QUrl &, const QString &)> onCommitRename;
    std::function<void()> onCancelRename;
    std::optional<QUrl> revealURL;
    std::function<void()> onRevealed;
    std::function<bool(QKeyEvent *)> onFunctionKey;
    std::function<void()> onGoUp;
    std::function<bool()> onOpenFolder;
    std::function<void(bool)> onFocus;
    /// A slow second click on the name of a selected row.
    std::function<void(const FileItem &)> onClickRename;
    std::optional<KeyboardRequest> keyboard;

    class Coordinator;
};

/// Paints a column's rows from ColumnNameCell records, one per visible row keyed by its URL
/// (a record of a row that left the view is reused), and hosts the rename field on the row
/// under rename. GUI thread only.
class ColumnNameDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ColumnNameDelegate(ColumnListView::Coordinator *coordinator, QTableView *table);

    /// The record of a row, configured for it now; null outside the items.
    ColumnNameCell *cell(int row) const;
    /// The record showing `url`, or null.
    ColumnNameCell *cellFor(const QUrl &url) const { return m_cells.find(url); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// How many rows were painted since the delegate was made (tests).
    int paintedRows() const { return m_paintedRows; }
    static constexpr qsizetype kMaxCells = 128;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    ColumnNameCell *recordFor(const QUrl &url) const;

    QPointer<ColumnListView::Coordinator> m_coordinator;
    QPointer<QTableView> m_table;
    mutable CellRecordPool<ColumnNameCell> m_cells;
    mutable int m_paintedRows = 0;
};

/// The model and the update cycle of one column's table: the table's data source, the rows it
/// shows, and the two-way link between the table's selection and the columns view's. Made once
/// per column; holds the table weakly. GUI thread.
class ColumnListView::Coordinator : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 22;
    static constexpr int kMinimumWidth = 100;
    static constexpr int kClaimAttempts = 10;

    /// Which way an update went.
    enum class UpdatePath {
        selectionOnly, ///< the render key was unchanged (perhaps nothing to do at all)
        inPlace,       ///< a refresh with the same URLs: the visible rows were repainted
        reload,        ///< a refresh with other URLs: the table reloaded
    };

    explicit Coordinator(const ColumnListView &view, QObject *owner = nullptr);
    ~Coordinator() override;

    /// Builds the column's table over this coordinator as a child of `parent`: no header, no
    /// grid, 22 px rows, multiple selection drawn by the cells, a classic vertical scroll bar
    /// and none across, and the table's callbacks answered from the latest inputs.
    ColumnContextTableView *makeTable(QWidget *parent = nullptr);
    /// Takes `view` as the latest inputs and brings the table in line with them.
    UpdatePath update(const ColumnListView &view);

    const ColumnListView &parent() const { return m_parent; }
    const QList<FileItem> &items() const { return m_items; }
    const QSet<QUrl> &selectedURLs() const { return m_selectedURLs; }
    bool isActiveColumn() const { return m_isActiveColumn; }
    int keyboardTick() const { return m_keyboardTick; }
    const std::optional<QUrl> &lastRenamingURL() const { return m_lastRenamingURL; }
    bool suppressSelectionCallbacks() const { return m_suppressSelectionCallbacks; }
    QTableView *tableView() const { return m_tableView; }
    ColumnNameDelegate *delegate() const { return m_delegate; }
    /// The item of a row; null outside the items.
    const FileItem *itemAt(int row) const;
    /// The first row showing `url`.
    std::optional<int> rowOf(const QUrl &url) const;

    /// The hash of what the rows show: every item's URL and the fields its cell draws, the
    /// active state, the marked text, the renaming and reveal URLs, and the versions of the
    /// git statuses and of the device-import index. An item list shared with the last one
    /// hashed is not hashed again.
    size_t renderKey(const ColumnListView &view);
    /// How many times the item list was hashed (tests of the shared-list shortcut).
    int itemHashes() const { return m_itemHashes; }

    SlowClickRename slowClick;

    // The table's events, public for the table's callbacks and for tests.
    void tableViewSelectionDidChange();
    void tableDidDoubleClick(int row);
    void plainClick(int row, bool wasSelected, QPoint viewportPoint);
    /// A context click on a row (selects it alone first when it is not selected).
    void contextClick(int row);
    /// The folder a drag over a row may spring-load: a directory row's URL.
    std::optional<QUrl> springTarget(int row) const;

    // Drag and drop. Drops land only on folder rows; `keys` are the modifiers held now.
    /// What a drag of rows of `items` may do inside the app (`forLocal`) or in other
    /// applications: the Mail Attachments page copies only; elsewhere the app may copy, link
    /// and move, and other applications too for local folders, but only copy and link for
    /// server, device and archive folders.
    static Qt::DropActions dragActions(const QList<FileItem> &items, bool forLocal);
    /// The operation a drag of `data`, allowing `allowed`, would perform on `row`; none when
    /// it is refused.
    std::optional<FileDropOperation> validateDrop(int row, const QMimeData &data, Qt::DropActions allowed,
                                                  Qt::KeyboardModifiers keys);
    /// The drop itself: hands the items to onDrop and answers true, or refuses with false and
    /// calls nothing. Links are resolved afresh for the self-drop test.
    bool acceptDrop(int row, const QMimeData &data, Qt::DropActions allowed, Qt::KeyboardModifiers keys);
    /// The drag left the table: the resolved paths of its self-drop test are forgotten.
    void dragLeft()
    {
        m_selfCheck.forget();
        m_told = false;
    }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    /// Display: the display name (type-to-select searches it).
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    /// The rows as file URLs, archive entries under their private type, and the in-app actions.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    /// The actions for other applications (dragActions() with forLocal false).
    Qt::DropActions supportedDragActions() const override;

private:
    void connectTableCallbacks(ColumnContextTableView *table);
    void serveKeyboardRequest();
    UpdatePath refresh(size_t key);
    void selectionOnlyUpdate();
    void syncSelection();
    void reveal();
    void returnFocusAfterRename();
    /// Repaints the visible rows (all, or those whose URL is in `only`) and opens or closes
    /// the rename field on them.
    void refreshVisibleRows(const QSet<QUrl> *only, bool renameState);
    /// The rename field follows the renaming URL: open on its row, closed elsewhere.
    void applyRenameField();
    std::pair<int, int> visibleRows() const;

    ColumnListView m_parent;
    QList<FileItem> m_items;
    QSet<QUrl> m_selectedURLs;
    bool m_isActiveColumn = false;
    std::optional<size_t> m_lastRenderKey;
    std::optional<QUrl> m_lastRenamingURL;
    int m_keyboardTick = 0;
    QPointer<QTableView> m_tableView;
    bool m_suppressSelectionCallbacks = false;

    ColumnNameDelegate *m_delegate = nullptr;
    DropSelfCheck m_selfCheck;
    bool m_told = false; ///< this drag was told why it takes nothing
    std::shared_ptr<const ColumnRows> m_rows; ///< the URL index of m_items
    std::optional<QUrl> m_editorURL; ///< the item whose rename field is open
    // The item list hashed last, kept so that its data pointer stays its own.
    QList<FileItem> m_hashedItems;
    size_t m_itemsHash = 0;
    int m_itemHashes = 0;
};

} // namespace wf
