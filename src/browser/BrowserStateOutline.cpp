// The outline of a pane: folders unfolded in place in the list view, their child listings, deep
// unfolding and the memory of each folder's outline.

#include "browser/BrowserState.h"

#include "archives/ArchiveBrowser.h"
#include "browser/LocationRelations.h"
#include "browser/OutlineMemory.h"
#include "browser/ReleaseOnPool.h"
#include "browser/SettledFuture.h"
#include "model/locations/VirtualLocations.h"
#include "model/FileItemReader.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "remote/RemoteSessionRegistry.h"
#include "model/locations/RemoteUrl.h"

#include <sys/stat.h>

namespace wf {

namespace {

QSet<QUrl> urlsOf(const QList<FileItem> &items)
{
    QSet<QUrl> urls;
    urls.reserve(items.size());
    for (const FileItem &item : items)
        urls.insert(item.url);
    return urls;
}

/// Those of `wanted` that `items` lists: one pass over a listing that may hold a hundred
/// thousand entries, for the few unfolded folders, without a set of all its URLs.
QSet<QUrl> listedAmong(const QSet<QUrl> &wanted, const QList<FileItem> &items)
{
    QSet<QUrl> found;
    const ItemURLSet among(wanted);
    for (const FileItem &item : items) {
        // Stops as soon as each wanted folder is found: with three unfolded folders, the rows
        // after the third match are not looked at. An empty `wanted` ends the loop at the first
        // item.
        if (found.size() == wanted.size())
            break;
        if (among.contains(item.url))
            found.insert(item.url);
    }
    return found;
}

// Whether a local path names a directory, following a link as the lister would. Blocks on
// disk: the path may lie on a share.
bool isDirectoryAt(const QString &path)
{
    // A path with no native form counts as no directory, and so does one that stat() fails on,
    // such as a dangling link.
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat info {};
    return native && ::stat(native->constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

// ---- Rows -----------------------------------------------------------------------------------

bool BrowserState::canShowOutline() const
{
    // A query of nothing but spaces counts as no search, because it is trimmed first.
    return m_viewMode == ViewMode::list && !m_isSearching && !m_groupByKind && m_kindFilter == KindFilter::all
        && m_searchQuery.trimmed().isEmpty() && allowsOutline(m_currentURL);
}

// A link to a directory gets no unfold state, so following links can never lead the outline back
// into a folder it already shows. Other items unfold only as archives.
bool BrowserState::isUnfoldable(const FileItem &item)
{
    if (item.isDirectory)
        return !item.isSymlink;
    return ArchiveBrowser::canBrowse(item);
}

OutlineRows BrowserState::outlineRows()
{
    // Called before the key is formed, since the key takes in m_filteredCacheKey as this call
    // leaves it.
    const DisplayedListing listing = filteredItems();
    const bool unfolds = canShowOutline();
    const OutlineRowsKey key{m_filteredCacheKey, m_outlineRevision, unfolds};
    // The cached rows stand while the filter key, the outline revision and `unfolds` are all the
    // same. Code that changes the unfolded folders or their children must therefore bump the
    // outline revision too, or the old rows are returned.
    if (m_outlineRowsKey == key)
        return m_outlineRowsCache;
    OutlineRows rows;
    rows.reserve(listing.size());
    appendOutlineRows(listing, 0, unfolds, rows);
    replaceReleasingOld(m_outlineRowsCache, rows);
    m_outlineRowsKey = key;
    return rows;
}

// Walks depth first, so each unfolded folder is followed at once by its children. With A and its
// child B unfolded, the rows are A at depth 0, B at 1, B's children at 2, the rest of A's children
// at 1, and then A's next sibling at 0.
void BrowserState::appendOutlineRows(const DisplayedListing &items, int depth, bool unfolds, OutlineRows &rows)
{
    // Rows refer to their items by pointer, and the nested listing made below is a local that ends
    // with its loop turn, so the rows keep the list themselves.
    rows.keep(items.items());
    for (const FileItem &item : items) {
        if (!unfolds || !isUnfoldable(item)) {
            // No value means that the row cannot unfold at all; false is a folder that is folded.
            rows.append(item, depth, std::nullopt);
            continue;
        }
        // A folder at kOutlineMaxDepth shows as folded even when it is in m_expandedFolders, which
        // also bounds the recursion. The isEmpty() test spares a hash of the URL for every row
        // while nothing is unfolded.
        const bool expanded = depth < kOutlineMaxDepth && !m_expandedFolders.isEmpty() && m_expandedFolders.contains(item.url);
        rows.append(item, depth, expanded);
        if (!expanded)
            continue;
        const auto children = m_outlineChildren.constFind(item.url);
        // The folder is unfolded but its listing has not arrived: its row shows as unfolded with
        // nothing below it until completeOutlineChildren() stores the children.
        if (children == m_outlineChildren.cend())
            continue;
        // A copy (shared, not deep): the rows below may add to the cache the reference lives in.
        const DisplayedListing ordered(orderedOutlineChildren(item.url, *children));
        appendOutlineRows(ordered, depth + 1, true, rows);
    }
}

// The reference returned points into m_orderedOutlineChildren, and a call for another folder may
// insert there and move the entries. Callers that go on to such calls take a copy first.
const QList<FileItem> &BrowserState::orderedOutlineChildren(const QUrl &url, const QList<FileItem> &children)
{
    // Every change of the outline rebuilds the rows, and a deep unfold changes it once per
    // arriving listing: sorting every unfolded folder again each time would cost more than
    // the listings themselves.
    const ListingOrder order = sortOrder();
    OrderedChildren &entry = m_orderedOutlineChildren[url];
    // isSharedWith() compares the buffers, not the items, so the check costs the same for ten
    // children as for ten thousand.
    if (entry.sorted.size() != children.size() || !entry.source.isSharedWith(children) || entry.order != order
        || entry.folderSizes != m_folderSizesRevision) {
        // Holding a share of the listing keeps its buffer alive, so a later listing can't be
        // allocated at the same address and be taken for the one already sorted.
        entry.source = children;
        entry.order = order;
        // Folders may sort by measured sizes, so an order made under an older size revision counts
        // as stale even when the children are the same.
        entry.folderSizes = m_folderSizesRevision;
        replaceReleasingOld(entry.sorted, orderedListing(children));
        ++m_outlineChildSorts;
    }
    return entry.sorted;
}

DisplayedListing BrowserState::visibleItems()
{
    if (m_expandedFolders.isEmpty() || !canShowOutline())
        return filteredItems();
    const OutlineRows rows = outlineRows();
    QList<FileItem> items;
    items.reserve(rows.size());
    for (const OutlineRow &row : rows)
        items.append(*row.item);
    return DisplayedListing(std::move(items));
}

// Looks through the loaded children of every unfolded folder, so the cost grows with all of them
// together. An item of the pane's own top level has no parent here and gives no value.
std::optional<QUrl> BrowserState::outlineParent(const QUrl &url) const
{
    for (const QUrl &folder : m_expandedFolders) {
        const auto children = m_outlineChildren.constFind(folder);
        if (children == m_outlineChildren.cend())
            continue;
        for (const FileItem &child : *children) {
            if (child.url == url)
                return folder;
        }
    }
    return std::nullopt;
}

// ---- Unfolding and folding ------------------------------------------------------------------

bool BrowserState::insertExpandedFolder(const QUrl &url)
{
    // The false return tells unfold() and deepUnfold() that the folder was open already, so they
    // start no second load for it.
    if (m_expandedFolders.contains(url))
        return false;
    m_expandedFolders.insert(url);
    Q_EMIT expandedFoldersChanged();
    return true;
}

void BrowserState::setOutlineChildrenOf(const QUrl &url, const QList<FileItem> &children)
{
    const auto old = m_outlineChildren.constFind(url);
    // An equal listing is dropped in favour of the stored one. That keeps the stored buffer, so
    // orderedOutlineChildren() still finds its source shared and does not sort again.
    if (old != m_outlineChildren.cend() && *old == children)
        return;
    // This share keeps insert() from destroying the old list here; the last reference goes to the
    // pool instead.
    QList<FileItem> replaced = m_outlineChildren.value(url);
    m_outlineChildren.insert(url, children);
    releaseOnPool(std::move(replaced));
    Q_EMIT outlineChildrenChanged();
}

// Clears what the outline holds for this one folder, but neither the folders inside it nor
// m_foldedAway: fold() and forgetOutline() see to those.
void BrowserState::dropFromOutline(const QUrl &url)
{
    if (m_expandedFolders.remove(url))
        Q_EMIT expandedFoldersChanged();
    if (m_outlineChildren.contains(url)) {
        releaseOnPool(m_outlineChildren.take(url));
        Q_EMIT outlineChildrenChanged();
    }
    // Otherwise a deep unfold that was waiting for this listing would resume if the folder were
    // unfolded again later.
    m_outlineDeep.remove(url);
    if (const auto load = m_outlineLoads.constFind(url); load != m_outlineLoads.cend()) {
        load->cancel();
        m_outlineLoads.erase(load);
    }
    if (m_orderedOutlineChildren.contains(url)) {
        OrderedChildren ordered = m_orderedOutlineChildren.take(url);
        releaseOnPool(std::move(ordered.source));
        releaseOnPool(std::move(ordered.sorted));
    }
    m_outlineParentKeys.remove(url);
}

const QString &BrowserState::outlineParentKey(const QUrl &folder)
{
    // Every arriving listing asks this of every unfolded folder: a deep unfold's hundreds of
    // arrivals would otherwise spend most of their time forming the same keys again.
    auto known = m_outlineParentKeys.find(folder);
    if (known == m_outlineParentKeys.end())
        known = m_outlineParentKeys.insert(folder, folderKey(parentLocation(folder)));
    return *known;
}

void BrowserState::unfold(const FileItem &item, bool deep)
{
    if (!canShowOutline() || !isUnfoldable(item))
        return;
    const QUrl url = item.url;
    if (deep) {
        // The budget is set once per deep unfold and shared by all the listings that arrive for it
        // later.
        m_outlineDeepBudget = kDeepUnfoldBudget;
        // Comes before the check below, so that a folder already open is deepened too. For a
        // folded one this only marks it in m_outlineDeep, and the load started below carries on
        // from there.
        deepUnfold(url);
    }
    if (m_expandedFolders.contains(url))
        return;
    QList<QUrl> unfolding{url};
    // Folders that were open inside when this one was folded open again with it. One that has
    // since vanished is forgotten when its parent's listing arrives without it.
    const QSet<QUrl> remembered = m_foldedAway.take(url);
    for (const QUrl &inside : remembered)
        unfolding.append(inside);
    for (const QUrl &folder : std::as_const(unfolding)) {
        if (insertExpandedFolder(folder))
            loadOutlineChildren(folder);
    }
    bumpOutlineRevision();
    rememberOutline();
    watchCurrentFolder();
}

void BrowserState::fold(const QUrl &url, bool deep)
{
    if (!m_expandedFolders.contains(url))
        return;
    // A deep fold forgets what was open inside; a plain one remembers it. Folding A with A/B open
    // stores A/B under A, and the next unfold(A) opens both.
    if (deep) {
        forgetOutline(url);
    } else {
        QSet<QUrl> inside;
        for (const QUrl &folder : std::as_const(m_expandedFolders)) {
            if (liesInside(folder, url))
                inside.insert(folder);
        }
        if (inside.isEmpty())
            m_foldedAway.remove(url);
        else
            m_foldedAway.insert(url, inside);
        // Done only after `inside` is gathered, because dropFromOutline() removes from the set
        // that was searched for it.
        dropFromOutline(url);
        for (const QUrl &folder : std::as_const(inside))
            dropFromOutline(folder);
    }
    // What was selected inside is hidden now; the folded row stands in for it.
    QSet<QUrl> kept;
    bool hidden = false;
    for (const QUrl &selected : std::as_const(m_selection)) {
        if (liesInside(selected, url))
            hidden = true;
        else
            kept.insert(selected);
    }
    if (hidden) {
        kept.insert(url);
        setSelection(kept);
    }
    bumpOutlineRevision();
    rememberOutline();
    watchCurrentFolder();
}

void BrowserState::forgetOutline(const QUrl &url)
{
    const QList<QUrl> remembered = m_foldedAway.keys();
    for (const QUrl &folder : remembered) {
        if (folder == url || liesInside(folder, url))
            m_foldedAway.remove(folder);
    }
    // Loops over a copy, since dropFromOutline() changes m_expandedFolders.
    const QSet<QUrl> unfolded = m_expandedFolders;
    for (const QUrl &folder : unfolded) {
        if (folder == url || liesInside(folder, url))
            dropFromOutline(folder);
    }
}

// ---- Child listings -------------------------------------------------------------------------

void BrowserState::loadOutlineChildren(const QUrl &url)
{
    // Folders skipped here stay unfolded without children; loadMissingOutlineChildren() lists them
    // once the list view is on.
    if (m_viewMode != ViewMode::list)
        return;
    if (const auto running = m_outlineLoads.constFind(url); running != m_outlineLoads.cend())
        running->cancel();
    m_outlineLoads.insert(url, PaneTask::start(this, [url](const PaneTask &task) { listOutlineChildren(task, url); }));
}

// The task and the URL are taken by value: the coroutine outlives the lambda that starts it, and
// references would dangle after the first wait.
QCoro::Task<> BrowserState::listOutlineChildren(PaneTask task, QUrl url)
{
    if (!task.isLive())
        co_return;
    const bool showHidden =
        platform::DefaultsStore::shared().boolValue(QStringLiteral("Wrenfold.settings.showHiddenFiles")).value_or(false);
    std::optional<QList<FileItem>> children = co_await outlineListing(task, url, showHidden);
    // The pane is asked for only after the wait, as it may have gone in the meantime.
    if (BrowserState *pane = task.pane())
        pane->completeOutlineChildren(task, url, children);
    // Kept by the outline, or an unchanged listing that it did not need.
    if (children)
        releaseOnPool(std::move(*children));
}

QCoro::Task<std::optional<QList<FileItem>>> BrowserState::outlineListing(PaneTask task, QUrl url, bool showHidden)
{
    if (isInAppRemote(url)) {
        const std::optional<RemoteSessionRegistry::Listing> listing = co_await settled(RemoteSessionRegistry::shared().list(url));
        // Both a future without a result and a listing that failed end as no value, on which
        // completeOutlineChildren() folds the row back.
        if (!listing || !*listing)
            co_return std::nullopt;
        co_return **listing;
    }
    QUrl archiveFolder;
    if (ArchiveBrowser::isEntryURL(url)) {
        archiveFolder = url;
    } else if (url.isLocalFile() && ArchiveBrowser::hasBrowsableExtension(url)) {
        // A folder may carry an archive's name; only the disk can tell, and it may be a share.
        const QString path = platform::localPathOrEmpty(url);
        QFuture<bool> folderCheck = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [path] { return isDirectoryAt(path); });
        const std::optional<bool> isFolder = co_await settled(folderCheck);
        if (!task.isLive())
            co_return std::nullopt;
        // A folder named photos.zip goes on to the plain folder listing below, a file of that name
        // to the archive reader. A check that gave no result is treated as a file.
        if (!isFolder.value_or(false))
            archiveFolder = ArchiveBrowser::entryURL(url, QString());
    }
    if (!archiveFolder.isEmpty()) {
        const std::optional<ArchiveBrowser::Listing> listing = co_await settled(ArchiveBrowser::shared().items(archiveFolder, showHidden));
        if (!listing || !*listing)
            co_return std::nullopt;
        co_return **listing;
    }
    const std::optional<FileItemReader::Listing> listing =
        co_await settled(FileItemReader::listFolder(url, showHidden, false, task.token()));
    if (!listing || !*listing)
        co_return std::nullopt;
    co_return **listing;
}

void BrowserState::completeOutlineChildren(const PaneTask &task, const QUrl &url, const std::optional<QList<FileItem>> &children)
{
    // A superseded listing, or one for a row folded meanwhile, changes nothing.
    if (task.isCancelled() || !m_expandedFolders.contains(url))
        return;
    // The entry may already belong to a newer load of the same folder, which must stay
    // cancellable.
    if (m_outlineLoads.value(url) == task)
        m_outlineLoads.remove(url);

    if (!children) {
        // Silently: the row folds back, with whatever was unfolded inside it.
        forgetOutline(url);
    } else {
        setOutlineChildrenOf(url, *children);
        const QString listedKey = folderKey(url);
        std::optional<QSet<QString>> childKeys;
        QSet<QUrl> kept = m_selection;
        // Only selected items directly inside this folder are checked against the new listing. The
        // key set is built at the first such item, so a selection elsewhere costs no pass over the
        // children.
        for (const QUrl &selected : std::as_const(m_selection)) {
            if (folderKey(parentLocation(selected)) != listedKey)
                continue;
            if (!childKeys) {
                childKeys.emplace();
                for (const FileItem &child : *children)
                    childKeys->insert(folderKey(child.url));
            }
            if (!childKeys->contains(folderKey(selected)))
                kept.remove(selected);
        }
        // Items are only ever removed from `kept`, so comparing sizes is enough to see a change.
        if (kept.size() != m_selection.size())
            setSelection(kept);

        std::optional<QSet<QUrl>> childURLs;
        const QSet<QUrl> unfolded = m_expandedFolders;
        // An unfolded direct child that the new listing lacks is forgotten along with everything
        // open inside it.
        for (const QUrl &folder : unfolded) {
            if (outlineParentKey(folder) != listedKey || !liesInside(folder, url))
                continue;
            if (!childURLs)
                childURLs = urlsOf(*children);
            if (!childURLs->contains(folder))
                forgetOutline(folder);
        }
    }
    bumpOutlineRevision();
    // Must follow the storing of the children, or deepUnfold() would find none and just mark the
    // folder again. After a failed listing the mark is already gone, through forgetOutline().
    if (m_outlineDeep.remove(url))
        deepUnfold(url);
}

// ---- Deep unfolding -------------------------------------------------------------------------

void BrowserState::deepUnfold(const QUrl &url)
{
    const auto found = m_outlineChildren.constFind(url);
    if (found == m_outlineChildren.cend()) {
        // Its listing goes on from here when it arrives.
        m_outlineDeep.insert(url);
        return;
    }
    // A copy in display order: the recursion below may move the cached entry, and a budget that
    // runs short is spent on the upper rows first.
    const QList<FileItem> children = orderedOutlineChildren(url, *found);
    bool unfolded = false;
    for (const FileItem &child : children) {
        if (!isUnfoldable(child) || m_outlineDeepBudget <= 0)
            continue;
        // Folders that were open already use up budget too. With 2 left and three folders whose
        // listings are still to come, the first two unfold and the third stays as it was.
        --m_outlineDeepBudget;
        if (insertExpandedFolder(child.url)) {
            loadOutlineChildren(child.url);
            unfolded = true;
        }
        // A child unfolded just now has no listing yet and is only marked; one with loaded
        // children is descended into at once, before its next sibling.
        deepUnfold(child.url);
    }
    if (!unfolded)
        return;
    bumpOutlineRevision();
    rememberOutline();
    scheduleOutlineWatch();
}

void BrowserState::scheduleOutlineWatch()
{
    // Many listings may arrive in a row during a deep unfold; they share one watchCurrentFolder()
    // call.
    if (m_outlineWatchPending)
        return;
    m_outlineWatchPending = true;
    PaneTask::start(this, [](const PaneTask &task) {
        BrowserState *pane = task.pane();
        // Cleared before the call, so that a request made from then on schedules a new one.
        pane->m_outlineWatchPending = false;
        pane->watchCurrentFolder();
    });
}

// ---- Memory and the listing's arrival -------------------------------------------------------

void BrowserState::rememberOutline()
{
    if (!m_listedURL)
        return;
    OutlineMemory::shared().remember(m_expandedFolders, m_foldedAway, folderKey(*m_listedURL));
}

void BrowserState::clearOutline()
{
    // Comes before the early return, as folders can be remembered here while nothing is unfolded.
    // OutlineMemory is left alone, so restoreOutline() can bring the outline back.
    m_foldedAway.clear();
    if (m_expandedFolders.isEmpty() && m_outlineChildren.isEmpty())
        return;
    // Dropping the tasks would not be enough: if the same folder is unfolded again, an old listing
    // still under way would pass the check in completeOutlineChildren().
    for (const PaneTask &load : std::as_const(m_outlineLoads))
        load.cancel();
    m_outlineLoads.clear();
    m_outlineDeep.clear();
    for (OrderedChildren &ordered : m_orderedOutlineChildren) {
        releaseOnPool(std::move(ordered.source));
        releaseOnPool(std::move(ordered.sorted));
    }
    m_orderedOutlineChildren.clear();
    m_outlineParentKeys.clear();
    setExpandedFolders({});
    QHash<QUrl, QList<FileItem>> replaced = m_outlineChildren;
    setOutlineChildren({});
    releaseOnPool(std::move(replaced));
    bumpOutlineRevision();
}

void BrowserState::restoreOutline()
{
    if (!m_listedURL)
        return;
    const QString listedKey = folderKey(*m_listedURL);
    const OutlineMemory::Outline outline = OutlineMemory::shared().outline(listedKey);
    // Set even when nothing is unfolded, so that unfolding a folder by hand still reopens what was
    // open inside it.
    m_foldedAway = outline.foldedAway;
    if (outline.unfolded.isEmpty())
        return;
    // A direct child is checked against the new listing; deeper folders when their parent's
    // listing arrives.
    const QSet<QUrl> listed = listedAmong(outline.unfolded, m_items);
    QSet<QUrl> kept;
    for (const QUrl &folder : outline.unfolded) {
        // With /a listed, /a/b is kept only if it is among the items, while /a/b/c is kept
        // unchecked for now.
        if (folderKey(parentLocation(folder)) != listedKey || listed.contains(folder))
            kept.insert(folder);
    }
    setExpandedFolders(kept);
    if (kept.isEmpty())
        return;
    bumpOutlineRevision();
    loadMissingOutlineChildren();
}

void BrowserState::refreshOutline()
{
    // A reload the watcher asked for lists again only the unfolded folders it named.
    const std::optional<QSet<QUrl>> only = std::exchange(m_outlineRelistOnly, std::nullopt);
    if (m_expandedFolders.isEmpty())
        return;
    // A folder that is neither in the new listing nor among loaded children is gone.
    QSet<QUrl> shown = listedAmong(m_expandedFolders, m_items);
    for (const QList<FileItem> &children : std::as_const(m_outlineChildren))
        shown.unite(listedAmong(m_expandedFolders, children));
    const QSet<QUrl> unfolded = m_expandedFolders;
    for (const QUrl &folder : unfolded) {
        // Forgetting a parent also drops the folders inside it, so a folder from the copy may be
        // gone by its turn.
        if (m_expandedFolders.contains(folder) && !shown.contains(folder))
            forgetOutline(folder);
    }
    const QSet<QUrl> remaining = m_expandedFolders;
    for (const QUrl &folder : remaining) {
        if (!only || only->contains(folder))
            loadOutlineChildren(folder);
    }
    bumpOutlineRevision();
    watchCurrentFolder();
}

void BrowserState::loadMissingOutlineChildren()
{
    if (m_viewMode != ViewMode::list || m_expandedFolders.isEmpty())
        return;
    const QSet<QUrl> unfolded = m_expandedFolders;
    for (const QUrl &folder : unfolded) {
        // Folders with a load under way are left out, because loadOutlineChildren() would cancel
        // it and start over.
        if (!m_outlineChildren.contains(folder) && !m_outlineLoads.contains(folder))
            loadOutlineChildren(folder);
    }
    watchCurrentFolder();
}

} // namespace wf
