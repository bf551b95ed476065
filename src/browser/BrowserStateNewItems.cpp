// New items, paste as file, placeholders of archive jobs, and keeping the selection, the
// inline rename and the scroll target on the right entries when a listing arrives.

#include "browser/BrowserState.h"

#include "archives/ArchiveJobTracker.h"
#include "platform/UndoManager.h"

namespace wf {

platform::UndoManager *BrowserState::keyWindowUndoManager() const
{
    return m_host ? m_host->keyWindowUndoManager() : nullptr;
}

void BrowserState::selectNewItemForRenaming(const QUrl &url)
{
    setSelection({url});
    setRenamingFreshlyCreated(true);
    setRenamingURL(url);
    setRevealTarget(url);
    reload();
}

void BrowserState::insertPlaceholder(const QUrl &url)
{
    ArchiveJobTracker::shared().begin(url);
    for (const FileItem &item : std::as_const(m_items)) {
        if (item.url == url)
            return;
    }
    bumpItemsRevision();
    QList<FileItem> items = m_items;
    items.append(FileItem::placeholderFor(url));
    setItems(items);
}

QList<FileItem> BrowserState::placeholderItems(const QList<QUrl> &urls)
{
    QList<FileItem> items;
    items.reserve(urls.size());
    for (const QUrl &url : urls)
        items.append(FileItem::placeholderFor(url));
    return items;
}

} // namespace wf
