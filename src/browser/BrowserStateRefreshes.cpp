// The work a load does around its listing: what a fresh listing keeps of the one shown (tag
// names on a network mount, cloud-sync badges), the presort off the GUI thread, the git
// badges, and the closing refreshes of tag names and cloud states.

#include "browser/BrowserState.h"

#include "browser/SettledFuture.h"
#include "browser/SortSizes.h"
#include "model/FileItemReader.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "terminal/GitStatusService.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {

/// What a closing refresh checks after each wait before it writes: the pane lives, its load
/// was not superseded, and it still stands on the folder that was read.
class RefreshGuard
{
public:
    RefreshGuard(BrowserState *pane, QUrl listed) : m_pane(pane), m_task(pane->loadTask()), m_listed(std::move(listed)) { }

    /// The load's token, so that reads stop early once a newer load took over.
    platform::CancelToken token() const { return m_task ? m_task->token() : platform::CancelToken(); }
    /// The pane when the refresh may still write it, else nullptr.
    BrowserState *pane() const
    {
        if (!m_pane || (m_task && m_task->isCancelled()) || m_pane->currentURL() != m_listed)
            return nullptr;
        return m_pane.data();
    }

private:
    QPointer<BrowserState> m_pane;
    std::optional<PaneTask> m_task;
    QUrl m_listed;
};

/// The listing with `assign` applied to each item that `shown` has a value for.
template<typename T, typename Assign>
QList<FileItem> carriedOver(QList<FileItem> listing, const QHash<QUrl, T> &shown, Assign assign)
{
    if (shown.isEmpty())
        return listing;
    for (FileItem &item : listing) {
        if (const auto found = shown.constFind(item.url); found != shown.cend())
            assign(item, *found);
    }
    return listing;
}

} // namespace

// ---- Carrying state over to a fresh listing -----------------------------------------------------

QList<FileItem> BrowserState::carryTagNames(const QList<FileItem> &listing)
{
    // A listing on a network mount reads no tags; without this the shown tags would blink off
    // until the refresh has read them again. Items whose tags were edited in the app keep what
    // the listing says: the refresh reads them first.
    QSet<QString> edited;
    for (const QString &path : std::as_const(m_editedTagPaths))
        edited.insert(platform::canonicalPath(path));
    QHash<QUrl, QStringList> shown;
    for (const FileItem &item : std::as_const(m_items)) {
        if (item.tagNames && !item.tagNames->isEmpty() && !edited.contains(platform::urlPath(item.url)))
            shown.insert(item.url, *item.tagNames);
    }
    return carriedOver(listing, shown, [](FileItem &item, const QStringList &names) { item.tagNames = names; });
}

QList<FileItem> BrowserState::carryCloudSyncStates(const QList<FileItem> &listing)
{
    QHash<QUrl, CloudSyncState> shown;
    for (const FileItem &item : std::as_const(m_items)) {
        if (item.cloudSync)
            shown.insert(item.url, *item.cloudSync);
    }
    return carriedOver(listing, shown, [](FileItem &item, CloudSyncState state) { item.cloudSync = state; });
}

// ---- The presort --------------------------------------------------------------------------------

QCoro::Task<std::optional<QList<qint32>>> BrowserState::presort(const QList<FileItem> &listing, const ListingOrder &order)
{
    // Search results keep their own order: they are sorted when first read.
    if (m_isSearching)
        co_return std::nullopt;
    // The sizes folders sort by are read on the pool too, from the size caches' snapshots; the
    // folders those had no size for are asked for here once the order is back. The pool's task
    // owns its copy of the listing and never sees the pane. The future is made before the
    // co_await: GCC 12 destroys a capturing lambda made inside a co_await expression twice.
    QFuture<SizeSorted> sorting = sortedBySizesOnPool(listing, order, SortSizeSources::take(listing, order));
    std::optional<SizeSorted> sized = co_await settled(std::move(sorting));
    std::optional<QList<qint32>> sorted;
    if (sized) {
        sized->askForUnmeasured();
        sorted = std::move(sized->positions);
    }
    co_return sorted;
}

// ---- Git badges ---------------------------------------------------------------------------------

void BrowserState::startGitBadgeRefresh(const QUrl &url)
{
    // Started on a later turn and never awaited: a newer load leaves it running.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [url] { GitStatusService::shared().refresh(url); }, Qt::QueuedConnection);
}

// ---- Closing refreshes --------------------------------------------------------------------------

QCoro::Task<> BrowserState::refreshTagNames(const QUrl &url)
{
    const RefreshGuard guard(this, url);
    const QList<QUrl> all = FileItem::urls(m_items);
    QList<QUrl> edited;
    if (!m_editedTagPaths.isEmpty()) {
        QSet<QString> paths;
        for (const QString &path : std::as_const(m_editedTagPaths))
            paths.insert(platform::canonicalPath(path));
        for (const QUrl &item : all) {
            if (paths.contains(platform::urlPath(item)))
                edited.append(item);
        }
    }
    // Edits that arrive from here on are read by the next refresh.
    m_editedTagPaths.clear();

    // The items the person just tagged first, so that their new tags show before the whole
    // listing has been read again.
    if (!edited.isEmpty()) {
        QFuture<QHash<QUrl, QStringList>> reading = FileItemReader::tagNames(edited, guard.token());
        const std::optional<QHash<QUrl, QStringList>> names = co_await settled(std::move(reading));
        BrowserState *pane = guard.pane();
        if (!pane || !names)
            co_return;
        pane->applyTagNames(*names, QSet<QUrl>(edited.cbegin(), edited.cend()));
    }
    QFuture<QHash<QUrl, QStringList>> reading = FileItemReader::tagNames(all, guard.token());
    const std::optional<QHash<QUrl, QStringList>> names = co_await settled(std::move(reading));
    if (BrowserState *pane = guard.pane(); pane && names)
        pane->applyTagNames(*names, QSet<QUrl>(all.cbegin(), all.cend()));
}

void BrowserState::applyTagNames(const QHash<QUrl, QStringList> &names, const QSet<QUrl> &read)
{
    if (m_items.isEmpty())
        return;
    QList<FileItem> updated = m_items;
    bool changed = false;
    for (FileItem &item : updated) {
        if (!read.contains(item.url))
            continue;
        const QStringList fresh = names.value(item.url);
        if (fresh == item.tagNames.value_or(QStringList()))
            continue;
        // No tags is written as the listing writes it: none.
        item.tagNames = fresh.isEmpty() ? std::nullopt : std::optional<QStringList>(fresh);
        changed = true;
    }
    if (!changed)
        return;
    bumpItemsRevision();
    setItems(updated);
}

QCoro::Task<> BrowserState::refreshCloudSyncStates(const QUrl &url)
{
    const RefreshGuard guard(this, url);
    QFuture<QHash<QUrl, CloudState>> reading = FileItemReader::cloudStates(FileItem::urls(m_items), guard.token());
    const std::optional<QHash<QUrl, CloudState>> states = co_await settled(std::move(reading));
    BrowserState *pane = guard.pane();
    if (!pane || !states)
        co_return;
    QList<FileItem> updated = pane->m_items;
    bool changed = false;
    for (FileItem &item : updated) {
        const auto found = states->constFind(item.url);
        if (found == states->cend())
            continue;
        if (item.isCloudEvicted == found->isCloudEvicted && item.cloudSync == found->cloudSync)
            continue;
        item.isCloudEvicted = found->isCloudEvicted;
        item.cloudSync = found->cloudSync;
        changed = true;
    }
    if (!changed)
        co_return;
    pane->bumpItemsRevision();
    pane->setItems(updated);
    pane->bumpCloudSyncArrivals();
}

} // namespace wf
