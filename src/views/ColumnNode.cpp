#include "views/ColumnNode.h"

#include "browser/BrowserState.h"
#include "browser/ReleaseOnPool.h"

namespace wf {

void ColumnNode::store(QList<FileItem> listing, QList<FileItem> shownItems, std::optional<QString> error)
{
    // A replaced listing of a big folder is freed on the pool, as the pane frees its own.
    replaceReleasingOld(items, std::move(listing));
    replaceReleasingOld(shown, std::move(shownItems));
    latest.reset();
    for (const FileItem &item : std::as_const(shown)) {
        if (item.modifiedDate && (!latest || *item.modifiedDate > *latest))
            latest = item.modifiedDate;
    }
    kinds = BrowserState::availableKindFilters(items);
    loadError = std::move(error);
}

void ColumnNode::pruneSelection()
{
    if (selectedURLs.isEmpty())
        return;
    QSet<QUrl> kept;
    const ItemURLSet selected(selectedURLs);
    for (const FileItem &item : std::as_const(shown)) {
        if (selected.contains(item.url))
            kept.insert(item.url);
    }
    selectedURLs = std::move(kept);
}

} // namespace wf
