// The list table's life: building it, the update cycle that keeps it in line with its pane, and
// the scroll memory across folders.

#include "views/widgets/FileTableViewCoordinator.h"

#include "browser/BrowserState.h"
#include "browser/ScrollMemory.h"
#include "model/locations/VirtualLocations.h"
#include "browser/widgets/BrowserView.h"
#include "operations/FileClipboard.h"
#include "platform/LiveResizeTracker.h"
#include "platform/NotificationCenter.h"
#include "ui/ThemeService.h"
#include "views/FileViewDragMasks.h"
#include "views/widgets/ContextMenuTableView.h"
#include "views/widgets/ListHeaderView.h"
#include "views/widgets/PaneKeyboard.h"
#include "window/ResizeInFlight.h"
#include "window/widgets/ContextMenuPanel.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPalette>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

using Coordinator = FileTableView::Coordinator;

/// The scroll arithmetic's view of a table: it is its own scroll area, whose document is the
/// length of its two headers.
ScrollMemory::ScrollGeometry scrollGeometry(const QTableView &table)
{
    return {
        .origin = QPointF(table.horizontalScrollBar()->value(), table.verticalScrollBar()->value()),
        .boundsSize = QSizeF(table.viewport()->size()),
        .documentSize = QSizeF(table.horizontalHeader()->length(), table.verticalHeader()->length()),
        .insets = {},
    };
}

} // namespace

// MARK: Building the table

ContextMenuTableView *FileTableView::Coordinator::makeTable(QWidget *parent)
{
    auto *table = new ContextMenuTableView(parent);
    table->setObjectName(QStringLiteral("fileTable"));
    const QPointer<Coordinator> self(this);

    // The table's own callbacks (keys, clicks, spring loading) act on the pane; the cut's
    // cancel is the clipboard's, and the function keys the window's commands.
    connectTableCallbacks(table);
    table->onCancelCut = [clipboard = m_parent.clipboard] { return clipboard && clipboard->cancelCut(); };
    table->onFunctionKey = [table](QKeyEvent *event) {
        BrowserState *state = table->paneState();
        const std::optional<KeyboardShortcutBinding> binding = KeyboardShortcutBinding::fromEvent(*event);
        return state && binding && BrowserView::handlePlainKey(*binding, *state);
    };

    // No column moves, interactive widths, rows by the section with no grid over a clear
    // background; the platform's stripes only where no theme draws its own.
    auto *header = new ListHeaderView(table);
    table->setHorizontalHeader(header);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    // The titles stand over their cells, which read from the leading edge.
    header->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // A header click sorts the pane; Qt sorts nothing itself.
    connect(header, &QHeaderView::sectionClicked, this, [self](int section) {
        if (self)
            self->headerClicked(section, QGuiApplication::keyboardModifiers());
    });
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setCornerButtonEnabled(false);
    table->setFrameShape(QFrame::NoFrame);
    table->setAutoFillBackground(false);
    table->viewport()->setAutoFillBackground(false);
    QPalette palette = table->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    table->setPalette(palette);
    const auto readStripes = [table] { table->setAlternatingRowColors(!ThemeService::shared().colors()); };
    readStripes();
    // A theme switch repaints windows rather than rebuilding them: read the setting again then,
    // so that the platform's stripes and the theme's never show together.
    connect(&ThemeService::shared(), &ThemeService::colorsChanged, table, readStripes);

    table->setModel(this);
    setTableView(table);

    table->menuBuilder = [self](int row) -> QMenu * {
        const FileItem *item = self ? self->itemAt(row) : nullptr;
        if (!item || !self->m_tableView)
            return nullptr;
        // The menu acts on what is selected: a row outside the selection becomes it alone.
        QItemSelectionModel *selection = self->m_tableView->selectionModel();
        if (!selection->isRowSelected(row))
            selection->select(self->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (!self->m_parent.buildContextMenu)
            return nullptr;
        return self->m_parent.buildContextMenu(*item);
    };
    table->backgroundMenuBuilder = [self] {
        if (self && self->m_parent.buildBackgroundMenu)
            self->m_parent.buildBackgroundMenu();
    };

    m_parent.applyColumns(table);
    followHeaderHandles(header);

    m_headerMenu = new QMenu(table);
    m_headerMenu->setObjectName(QStringLiteral("listHeaderMenu"));
    for (const Column column : optionalColumns()) {
        QAction *toggle = m_headerMenu->addAction(title(column));
        toggle->setData(rawValue(column));
        toggle->setCheckable(true);
        connect(toggle, &QAction::triggered, this, [this, column] { toggleColumn(column); });
    }
    m_headerMenu->addSeparator();
    //: List header menu: compute and show folder sizes
    QAction *folderSizes = m_headerMenu->addAction(tr("Calculate Folder Sizes"));
    folderSizes->setObjectName(QStringLiteral("calculateFolderSizes"));
    folderSizes->setCheckable(true);
    connect(folderSizes, &QAction::triggered, this, &Coordinator::toggleFolderSizes);
    connect(m_headerMenu, &QMenu::aboutToShow, this, &Coordinator::updateHeaderMenu);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, m_headerMenu, [self, header, menu = m_headerMenu](const QPoint &at) {
        // A menu whose every item is hidden would still show its empty frame.
        if (!self)
            return;
        self->updateHeaderMenu();
        const QList<QAction *> actions = menu->actions();
        if (std::ranges::any_of(actions, [](const QAction *action) { return action->isVisible() && !action->isSeparator(); }))
            menu->popup(header->mapToGlobal(at));
    });

    // Linux has no "delete" drag action: elsewhere is offered what the app itself gets.
    m_localDragMask = Qt::CopyAction | Qt::LinkAction | Qt::MoveAction;
    m_otherDragMask = Qt::CopyAction | Qt::LinkAction | Qt::MoveAction;
    table->setDragEnabled(true);
    table->setDragDropMode(QAbstractItemView::DragDrop);
    table->setDropIndicatorShown(false);
    table->setAcceptDrops(true);
    table->viewport()->setAcceptDrops(true);

    observeDecorationServices();
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->fitColumnsToClip(true);
    });
    table->onHoverPoint = [self](std::optional<QPoint> point) {
        if (self && point)
            self->lastMousePoint = QPointF(*point);
    };

    // The clip view's frame is the viewport's size, its bounds the scroll bars' values.
    class ViewportResizes : public QObject
    {
    public:
        ViewportResizes(QObject *parent, std::function<void()> resized)
            : QObject(parent)
            , m_resized(std::move(resized))
        {
        }

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Resize)
                m_resized();
            return false;
        }

    private:
        std::function<void()> m_resized;
    };
    table->viewport()->installEventFilter(new ViewportResizes(table, [self] {
        if (self)
            self->clipFrameChanged();
    }));
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, &Coordinator::tableDidScroll);
    connect(table->horizontalScrollBar(), &QScrollBar::valueChanged, this, &Coordinator::tableDidScroll);
    connect(&platform::LiveResizeTracker::shared(), &platform::LiveResizeTracker::liveResizeEnded, this,
            &Coordinator::resizeDidEnd);
    platform::NotificationCenter &center = platform::NotificationCenter::shared();
    center.addObserver(QString(kResizeInFlightDidEnd), this, [self](const auto &) {
        if (self)
            self->resizeDidEnd();
    });
    const struct {
        QString name;
        void (Coordinator::*handler)();
    } handlers[] = {
        {QString::fromLatin1(ContextMenuPanel::kVisibilityChangedName), &Coordinator::contextMenuVisibilityChanged},
        {QStringLiteral("Wrenfold.actionPillInvoked"), &Coordinator::actionPillInvoked},
        {QStringLiteral("wrenfoldPackageSizeResolved"), &Coordinator::packageSizeResolved},
        {QStringLiteral("Wrenfold.folderSizesSettingChanged"), &Coordinator::folderSizesSettingChanged},
    };
    for (const auto &entry : handlers) {
        center.addObserver(entry.name, this, [self, handler = entry.handler](const auto &) {
            if (self)
                (self.data()->*handler)();
        });
    }
    return table;
}

// MARK: The update cycle

Coordinator::RenderKey FileTableView::Coordinator::renderKey(const DisplayedListing &displayed) const
{
    RenderKey key;
    const BrowserState *state = pane();
    key.count = displayed.size();
    if (!displayed.isEmpty()) {
        key.firstURL = displayed.constFirst().url;
        key.lastURL = displayed.constLast().url;
    }
    key.iconScale = IconSize(m_parent.iconScale).scale;
    if (m_parent.clipboard && m_parent.clipboard->currentMode() == FileClipboard::Mode::cut) {
        key.clipboardCut = true;
        key.clipboardURLs = m_parent.clipboard->urls();
    }
    if (!state)
        return key;
    key.itemsRevision = state->itemsRevision();
    key.sortKey = state->sortKey();
    key.searchIsRanked = state->searchIsRanked();
    key.sortAscending = state->sortAscending();
    key.secondarySortKey = state->secondarySortKey();
    key.secondarySortAscending = state->secondarySortAscending();
    key.keepFoldersOnTop = state->keepFoldersOnTop();
    key.folderSizesRevision = state->folderSizesRevision();
    key.renamingURL = state->renamingURL();
    key.renamingFreshlyCreated = state->renamingFreshlyCreated();
    key.refreshToken = state->refreshToken();
    key.isSearching = state->isSearching();
    key.searchQuery = state->searchQuery();
    key.groupByKind = state->groupByKind();
    key.showGroupCounts = state->showGroupCounts();
    key.collapsedGroups = state->collapsedGroups();
    key.outlineRevision = state->outlineRevision();
    key.canShowOutline = state->canShowOutline();
    return key;
}

void FileTableView::Coordinator::setDragMasks(const std::optional<QUrl> &listed)
{
    const FileViewDragMasks masks = FileViewDragMasks::forListing(listed);
    m_localDragMask = masks.inApp;
    m_otherDragMask = masks.outside;
}

bool FileTableView::Coordinator::applyRowHeight()
{
    if (!m_tableView)
        return false;
    QHeaderView *rows = m_tableView->verticalHeader();
    const int pitch = itemRowHeight(m_sizes) + kRowSpacing;
    if (rows->defaultSectionSize() == pitch)
        return false;
    // One announcement for every row; the header rows then take their own height.
    rows->setDefaultSectionSize(pitch);
    ++m_rowHeightAnnouncements;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (isGroupRow(row)) {
            rows->resizeSection(row, headerRowHeight(m_sizes) + kRowSpacing);
            if (!m_headerSizedRows.contains(row))
                m_headerSizedRows << row;
        }
    }
    return true;
}

Coordinator::UpdatePath FileTableView::Coordinator::update(const FileTableView &view)
{
    m_parent = view;
    m_sizes = IconSize(view.iconScale);
    QTableView *table = m_tableView;
    BrowserState *state = pane();
    if (!table || !state)
        return UpdatePath::nothing;
    if (auto *marquee = qobject_cast<MarqueeTableView *>(table)) {
        marquee->setPaneState(state);
        if (!std::exchange(m_focusObserverInstalled, true))
            installPaneFocusObserver(marquee);
    }

    // A new listing: the keyboard goes to the table at the next turn, and the drag masks
    // follow the folder.
    if (keyboardURL != state->listedURL()) {
        keyboardURL = state->listedURL();
        const QPointer<QTableView> weakTable(table);
        const QPointer<BrowserState> weakPane(state);
        QTimer::singleShot(0, table, [weakTable, weakPane] {
            if (weakTable && weakPane)
                claimPaneKeyboard(weakTable, 10, weakPane, false);
        });
        setDragMasks(keyboardURL);
    }

    const bool columnsChanged = m_parent.applyColumns(table);
    if (columnsChanged)
        fitColumnsToClip(true);
    applyFolderWidths(columnsChanged);
    applyRowHeight();

    const DisplayedListing displayed = state->filteredItems();
    const RenderKey key = renderKey(displayed);
    if (!columnsChanged && lastRenderKey && *lastRenderKey == key) {
        if (state->selection() == lastSelection)
            return UpdatePath::nothing;
        lastSelection = state->selection();
        trackSelectedRow();
        restoreTableSelection();
        revealTarget(false);
        schedulePillRefresh();
        updatePathCapsule(false);
        return UpdatePath::selectionOnly;
    }

    lastRenderKey = key;
    lastSelection = state->selection();
    const bool rowsSame = sameItems(displayed);
    const bool groupingChanged = lastGroupByKind != state->groupByKind() || lastShowCounts != state->showGroupCounts()
                                 || lastCollapsed != state->collapsedGroups();
    const bool outlineChanged = lastOutline != state->outlineRevision() || m_hasTree != state->canShowOutline();
    lastOutline = state->outlineRevision();
    m_items = displayed;
    lastGroupByKind = state->groupByKind();
    lastShowCounts = state->showGroupCounts();
    lastCollapsed = state->collapsedGroups();

    // Leaving a folder: its position is saved while the table still shows it.
    const QUrl current = state->currentURL();
    if (lastURL != current) {
        if (lastURL) {
            saveScrollPosition(*lastURL);
            hidePill();
        }
        pendingScrollRestore = current;
    }

    bool scrollRestored = false;
    UpdatePath path = UpdatePath::inPlace;
    const int rowsBefore = m_rowCount;
    if (columnsChanged || groupingChanged || outlineChanged || !rowsSame) {
        path = UpdatePath::reload;
        reloadRows();
        widenNameForUnfoldedFolders();
        if (widenKindToItsText(table->viewport()->width()))
            fitColumnsToClip(true);
        if (pendingScrollRestore == current) {
            pendingScrollRestore.reset();
            scrollRestored = restoreScrollPosition(current);
        }
    } else {
        rebuildRows();
        if (m_rowCount != rowsBefore) {
            // The rows were to be the same; should they not be, the views must hear of it.
            const bool suppressed = std::exchange(m_suppressSelectionCallbacks, true);
            beginResetModel();
            endResetModel();
            m_suppressSelectionCallbacks = suppressed;
            applyHeaderRows();
            path = UpdatePath::reload;
        } else {
            refreshVisibleRows();
        }
    }
    lastURL = current;

    applySortIndicators();
    restoreTableSelection();
    revealTarget(scrollRestored);
    openRenameField(path == UpdatePath::reload);

    const bool wasRenaming = lastRenamingURL.has_value();
    lastRenamingURL = state->renamingURL();
    if (wasRenaming && !lastRenamingURL) {
        const QPointer<Coordinator> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->focusAfterRename();
        });
    }
    schedulePillRefresh();
    updatePathCapsule(false);
    return path;
}

// MARK: Scroll memory

void FileTableView::Coordinator::saveScrollPosition(const QUrl &folder)
{
    BrowserState *state = pane();
    if (!state || !m_tableView)
        return;
    ScrollMemory::record(*state, folder, ViewMode::list, scrollGeometry(*m_tableView));
}

bool FileTableView::Coordinator::restoreScrollPosition(const QUrl &folder)
{
    BrowserState *state = pane();
    if (!state || !m_tableView)
        return false;
    // The scroll bars learn the new document's extent now rather than at the next layout.
    m_tableView->doItemsLayout();
    const ScrollMemory::ScrollGeometry geometry = scrollGeometry(*m_tableView);
    const std::optional<QPointF> origin = ScrollMemory::restoredOrigin(*state, ViewMode::list, geometry);
    if (!origin)
        return false;
    m_tableView->horizontalScrollBar()->setValue(int(std::lround(origin->x())));
    m_tableView->verticalScrollBar()->setValue(int(std::lround(origin->y())));
    const auto saved = state->scrollOffsets().constFind(folder);
    return saved != state->scrollOffsets().cend() && saved->mode == ViewMode::list;
}

void FileTableView::Coordinator::dismantle()
{
    if (lastURL && pane())
        saveScrollPosition(*lastURL);
}

} // namespace wf
