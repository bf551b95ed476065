// Dragging rows out of the list and dropping onto it: what a drag carries, where a drop goes
// and what it does.

#include "views/widgets/FileTableViewCoordinator.h"

#include "archives/ArchiveEntryPromise.h"
#include "browser/BrowserState.h"
#include "operations/PendingDrop.h"
#include "views/FileViewDropDecision.h"
#include "views/RowDragData.h"
#include "views/widgets/ContextMenuTableView.h"

#include <QtCore/QMimeData>

namespace wf {

FileViewDropDecision FileTableView::Coordinator::decideDrop(int row, const QMimeData &data, Qt::DropActions allowed,
                                                        Qt::KeyboardModifiers keys)
{
    // Validation runs on every move: the drag's URLs are read on the first and kept until it
    // leaves; the keys and the row are read each time.
    if (!m_dragURLs) {
        m_dragURLs.emplace(PendingDrop::fileURLs(data), ArchiveEntryPromise::entryURLs(data));
        if (!m_told)
            PendingDrop::tellWhyRefused(m_dragURLs->first);
        m_told = true;
    }
    FileViewDropInput input;
    BrowserState *state = pane();
    input.paneURL = state ? state->currentURL() : QUrl();
    input.row = row;
    input.rowFolder = springTarget(row);
    input.urls = m_dragURLs->first;
    input.entries = m_dragURLs->second;
    input.keys = keys;
    input.allowed = allowed;
    if (!state || (input.urls.isEmpty() && input.entries.isEmpty()))
        return {};
    return decideFileViewDrop(input, m_dropCheck);
}

std::optional<FileDropOperation> FileTableView::Coordinator::validateDrop(int row, const QMimeData &data,
                                                                         Qt::DropActions allowed,
                                                                         Qt::KeyboardModifiers keys)
{
    const FileViewDropDecision decision = decideDrop(row, data, allowed, keys);
    if (auto *table = qobject_cast<ContextMenuTableView *>(m_tableView.data()))
        table->setDropHighlight(decision.operation ? std::optional(decision.row) : std::nullopt);
    return decision.operation;
}

bool FileTableView::Coordinator::acceptDrop(int row, const QMimeData &data, Qt::DropActions allowed,
                                           Qt::KeyboardModifiers keys)
{
    // The drop looks again: the data and the links may have changed since the last move.
    m_dragURLs.reset();
    m_dropCheck.forget();
    const FileViewDropDecision decision = decideDrop(row, data, allowed, keys);
    dragLeft();
    if (!decision.operation)
        return false;
    if (m_parent.onDrop)
        m_parent.onDrop(decision.destination, decision.urls, *decision.operation);
    return true;
}

void FileTableView::Coordinator::dragLeft()
{
    m_dragURLs.reset();
    m_dropCheck.forget();
    m_told = false;
}

QMimeData *FileTableView::Coordinator::mimeData(const QModelIndexList &indexes) const
{
    return makeRowDragData(indexes, [this](int row) { return itemAt(row); }, m_localDragMask);
}

} // namespace wf
