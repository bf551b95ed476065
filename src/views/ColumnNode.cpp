#include "views/ColumnNode.h"

#include "browser/BrowserState.h"
#include "browser/ReleaseOnPool.h"

namespace wf {

ColumnNode::Derived ColumnNode::derive(const QList<FileItem> &listing, const QList<FileItem> &shownItems)
{
    Derived derived;
    for (const FileItem &item : shownItems) {
        if (item.modifiedDate && (!derived.latest || *item.modifiedDate > *derived.latest))
            derived.latest = item.modifiedDate;
    }
    derived.kinds = BrowserState::availableKindFilters(listing);
    derived.rows = ColumnRows::of(shownItems);
    return derived;
}

void ColumnNode::store(QList<FileItem> listing, QList<FileItem> shownItems, std::optional<QString> error)
{
    Derived derived = derive(listing, shownItems);
    adopt(std::move(listing), std::move(shownItems), std::move(derived), std::move(error));
}

void ColumnNode::adopt(QList<FileItem> listing, QList<FileItem> shownItems, Derived derived, std::optional<QString> error)
{
    // A replaced listing of a big folder is freed on the pool, as the pane frees its own.
    replaceReleasingOld(items, std::move(listing));
    replaceReleasingOld(shown, std::move(shownItems));
    ColumnRows::replace(rows, std::move(derived.rows));
    latest = std::move(derived.latest);
    kinds = std::move(derived.kinds);
    loadError = std::move(error);
}

void ColumnNode::pruneSelection()
{
    if (selectedURLs.isEmpty())
        return;
    QSet<QUrl> kept;
    if (rows && rows->describes(shown)) {
        for (const QUrl &url : std::as_const(selectedURLs)) {
            if (rows->rowOf(url))
                kept.insert(url);
        }
    } else {
        const ItemURLSet selected(selectedURLs);
        for (const FileItem &item : std::as_const(shown)) {
            if (selected.contains(item.url))
                kept.insert(item.url);
        }
    }
    selectedURLs = std::move(kept);
}

} // namespace wf
