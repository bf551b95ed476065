// The pane's listing order and its re-sort when folder sizes arrive.

#include "browser/BrowserState.h"

#include "browser/ReleaseOnPool.h"
#include "browser/SettledFuture.h"
#include "browser/SortSizes.h"
#include "platform/ThreadPools.h"

#include <QtCore/QTimer>

#include <algorithm>
#include <chrono>

namespace wf {

namespace {

// Sizes that arrive within this time of the first share one re-sort.
constexpr std::chrono::milliseconds kSizesResortDelay{300};

} // namespace

BrowserState::ListingOrder BrowserState::sortOrder() const
{
    return {m_sortKey, m_sortAscending, m_secondarySortKey, m_secondarySortAscending, m_keepFoldersOnTop};
}

std::optional<qint64> BrowserState::sortSize(const FileItem &item, const QHash<QUrl, qint64> &overrides)
{
    if (!overrides.isEmpty()) {
        if (const auto found = overrides.constFind(item.url); found != overrides.cend())
            return *found;
    }
    return item.size;
}

QHash<QUrl, qint64> BrowserState::folderSortSizes(const QList<FileItem> &items) const
{
    return folderSizesForOrder(items, sortOrder());
}

QHash<QUrl, qint64> BrowserState::folderSizesForOrder(const QList<FileItem> &items, const ListingOrder &order) const
{
    return sortSizesNow(items, order);
}

QList<FileItem> BrowserState::orderedListing(QList<FileItem> items) const
{
    const QHash<QUrl, qint64> overrides = folderSortSizes(items);
    return sortListing(std::move(items), sortOrder(), [&overrides](const FileItem &item) { return sortSize(item, overrides); });
}

QList<qint32> BrowserState::orderedPositions(const QList<FileItem> &items) const
{
    const QHash<QUrl, qint64> overrides = folderSortSizes(items);
    return sortOrder().sortedPositions(items, [&overrides](const FileItem &item) { return sortSize(item, overrides); });
}

void BrowserState::scheduleSizesResort()
{
    // Sizes that arrive while a re-sort is pending ride on it.
    if (m_sizesResort)
        return;
    m_sizesResort = PaneTask::start(this, [](const PaneTask &task) {
        QTimer::singleShot(kSizesResortDelay, Qt::PreciseTimer, task.pane(), [task] {
            BrowserState *pane = task.pane();
            if (!pane || task.isCancelled())
                return;
            resortBySizes(task);
        });
    });
}

QCoro::Task<> BrowserState::resortBySizes(PaneTask task)
{
    BrowserState *pane = task.pane();
    // Sorting ten thousand measured folders takes longer than a frame, and so does reading
    // their sizes: both are done on the pool from the size caches' snapshots, and the order is
    // taken as the displayed listing when nothing changed meanwhile. A filtered listing is a
    // few hits, sorted when next read.
    QList<FileItem> items = pane->m_items;
    const ListingOrder order = pane->sortOrder();
    std::optional<SizeSorted> sorted;
    std::optional<SortSizeSources> sources;
    if (items.size() >= 2 && (order.sortKey == SortKey::size || order.secondarySortKey == SortKey::size)) {
        sources = SortSizeSources::take(items, order);
        QFuture<SizeSorted> sorting = sortedBySizesOnPool(items, order, *sources);
        sorted = co_await settled(std::move(sorting));
    }
    if (sorted)
        sorted->askForUnmeasured();
    pane = task.pane();
    if (!pane || task.isCancelled()) {
        releaseOnPool(std::move(items));
        co_return;
    }
    pane->m_sizesResort.reset();
    if (!sorted) {
        releaseOnPool(std::move(items));
        pane->bumpFolderSizesRevision();
        co_return;
    }
    pane->adoptPoolOrder(std::move(items), sorted->positions, order);
    // Sizes that came while the pool sorted are in no order yet.
    if (sources->changedSince(pane->currentURL()))
        pane->scheduleSizesResort();
}

QFuture<QList<qint32>> BrowserState::sortedOnPool(QList<FileItem> items, ListingOrder order, QHash<QUrl, qint64> overrides)
{
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                      [items = std::move(items), order, overrides = std::move(overrides)] {
                                          return order.sortedPositions(items, [&overrides](const FileItem &item) { return sortSize(item, overrides); });
                                      });
}

void BrowserState::adoptPoolOrder(QList<FileItem> items, const QList<qint32> &sorted, const ListingOrder &order)
{
    // The new revision first, so that the adopted order is filed under it; then the views hear.
    m_folderSizesRevision = int(unsigned(m_folderSizesRevision) + 1u);
    adoptSortedListing(DisplayedListing(items, sorted), order);
    releaseOnPool(std::move(items));
    Q_EMIT folderSizesRevisionChanged();
}

bool BrowserState::keepsOrderWhileSorting(const FilterCacheKey &key)
{
    // Only what adoptSortedListing() takes: a plain listing, no search, no filter.
    if (!m_filteredCacheKey || m_items.size() < kPoolSortItems || m_isSearching || !key.query.trimmed().isEmpty()
        || key.filter != KindFilter::all || key.mailFilter.isActive())
        return false;
    // The same plain listing as on show, in another order only.
    FilterCacheKey sameOrder = key;
    sameOrder.sortKey = m_filteredCacheKey->sortKey;
    sameOrder.sortAsc = m_filteredCacheKey->sortAsc;
    sameOrder.secondarySortKey = m_filteredCacheKey->secondarySortKey;
    sameOrder.secondarySortAsc = m_filteredCacheKey->secondarySortAsc;
    sameOrder.keepFoldersOnTop = m_filteredCacheKey->keepFoldersOnTop;
    if (sameOrder != *m_filteredCacheKey || m_filteredCache.size() != m_items.size())
        return false;
    const ListingOrder order = sortOrder();
    if (!m_orderResort || !m_orderResort->isLive() || m_orderResortFor != order) {
        if (m_orderResort)
            m_orderResort->cancel();
        m_orderResortFor = order;
        m_orderResort = PaneTask::start(this, [order](const PaneTask &task) {
            if (task.isLive())
                resortOnPool(task, order);
        });
    }
    return true;
}

QCoro::Task<> BrowserState::resortOnPool(PaneTask task, ListingOrder order)
{
    BrowserState *pane = task.pane();
    // The sizes are read on the pool from the size caches' snapshots, and the sort runs there;
    // the order is adopted only when the listing and the order are still those sorted.
    QList<FileItem> items = pane->m_items;
    const SortSizeSources sources = SortSizeSources::take(items, order);
    QFuture<SizeSorted> sorting = sortedBySizesOnPool(items, order, sources);
    const std::optional<SizeSorted> sorted = co_await settled(std::move(sorting));
    if (sorted)
        sorted->askForUnmeasured();
    pane = task.pane();
    if (!pane || task.isCancelled() || !sorted) {
        releaseOnPool(std::move(items));
        co_return;
    }
    pane->m_orderResort.reset();
    pane->m_orderResortFor.reset();
    if (order != pane->sortOrder() || !items.isSharedWith(pane->m_items)) {
        // Another order or listing came meanwhile: its own read decides again.
        releaseOnPool(std::move(items));
        Q_EMIT pane->folderSizesRevisionChanged();
        co_return;
    }
    ++pane->m_listingSorts;
    pane->adoptPoolOrder(std::move(items), sorted->positions, order);
    // Sizes that came while the pool sorted are in no order yet.
    if (sources.changedSince(pane->currentURL()))
        pane->scheduleSizesResort();
}

} // namespace wf
