#pragma once

#include "operations/FileDropOperation.h"
#include "views/CellRecordPool.h"
#include "views/DeferredReflowFlowLayout.h"
#include "views/FileCollectionItem.h"
#include "views/widgets/PaneFileView.h"
#include "views/widgets/PointerSelectionTracking.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QAbstractItemView>

#include <functional>
#include <optional>

class QKeyEvent;
class QMimeData;

namespace wf::platform {
class TimeSource;
class Timer;
}

namespace wf {

class BrowserState;
enum class CommandID;
class RenameTextField;
struct FileGridSectionHeader;

/// Where a tile sits in the grid: its section and its place in that section.
struct GridIndexPath {
    int section = 0;
    int item = 0;
    friend bool operator==(const GridIndexPath &, const GridIndexPath &) = default;
};

/// The icon grid's view over its coordinator's two-level model (sections, then their tiles).
/// Geometry, hit testing, the rubber band and the cursor moves come from one
/// DeferredReflowFlowLayout; it paints only the tiles and headers meeting the viewport, from
/// records (FileCollectionItem) kept for the tiles on screen, configured through
/// configureItem when first drawn in a round. Its own mouse handling finds the tile under a
/// press: a click selects it, Ctrl adds or removes it, Shift selects from the anchor to it in
/// display order; a drag from empty space draws a rubber band; a press on a header calls
/// onHeaderClick and never changes the selection. Qt's edit triggers and keyboard search are
/// off. GUI thread only.
class BackgroundContextCollectionView : public QAbstractItemView, public PointerSelectionTracking, public PaneFileView
{
    Q_OBJECT
public:
    /// The model's answer, under this role, for a tile: its URL.
    static constexpr int UrlRole = Qt::UserRole + 1;

    explicit BackgroundContextCollectionView(QWidget *parent = nullptr);
    ~BackgroundContextCollectionView() override;

    BrowserState *paneState() const override;
    void setPaneState(BrowserState *state);
    bool takesPaneKeyboard() const override { return true; }
    double lastPointerInteraction() const override { return m_lastPointerInteraction; }
    void setLastPointerInteractionForTesting(double seconds) { m_lastPointerInteraction = seconds; }

    void setModel(QAbstractItemModel *model) override;

    /// The clock slow clicks are timed by (tests pass a ManualTimeSource).
    void setTimeSource(std::shared_ptr<platform::TimeSource> timeSource);

    DeferredReflowFlowLayout &flowLayout() { return m_layout; }
    const DeferredReflowFlowLayout &flowLayout() const { return m_layout; }
    /// Sets the tiles' size and spacing; lays the grid out once when either changed.
    void setMetrics(const QSizeF &tileSize, double spacing);

    /// The model index of a tile, or an invalid one.
    QModelIndex indexOf(const GridIndexPath &path) const;
    static std::optional<GridIndexPath> pathOf(const QModelIndex &index);
    /// The tile at a viewport point, and the header at one.
    std::optional<GridIndexPath> tileAt(const QPoint &viewportPoint) const;
    std::optional<int> headerAt(const QPoint &viewportPoint) const;
    /// The tile whose menu the keyboard asks for: the current tile when selected, else the
    /// first selected tile as shown; none without a selection.
    std::optional<GridIndexPath> keyboardMenuTile() const;

    /// Every record drawn from now on is configured again first; the visible tiles repaint.
    void reconfigureAll();
    /// The tiles meeting the viewport, in order.
    QList<GridIndexPath> visibleTiles() const;
    /// Configures the record of a tile now, making one if needed.
    void configureTile(const GridIndexPath &path);
    /// Each record kept for which `which` holds is configured again when it is next drawn.
    void markRecordsStale(const std::function<bool(const FileCollectionItem &)> &which);
    /// The record of a tile, configured for the current round. Null outside the model.
    FileCollectionItem *record(const GridIndexPath &path);
    /// The record kept for a URL, if any (tests).
    FileCollectionItem *recordFor(const QUrl &url) const { return m_pool.find(url); }
    /// How many records exist.
    qsizetype recordCount() const { return m_pool.size(); }
    /// The most records kept: the rows that can meet the viewport, plus two, times the columns.
    qsizetype recordLimit() const { return m_pool.limit(); }

    /// Makes the view's selection exactly the tiles of `urls`, without reporting it.
    void applySelection(const QSet<QUrl> &urls);
    /// Whether selection changes are reported (false while the view applies one itself).
    bool isSelectionMuted() const { return m_muted; }
    /// Whether the change being reported makes the selection exactly what the view holds (a
    /// plain click, a plain arrow key, a band without modifiers, a Shift range), rather than
    /// adding or removing tiles.
    bool isReplacingSelection() const { return m_replacing; }

    /// The tile the keyboard is on; its URL survives reloads.
    std::optional<QUrl> currentURL() const { return m_currentURL; }
    void setCurrentTile(const GridIndexPath &path);
    /// Puts the keyboard back on the current URL's tile after a reload.
    void restoreCurrentTile();
    /// The rename field while a tile is renamed on screen.
    RenameTextField *renameField() const;
    /// Opens, moves or closes the rename field for the pane's renamed item.
    void updateRenameField();
    /// The rubber band, in viewport coordinates, while one is dragged.
    std::optional<QRect> marqueeRect() const;

    // What the view's owner does; each unset callback leaves its part undone.
    /// Fills a record for the tile at `path`.
    std::function<void(FileCollectionItem &, const GridIndexPath &)> configureItem;
    /// The header of a section (nothing drawn for a section without a kind).
    std::function<FileGridSectionHeader(int section)> sectionHeader;
    std::function<void(int section)> onHeaderClick;
    /// Where the tile of a URL is, in O(1); none in a collapsed section or outside.
    std::function<std::optional<GridIndexPath>(const QUrl &)> pathForURL;
    /// Drag actions offered inside the app and to other applications.
    Qt::DropActions inAppDragActions = Qt::CopyAction | Qt::LinkAction | Qt::MoveAction;
    Qt::DropActions outsideDragActions = Qt::CopyAction | Qt::LinkAction | Qt::MoveAction;

    // The callbacks the host wires.
    std::function<void()> onBackgroundContextMenu;
    std::function<void()> onGoBack;
    std::function<bool()> onCancelCut;
    std::function<void()> onOpen;
    std::function<void()> onRename;
    std::function<void()> onQuickLook;
    std::function<bool(QKeyEvent *)> onFunctionKey;
    /// The folder a tile stands for (spring loading, and what a middle click opens in a new tab).
    std::function<std::optional<QUrl>(const GridIndexPath &)> folderURL;
    std::function<void(const QUrl &)> onSpringLoad;
    std::function<bool()> onPickFirst;
    std::function<void(const QString &)> onTypeAhead;

    // Drags and drops.
    /// The data of a drag of the selected tiles, in display order; null when none can go.
    std::function<QMimeData *()> dragData;
    /// What a drop at a tile (none: empty space) would do with the keys held now; none
    /// refuses it. `allowed` is what the drag's source allows here.
    std::function<std::optional<FileDropOperation>(const std::optional<GridIndexPath> &, const QMimeData &,
                                                   Qt::DropActions allowed, Qt::KeyboardModifiers)>
        validateDrop;
    /// The drop itself; false refuses it.
    std::function<bool(const std::optional<GridIndexPath> &, const QMimeData &, Qt::DropActions allowed,
                       Qt::KeyboardModifiers)>
        acceptDrop;
    /// The drag left the grid, or dropped.
    std::function<void()> onDragLeft;

    /// The drop's target shown: none; the whole grid (an empty inner value); or a tile.
    using DropTarget = std::optional<std::optional<GridIndexPath>>;
    void setDropHighlight(const DropTarget &target);
    const DropTarget &dropHighlight() const { return m_dropHighlight; }
    /// The folder tile whose spring-loading countdown runs (or would, were it on); none else.
    std::optional<GridIndexPath> springTarget() const { return m_springTarget; }
    /// Whether a spring-loading countdown is running.
    bool springCountdownRunning() const;

    /// Scrolls the tile of `url` into view now, and again each time the grid's size or its
    /// columns change (a window that takes its size after the reveal, a reflow), until the
    /// person scrolls, presses a key or a button in the grid, or keepInView(std::nullopt).
    void keepInView(const std::optional<QUrl> &url);
    /// Scrolls to `offset` from the top, or as far as the grid's length lets, now and again
    /// each time the grid's size or its columns change (the bar that appears with the rows
    /// takes its width, the columns narrow and the grid grows), until the grid scrolls anywhere
    /// else: the person's scroll, a reveal, keepInView(). A remembered position restored into a
    /// layout that is still settling ends where it was meant to. None stops it.
    void keepOffset(std::optional<int> offset);

    // QAbstractItemView
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void reset() override;

protected:
    bool viewportEvent(QEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &) const override { return false; }
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void scrollContentsBy(int dx, int dy) override;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    struct Marquee {
        QPoint origin;              ///< content coordinates
        std::optional<QRect> band;  ///< content coordinates, once dragged
        QSet<QUrl> initial;         ///< kept by an extending band
        bool extends = false;
    };

    void relayout();
    /// Scrolls the kept tile into view again, while there is one.
    void revealKept();
    void updatePoolLimit();
    void touchPointer();
    QPoint contentOffset() const { return {0, verticalOffset()}; }
    QUrl urlOf(const GridIndexPath &path) const;
    std::optional<GridIndexPath> pathFor(const QUrl &url) const;
    QList<GridIndexPath> tilesOf() const;
    /// The tiles from `from` to `to` in display order, both included.
    QList<GridIndexPath> tileRange(const GridIndexPath &from, const GridIndexPath &to) const;
    void selectTiles(const QList<GridIndexPath> &paths, QItemSelectionModel::SelectionFlags command);
    void selectURLs(const QSet<QUrl> &urls);
    std::optional<GridIndexPath> currentPath() const;
    std::optional<GridIndexPath> anchorPath() const;
    std::optional<GridIndexPath> step(const GridIndexPath &from, CursorAction action) const;
    /// The key router; true when the key was used.
    bool handleKey(QKeyEvent *event);
    /// Whether a key is the view's before the window's shortcuts (ShortcutOverride).
    bool ownsKey(const QKeyEvent &event) const;
    const std::function<void()> *rowCommandCallback(CommandID command) const;
    /// Arrows, Home, End and the page keys; false for any other key.
    bool moveByKey(QKeyEvent *event);
    double now() const;
    void dragMarquee(const QPoint &viewportPoint);
    void endMarquee();
    void releaseRecords(const QList<FileCollectionItem *> &records);
    std::optional<FileDropOperation> askDrop(const QDropEvent &event, bool accept);
    void trackSpringTarget(const std::optional<GridIndexPath> &candidate);
    void cancelSpringLoading();
    void dragEnded();
    /// The picture of a drag: the pressed tile's picture, with the count of the items when
    /// there are several.
    QPixmap dragPixmap(const GridIndexPath &pressed, int count);
    void closeRenameField();
    /// keepOffset()'s scroll, while it holds.
    void scrollToKeptOffset();

    DeferredReflowFlowLayout m_layout;
    CellRecordPool<FileCollectionItem> m_pool{64};
    quint64 m_round = 1;
    bool m_painting = false;
    QPointer<QObject> m_paneState; // a BrowserState
    double m_lastPointerInteraction = 0;
    bool m_muted = false;
    bool m_replacing = false;
    std::optional<QUrl> m_currentURL;
    std::optional<QUrl> m_anchorURL;
    std::optional<QUrl> m_keptInView; ///< keepInView()
    std::optional<int> m_keptOffset;  ///< keepOffset()
    std::optional<Marquee> m_marquee;
    /// A plain press on a tile that was already selected: the selection narrows to it on
    /// release, unless the press became a drag.
    std::optional<QUrl> m_narrowOnRelease;
    /// The last double click on a tile, to tell its third click from a new single one.
    std::optional<std::pair<quint64, QPointF>> m_lastDoubleClick;
    std::shared_ptr<platform::TimeSource> m_timeSource;
    std::unique_ptr<platform::Timer> m_springTimer;
    std::optional<GridIndexPath> m_springTarget;
    /// The tile a middle press went to, waiting for its release.
    std::optional<GridIndexPath> m_middlePressTile;
    DropTarget m_dropHighlight;
    /// A press on a tile that may become a drag: where, and which tile.
    std::optional<std::pair<QPoint, GridIndexPath>> m_dragCandidate;
    QString m_typeBuffer;
    std::optional<quint64> m_lastTypeTimestamp; ///< ms, the key events' own
    QPointer<RenameTextField> m_renameField;
    std::optional<QUrl> m_renameFieldURL;
};

} // namespace wf
