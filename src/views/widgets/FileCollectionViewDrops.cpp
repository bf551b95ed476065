// Dragging tiles out of the grid and dropping onto it: what a drag carries, where a drop goes
// and what it does. The decision is the file views' own, the list's too.

#include "views/widgets/FileCollectionViewCoordinator.h"

#include "archives/ArchiveEntryPromise.h"
#include "browser/BrowserState.h"
#include "operations/PendingDrop.h"
#include "views/RowDragData.h"

#include <QtCore/QMimeData>

#include <algorithm>

namespace wf {

std::optional<QUrl> FileCollectionView::Coordinator::folderURL(const GridIndexPath &path) const
{
    // Linux has no packages: every directory's tile is a folder tile.
    const FileItem *file = item(path);
    if (!file || !file->isBrowsableFolder())
        return std::nullopt;
    return file->url;
}

FileViewDropDecision FileCollectionView::Coordinator::decideDrop(const std::optional<GridIndexPath> &tile, const QMimeData &data,
                                                                 Qt::DropActions allowed, Qt::KeyboardModifiers keys)
{
    if (!m_dragURLs) {
        m_dragURLs.emplace(PendingDrop::fileURLs(data), ArchiveEntryPromise::entryURLs(data));
        if (!m_told)
            PendingDrop::tellWhyRefused(m_dragURLs->first);
        m_told = true;
    }
    BrowserState *pane = state();
    if (!pane || (m_dragURLs->first.isEmpty() && m_dragURLs->second.isEmpty()))
        return {};
    FileViewDropInput input;
    input.paneURL = pane->currentURL();
    input.rowFolder = tile ? folderURL(*tile) : std::nullopt;
    input.row = input.rowFolder ? 0 : -1;
    input.urls = m_dragURLs->first;
    input.entries = m_dragURLs->second;
    input.keys = keys;
    input.allowed = allowed;
    return decideFileViewDrop(input, m_dropCheck);
}

std::optional<FileDropOperation> FileCollectionView::Coordinator::validateDrop(const std::optional<GridIndexPath> &tile,
                                                                              const QMimeData &data, Qt::DropActions allowed,
                                                                              Qt::KeyboardModifiers keys)
{
    const FileViewDropDecision decision = decideDrop(tile, data, allowed, keys);
    if (BackgroundContextCollectionView *view = collectionView) {
        if (!decision.operation)
            view->setDropHighlight(std::nullopt);
        else
            view->setDropHighlight(decision.row >= 0 ? BackgroundContextCollectionView::DropTarget(tile)
                                                     : BackgroundContextCollectionView::DropTarget(std::in_place, std::nullopt));
    }
    return decision.operation;
}

bool FileCollectionView::Coordinator::acceptDrop(const std::optional<GridIndexPath> &tile, const QMimeData &data,
                                                 Qt::DropActions allowed, Qt::KeyboardModifiers keys)
{
    // The drop looks again: the data and the links may have changed since the last move.
    m_dragURLs.reset();
    m_dropCheck.forget();
    const FileViewDropDecision decision = decideDrop(tile, data, allowed, keys);
    dragLeft();
    if (!decision.operation)
        return false;
    if (parentView && parentView->closures().onDrop)
        parentView->closures().onDrop(decision.destination, decision.urls, *decision.operation);
    return true;
}

void FileCollectionView::Coordinator::dragLeft()
{
    m_dragURLs.reset();
    m_dropCheck.forget();
    m_told = false;
}

QMimeData *FileCollectionView::Coordinator::dragData() const
{
    BackgroundContextCollectionView *view = collectionView;
    if (!view || !view->selectionModel())
        return nullptr;
    QList<GridIndexPath> paths;
    for (const QModelIndex &index : view->selectionModel()->selectedIndexes())
        if (const std::optional<GridIndexPath> path = BackgroundContextCollectionView::pathOf(index))
            paths.append(*path);
    std::ranges::sort(paths, [](const GridIndexPath &a, const GridIndexPath &b) {
        return a.section < b.section || (a.section == b.section && a.item < b.item);
    });
    QList<const FileItem *> files;
    for (const GridIndexPath &path : paths)
        files.append(item(path));
    // Photos on a phone travel as their URLs, as the list's do (see its drag data).
    return makeRowDragData(files, dragMasks.inApp);
}

} // namespace wf
