// The grid's update pass: one per turn after any change of what it reads, bringing the view,
// its layout, the coordinator's memory, the selection and the scroll position in step with the
// pane, by the cheapest of its paths.

#include "views/widgets/FileCollectionView.h"

#include "browser/BrowserState.h"
#include "browser/ListChanges.h"
#include "browser/ScrollMemory.h"
#include "browser/widgets/EmptyStateKeyCatcher.h"
#include "views/GridCellView.h"
#include "views/widgets/BackgroundContextCollectionView.h"
#include "views/widgets/FileCollectionViewCoordinator.h"
#include "views/widgets/PaneKeyboard.h"

#include <QtCore/QTimer>
#include <QtWidgets/QScrollBar>

#include <cmath>

namespace wf {

namespace {

ScrollMemory::ScrollGeometry scrollGeometry(const BackgroundContextCollectionView &view)
{
    return {
        .origin = QPointF(0, view.verticalScrollBar()->value()),
        .boundsSize = QSizeF(view.viewport()->size()),
        .documentSize = QSizeF(view.viewport()->width(), view.flowLayout().contentHeight()),
        .insets = {},
    };
}

/// The changes the pane worked out from the listing shown to the one displayed now, when it
/// did: none when it did not; an empty inner value when they were too many to count.
std::optional<std::optional<ListChanges>> handedChanges(const BrowserState &state, const std::optional<int> &shownRevision)
{
    const std::optional<BrowserState::DisplayedChange> &change = state.displayedChange();
    if (!change || !shownRevision || change->fromRevision != *shownRevision || change->toRevision != state.displayedRevision())
        return std::nullopt;
    return change->changes;
}

/// Pane selection into the view, quietly: nothing when both already agree.
void syncSelection(FileCollectionView::Coordinator &coordinator, BackgroundContextCollectionView &view,
                   const QSet<QUrl> &wanted)
{
    const QModelIndexList current = view.selectionModel()->selectedIndexes();
    if (current.size() == wanted.size()) {
        bool agree = true;
        for (const QModelIndex &index : current) {
            const std::optional<GridIndexPath> path = BackgroundContextCollectionView::pathOf(index);
            const FileItem *file = path ? coordinator.item(*path) : nullptr;
            if (!file || !wanted.contains(file->url)) {
                agree = false;
                break;
            }
        }
        if (agree)
            return;
    }
    coordinator.suppressSelectionCallbacks = true;
    view.applySelection(wanted);
    coordinator.suppressSelectionCallbacks = false;
}

/// The URLs selected in one of the two selections only.
QSet<QUrl> selectionDifference(const QSet<QUrl> &before, const QSet<QUrl> &after)
{
    QSet<QUrl> changed = before;
    changed.unite(after);
    changed.subtract(QSet<QUrl>(before).intersect(after));
    return changed;
}

} // namespace

FileCollectionView::UpdatePath FileCollectionView::update()
{
    const UpdatePath path = runPass();
    if (path != UpdatePath::nothing) {
        if (m_passes.size() >= 64)
            m_passes.removeFirst();
        m_passes.append(path);
    }
    return path;
}

FileCollectionView::UpdatePath FileCollectionView::runPass()
{
    m_updateQueued = false;
    BrowserState *state = m_state;
    BackgroundContextCollectionView *view = m_view;
    Coordinator &coordinator = *m_coordinator;
    if (!view || !state)
        return UpdatePath::nothing;
    coordinator.parentView = this;
    view->setPaneState(state);

    // A new listing: the keyboard goes to the grid at the next turn, and drags follow the folder.
    if (coordinator.keyboardURL != state->listedURL()) {
        coordinator.keyboardURL = state->listedURL();
        const QPointer<BackgroundContextCollectionView> weakView(view);
        const QPointer<BrowserState> weakPane(state);
        QTimer::singleShot(0, view, [weakView, weakPane] {
            if (weakView && weakPane)
                claimPaneKeyboard(weakView, 10, weakPane, false);
        });
        coordinator.dragMasks = FileViewDragMasks::forListing(coordinator.keyboardURL);
        view->inAppDragActions = coordinator.dragMasks.inApp;
        view->outsideDragActions = coordinator.dragMasks.outside;
    }

    const GridOptions::Values values = gridValues();
    if (GridCellView::sharedOptions() != values)
        GridCellView::sharedOptions() = values;
    view->setMetrics(GridOptions::itemSize(iconSize(), values), values.spacing);

    const DisplayedListing displayed = state->filteredItems();
    const Coordinator::RenderKey key = coordinator.renderKey(displayed);
    // The same rows under a memo made again still count as the listing shown.
    if (displayed.isSharedWith(coordinator.items))
        coordinator.itemsRevision = state->displayedRevision();
    if (coordinator.lastRenderKey && *coordinator.lastRenderKey == key) {
        if (coordinator.lastSelection == state->selection())
            return UpdatePath::nothing;
        // Only the tiles whose selection changed are configured again.
        const QSet<QUrl> changed = selectionDifference(coordinator.lastSelection, state->selection());
        coordinator.lastSelection = state->selection();
        coordinator.refreshVisibleItems([&changed](const FileItem &file) { return changed.contains(file.url); });
        syncSelection(coordinator, *view, state->selection());
        coordinator.schedulePillUpdate();
        return UpdatePath::selectionOnly;
    }

    // Whether the tiles may read differently only where their files do.
    bool onlyFilesChanged = false;
    if (coordinator.lastRenderKey) {
        Coordinator::RenderKey before = *coordinator.lastRenderKey;
        before.count = key.count;
        before.firstURL = key.firstURL;
        before.lastURL = key.lastURL;
        before.itemsRevision = key.itemsRevision;
        onlyFilesChanged = before == key;
    }
    coordinator.lastRenderKey = key;
    // A selection that changed with the listing: its tiles are drawn again even where their
    // files did not change, or they would keep the look of the selection before.
    const QSet<QUrl> reselected = selectionDifference(coordinator.lastSelection, state->selection());
    coordinator.lastSelection = state->selection();
    // What changed since the rows shown: handed over by the pane when its load worked it out,
    // else found here.
    const std::optional<std::optional<ListChanges>> handed =
        displayed.isSharedWith(coordinator.items) ? std::nullopt : handedChanges(*state, coordinator.itemsRevision);
    const bool same = handed ? *handed && (*handed)->size() == 0 : coordinator.hasSameItems(displayed);
    const DisplayedListing &shown = coordinator.items;
    const bool groupingChanged = coordinator.lastGroupByKind != state->groupByKind()
                                 || coordinator.lastShowCounts != state->showGroupCounts()
                                 || coordinator.lastCollapsed != state->collapsedGroups();

    const QUrl current = state->currentURL();
    const bool folderChanged = coordinator.lastURL != current;
    if (folderChanged) {
        // A tile kept in view belongs to the folder left.
        view->keepInView(std::nullopt);
        // Leaving a folder: its position is kept while the view still shows it.
        if (coordinator.lastURL) {
            saveScrollPosition(*coordinator.lastURL);
            coordinator.hideFloatingPill();
        }
        coordinator.pendingScrollRestore = current;
    }

    UpdatePath path = UpdatePath::reload;
    std::optional<ListChanges> changes;
    if (same && !groupingChanged)
        path = UpdatePath::inPlace;
    else if (!same && !folderChanged && !groupingChanged && !state->groupByKind()
             && coordinator.lastListedURL == state->listedURL()) {
        // Only a folder's own listing changes by a batch: the first listing of a folder the
        // pane went to replaces the empty one it showed meanwhile, and reloads.
        if (handed) {
            changes = *handed;
        } else {
            ++coordinator.comparedListings;
            changes = listChanges(shown, displayed, kBatchLimit, false);
        }
        if (changes && changes->size() <= kBatchLimit)
            path = UpdatePath::batch;
    }

    bool restored = false;
    if (path == UpdatePath::batch && !coordinator.applyBatch(displayed, *changes))
        path = UpdatePath::reload;
    if (path == UpdatePath::batch)
        coordinator.itemsRevision = state->displayedRevision();
    if (path == UpdatePath::inPlace) {
        coordinator.rebuildSections(true);
        // A reload that changed no file redraws nothing.
        if (handed && *handed && onlyFilesChanged)
            coordinator.refreshUpdatedItems(**handed);
        else
            coordinator.refreshVisibleItems();
    } else if (path == UpdatePath::batch) {
        // Tiles that stayed are drawn again only when their file reads differently.
        if (onlyFilesChanged)
            coordinator.refreshUpdatedItems(*changes);
        else
            coordinator.refreshVisibleItems();
    } else {
        coordinator.reload();
        // The position waits for the folder's own listing: the pane empties its items while
        // the next folder is read, and a restore into that would always end at the top.
        if (coordinator.pendingScrollRestore == std::optional<QUrl>(current) && state->listedURL() == current) {
            coordinator.pendingScrollRestore.reset();
            restored = restoreScrollPosition(current);
        }
    }
    if (path != UpdatePath::reload && !reselected.isEmpty())
        coordinator.refreshVisibleItems([&reselected](const FileItem &file) { return reselected.contains(file.url); });
    coordinator.lastGroupByKind = state->groupByKind();
    coordinator.lastShowCounts = state->showGroupCounts();
    coordinator.lastCollapsed = state->collapsedGroups();
    coordinator.lastURL = current;
    coordinator.lastListedURL = state->listedURL();

    syncSelection(coordinator, *view, state->selection());
    view->restoreCurrentTile();
    coordinator.schedulePillUpdate();

    const bool wasRenaming = coordinator.lastRenamingURL.has_value();
    coordinator.lastRenamingURL = state->renamingURL();
    view->updateRenameField();
    if (wasRenaming && !coordinator.lastRenamingURL) {
        const QPointer<FileCollectionView> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->afterRenameEnded();
        });
    }
    revealTarget(restored);
    return path;
}

void FileCollectionView::afterRenameEnded()
{
    BackgroundContextCollectionView *view = m_view;
    if (!view || !view->isVisible() || !view->window())
        return;
    const QWidget *window = view->window();
    const QWidget *focus = window->focusWidget();
    if (!focus || focus == window || EmptyStateKeyCatcher::takesText(focus))
        view->setFocus(Qt::OtherFocusReason);
}

void FileCollectionView::revealTarget(bool restored)
{
    BrowserState *state = m_state;
    BackgroundContextCollectionView *view = m_view;
    const std::optional<QUrl> target = state ? state->revealTarget() : std::nullopt;
    if (!view || !target)
        return;
    // A target in a collapsed group is neither shown nor forgotten.
    const std::optional<GridIndexPath> path = m_coordinator->indexPath(*target);
    if (!path)
        return;
    if (!restored)
        view->keepInView(*target);
    const QPointer<BackgroundContextCollectionView> weakView(view);
    const QPointer<BrowserState> weakPane(state);
    QTimer::singleShot(0, view, [weakView, weakPane] {
        if (!weakView || !weakView->window())
            return;
        const QWidget *focus = weakView->window()->focusWidget();
        if (!focus || !EmptyStateKeyCatcher::takesText(focus))
            weakView->setFocus(Qt::OtherFocusReason);
        QTimer::singleShot(0, weakView, [weakPane] {
            if (weakPane)
                weakPane->setRevealTarget(std::nullopt);
        });
    });
}

// MARK: Scroll memory

void FileCollectionView::saveScrollPosition(const QUrl &folder)
{
    if (m_state && m_view)
        ScrollMemory::record(*m_state, folder, ViewMode::grid, scrollGeometry(*m_view));
}

bool FileCollectionView::restoreScrollPosition(const QUrl &folder)
{
    if (!m_state || !m_view)
        return false;
    const std::optional<QPointF> origin = ScrollMemory::restoredOrigin(*m_state, ViewMode::grid, scrollGeometry(*m_view));
    if (!origin)
        return false;
    const auto saved = m_state->scrollOffsets().constFind(folder);
    const bool remembered = saved != m_state->scrollOffsets().cend() && saved->mode == ViewMode::grid;
    if (remembered) {
        // The layout may not be final yet (a bar about to appear narrows the columns and the
        // grid grows): the position is kept as remembered, not as clamped by this layout.
        // The grid has no insets: from the top is the bar's own value.
        m_view->keepOffset(int(std::lround(saved->fromTop.y())));
    } else {
        m_view->verticalScrollBar()->setValue(int(std::lround(origin->y())));
    }
    return remembered;
}

} // namespace wf
