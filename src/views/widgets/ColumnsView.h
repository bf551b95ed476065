#pragma once

#include "browser/BrowserState.h"
#include "views/ColumnNode.h"
#include "views/widgets/ColumnListView.h"
#include "window/ColumnListing.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <memory>
#include <vector>

class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QScrollArea;

namespace wf {

class BrowserHeader;
class ColumnContextTableView;
class FilterChipsBar;
class ColumnResizeHandle;
class ColumnTitle;

/// The columns view of a pane: a chain of columns, the first showing the folder the pane
/// listed and each further one the single folder selected in the column before it. This is
/// the chain's logic; it draws nothing, so tests drive it without a window.
///
/// The pane's location and selection follow the columns: selecting one folder moves the pane
/// there with a history entry but no load (the view lists its own columns), and a new listing
/// of the pane re-roots the chain when no column shows the listed folder.
///
/// Every task of the view (a column's listing, the start listing, the delayed preview) holds
/// it weakly and is checked against the chain when it ends: a result for a column that went
/// away, moved or changed folder meanwhile is dropped. GUI thread only.
class ColumnsView : public QWidget
{
    Q_OBJECT
public:
    /// The settings the columns are derived under; a change re-derives every column.
    struct Arrangement {
        bool oneRow = false; ///< compact header with full chrome: every column acts as "all"
        ListingOrder order;  ///< the pane's sort keys, directions and folders-on-top flag
        friend bool operator==(const Arrangement &, const Arrangement &) = default;
    };

    /// A pending request for keyboard focus in one column (-1: none), renewed by a new tick.
    struct KeyboardRequest {
        int column = -1;
        int tick = 0;
        bool force = false;
        friend bool operator==(const KeyboardRequest &, const KeyboardRequest &) = default;
    };

    /// A column's listing, or the failure that left it empty.
    struct Listing {
        QList<FileItem> items;
        std::optional<QString> error;
    };

    /// How long the selection must rest on a file while a key repeats before it is previewed.
    static constexpr int kRepeatPreviewDelayMs = 160;
    /// The bounds of a column's resize handle.
    static constexpr double kMinimumColumnWidth = 140;
    static constexpr double kMaximumColumnWidth = 600;
    /// The preview column's bounds (the upper one also keeps 360 of the window for columns)
    /// and where its width is kept when a drag of its handle ends.
    static constexpr double kPreviewMinimumWidth = 240;
    static constexpr double kPreviewMaximumWidth = 1200;
    static constexpr char kPreviewWidthKey[] = "Wrenfold.settings.preview.width";

    explicit ColumnsView(BrowserState *state, QWidget *parent = nullptr);
    ~ColumnsView() override;

    BrowserState *state() const { return m_state; }
    const QList<ColumnNode> &columns() const { return m_columns; }
    const std::optional<FileItem> &previewItem() const { return m_previewItem; }
    const KeyboardRequest &keyboard() const { return m_keyboard; }
    const std::optional<QUuid> &selectsFirstIn() const { return m_selectsFirstIn; }
    void setSelectsFirstIn(const std::optional<QUuid> &id) { m_selectsFirstIn = id; }
    const std::optional<QUuid> &focusedColumn() const { return m_focusedColumn; }
    void setFocusedColumn(const std::optional<QUuid> &id) { m_focusedColumn = id; }
    /// Whether a delayed preview is waiting.
    bool hasPendingPreview() const { return m_pendingPreview.isActive(); }

    /// Whether the pane shows its full chrome: what the pane's layout hands down the widgets
    /// (EnvironmentValues::paneChrome()); a test may set it.
    bool fullChrome() const { return m_fullChrome; }
    void setFullChrome(bool full);
    /// The compact pane header setting ("Wrenfold.settings.compactHeader").
    static bool compactHeader();

    Arrangement arrangement() const;

    /// Recents, Pinned, the Tags page and a tag's page: their columns take the pane's items.
    static bool takesItemsFromPane(const QUrl &url);
    /// Whether two URLs denote the same folder: equal, or equal comparison keys.
    static bool sameFolder(const QUrl &a, const QUrl &b);

    /// The folder's listing without hidden files: from a server session, an archive, the cloud
    /// drive's root or the disk. A failure gives an empty list and the lister's description.
    /// Virtual so that tests can gate or record listings.
    virtual QCoro::Task<Listing> loadItems(QUrl url);

    /// The items of a real folder as a column shows them: every folder, then the files that
    /// `filter` keeps, each group in the pane's order.
    QList<FileItem> foldersFirst(const QList<FileItem> &items, KindFilter filter) const;
    /// A node's shown list for `items`.
    QList<FileItem> shownItems(const QList<FileItem> &items, const ColumnNode &node) const;
    /// Sets a column's listing (index valid), with the failure that emptied it, if any, and
    /// calls `stored` with the column's index once its shown list is the listing's: at once,
    /// or for a big real folder when the pool has ordered it (never, if the column is stored
    /// again or goes first).
    void setItems(const QList<FileItem> &items, int column, std::optional<QString> error = std::nullopt,
                  std::function<void(int)> stored = {});
    std::optional<int> columnIndexOf(const QUuid &id) const;

    /// What the view does when it appears: makes the first column and starts the start task.
    void appear();
    /// Makes the first column for the pane's listing when the pane listed its current folder
    /// and no column shows it.
    void syncRootToListing();
    /// The start task: lists the current folder itself when the pane still lists another one.
    void seedFirstColumn();

    void rearrangeColumns(int first, int last);
    void rearrangeColumns(const QList<int> &indices);

    std::optional<int> activeColumnIndex() const;
    KindFilter activeColumnFilter() const;
    void setActiveColumnFilter(KindFilter filter);
    void setColumnFilter(int index, KindFilter filter);

    /// A column's selection changed (by its table, or by keyboard navigation).
    void selectionChanged(const QSet<QUrl> &urls, int column, bool keyIsRepeat);
    /// A new column's listing arrived: applied only while a column with `id` is at `index`.
    void finishColumnLoad(int index, const Listing &listing, const QUuid &id);
    /// Previews `item` once the selection has rested on it for the repeat delay.
    void showPreviewAfterDelay(const FileItem &item, int column);

    // ---- Keeping the chain current ------------------------------------------------------------

    void paneItemsChanged(const QList<FileItem> &items);
    void cloudItemsArrived();
    void loadingChanged(bool isLoading);
    void applyFolderRename(const BrowserState::FolderRename &rename);
    void dropIntoColumn(const QList<QUrl> &urls, const QUrl &destination, bool forceCopy);
    /// Reloads, one after another, the columns showing one of `folders`.
    QCoro::Task<> reloadColumns(QSet<QUrl> folders);
    /// Reloads one column after a rename; `moved` says whether its folder's URL changed.
    QCoro::Task<> reloadColumn(QUuid id, QUrl url, bool moved);
    static QUrl remappedURL(const QUrl &url, const BrowserState::FolderRename &rename);

    /// A context click on a column's empty space: the folder menu of the pane opens where the
    /// pointer was at the click, one turn later, even when the pointer has moved meanwhile.
    void showBackgroundMenu();
    /// The same for an item: its file menu, whose "Open in New Window" goes through the
    /// window opener bridge.
    void showFileContextMenu(const FileItem &item);

    // ---- Each column's table and its requests -------------------------------------------------

    /// The deepest column with a selection: the active one.
    std::optional<int> deepestSelectedColumn() const;
    /// What column `i`'s table is handed on an update: its items, selection and state, and
    /// callbacks that reach this view or the pane.
    ColumnListView columnInputs(int i);
    /// Left arrow in column `i`: back to the column before it, or up from the first one.
    void goLeft(int column);
    /// Right arrow in column `i`: into the next column when it shows the one selected folder;
    /// false leaves the key to the table.
    bool goRight(int column);
    /// A column's table gained or lost the keyboard.
    void columnFocusChanged(bool focused, const QUuid &id);
    /// A drag rested on a folder row: the folder opens as the next column.
    void springLoad(const QUrl &url, int column);
    /// What column `i` scrolls to for the pane's reveal target: its item of that path, else,
    /// for the last column only, the target itself.
    std::optional<QUrl> revealURL(int column) const;
    /// A key none of the table's own steps took: the pane's single-key commands.
    bool handleFunctionKey(QKeyEvent *event);

    // ---- What is drawn ------------------------------------------------------------------------

    /// A column's width; 220 for an index that is gone. Setting ignores such an index.
    double columnWidth(int index) const;
    void setColumnWidth(int index, double width);
    /// The row's visible part and a column's frame, in the row's coordinates (tests).
    QRect visibleRowArea() const;
    QRect columnFrame(int index) const;
    /// The coordinator of a column's table, once drawn (tests).
    ColumnListView::Coordinator *columnCoordinator(int index) const;
    /// Brings the drawn columns in line with the chain now (normally queued once per turn).
    void renderColumns();
    /// The listing of the last column on the pane's current folder, none when no column shows it.
    std::optional<ColumnListing> currentListing() const;
    /// The pane header, the kind chips and the rule under them; hidden in the mini layout.
    BrowserHeader *header() const { return m_header; }
    FilterChipsBar *chipsBar() const { return m_chips; }
    QWidget *headerGroup() const { return m_headerGroup; }
    /// The preview column's widgets while a file is previewed (tests).
    QWidget *previewPanel() const { return m_previewPanel; }
    QWidget *previewHandle() const { return m_previewHandle; }
    /// The preview's widest width now: min(1200, the window's width − 360), at least 240.
    /// Writes the pane's preview width to the settings (at the end of a handle drag).
    void savePreviewWidth();

Q_SIGNALS:
    void columnsChanged();
    void previewItemChanged();
    void keyboardChanged();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    /// The pane's drop; virtual so that tests can answer which folders changed.
    virtual QCoro::Task<QSet<QUrl>> dropOnPane(QList<QUrl> urls, QUrl destination, bool forceCopy);

private:
    /// The widgets of one column, kept by the column's id while it lives.
    struct ColumnWidgets {
        QUuid id;
        QWidget *box = nullptr;
        ColumnTitle *title = nullptr;
        std::unique_ptr<ColumnListView::Coordinator> coordinator;
        ColumnContextTableView *table = nullptr;
        QLabel *error = nullptr;
        ColumnResizeHandle *handle = nullptr;
    };
    void buildInterface();
    void scheduleRender();
    void scrollToNewestColumn();
    /// Sizes the row to its columns, and at least to the visible area.
    void fitRow();
    /// Shows, sizes or removes the preview column for the previewed item.
    void renderPreview();
    void setPreviewItem(const std::optional<FileItem> &item);
    void setKeyboard(const KeyboardRequest &request);
    void cancelPendingPreview();
    void previewDelayEnded();
    void arrangementMayHaveChanged();
    void startColumnLoad(int index);
    /// Stores a reload's listing (pruning the selection after a drop): a failure keeps the
    /// listing and selection the column has, unless its folder moved, since a passing fault
    /// must not blank a good listing.
    void applyReload(int column, const Listing &listing, bool moved, bool prune);

    // The view's tasks; each holds the view weakly and checks it after every wait.
    static QCoro::Task<> runSeed(QPointer<ColumnsView> view);
    static QCoro::Task<> runColumnLoad(QPointer<ColumnsView> view, int index, QUuid id, QUrl url);
    static QCoro::Task<> runReloadColumn(QPointer<ColumnsView> view, QUuid id, QUrl url, bool moved);
    static QCoro::Task<> runDrop(QPointer<ColumnsView> view, QList<QUrl> urls, QUrl destination, bool forceCopy);
    static QCoro::Task<> runReloadColumns(QPointer<ColumnsView> view, QSet<QUrl> folders);
    /// Orders a big column's listing on the pool and stores it, unless the column was stored
    /// again or went away meanwhile.
    static QCoro::Task<> runArrange(QPointer<ColumnsView> view, QUuid column, QList<FileItem> items,
                                    std::optional<QString> error, std::function<void(int)> stored);
    /// The rest of taking the pane's new listing into its column, once the column shows it.
    void paneColumnStored(int index);
    /// The preview and the pane's selection follow the columns' selections.
    void selectionFollowsColumns();

    QPointer<BrowserState> m_state;
    bool m_fullChrome = true;
    bool m_appeared = false;
    QList<ColumnNode> m_columns;
    /// The columns whose order the pool is working out, each with the start of its latest.
    QHash<QUuid, int> m_poolArranging;
    int m_poolArrangeSerial = 0;
    std::optional<FileItem> m_previewItem;
    KeyboardRequest m_keyboard;
    std::optional<QUuid> m_selectsFirstIn;
    std::optional<QUuid> m_focusedColumn;
    QTimer m_pendingPreview;
    std::optional<std::pair<FileItem, int>> m_previewWaitsFor;
    Arrangement m_arrangement;

    /// The header and chips follow the columns: the current folder's listing, the active
    /// column's kinds and filter.
    void updateHeaderGroup();

    /// The column whose kinds the chips show: a chip picked acts on it, even when the focus
    /// has moved to another column before the pick's slide ends.
    std::optional<QUuid> m_chipsColumn;
    bool m_miniLayout = false;
    QPointer<QWidget> m_headerGroup;
    BrowserHeader *m_header = nullptr; // children of the header group
    FilterChipsBar *m_chips = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_row = nullptr;
    QHBoxLayout *m_rowLayout = nullptr;
    std::vector<ColumnWidgets> m_columnWidgets;
    bool m_renderQueued = false;
    std::optional<QUrl> m_renderedPreview;
    QHBoxLayout *m_previewLayout = nullptr;
    QPointer<QWidget> m_previewHandle;
    QPointer<QWidget> m_previewPanel;
};

} // namespace wf
