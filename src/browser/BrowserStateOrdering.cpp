// The pane's listing order and its re-sort when folder sizes arrive.

#include "browser/BrowserState.h"

#include "diskspace/FolderSizeCache.h"
#include "diskspace/PackageSizeCache.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/MountTable.h"
#include "platform/ContentTypes.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "browser/ReleaseOnPool.h"
#include "browser/SettledFuture.h"

#include <QtCore/QTimer>

#include <algorithm>
#include <chrono>

namespace wf {

namespace {

constexpr char kCalculateFolderSizesKey[] = "Wrenfold.settings.calculateFolderSizes";

// Sizes that arrive within this time of the first share one re-sort.
constexpr std::chrono::milliseconds kSizesResortDelay{300};

bool startsWithFolder(const QString &path, const QString &folder)
{
    return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

// Whether the pane may ask for a folder's recursive size: measuring walks the whole tree, which
// over a network share or through a cloud provider's folder would fetch what is not here.
// Decided from paths and the mount table alone, never by touching the folder. The mount points
// and cloud folders are read once for a whole listing: a sort by size asks about every folder
// of it on the GUI thread, within the click on the Size column.
class MeasureRules
{
public:
    MeasureRules()
        : m_networkMounts(MountTable::shared().networkMountPoints(false))
        , m_mobileDocuments(ICloudStatusService::mobileDocumentsPath())
        , m_cloudStorageRoot(CloudProvidersService::cloudStorageRoot())
        , m_providerRoots(CloudProvidersService::providerRootPaths())
    {
    }

    bool mayMeasure(const QUrl &folder) const
    {
        if (!folder.isLocalFile())
            return false;
        const QString path = platform::localPathOrEmpty(folder);
        const QString normalized = MountTable::normalizedPath(path);
        for (const QString &mountPoint : m_networkMounts) {
            if (normalized == mountPoint || startsWithFolder(normalized, mountPoint))
                return false;
        }
        if (!m_mobileDocuments.isEmpty() && path.startsWith(m_mobileDocuments))
            return false;
        if (startsWithFolder(path, m_cloudStorageRoot))
            return false;
        return std::none_of(m_providerRoots.cbegin(), m_providerRoots.cend(),
                            [&](const QString &root) { return platform::isSameOrInside(path, root); });
    }

private:
    QStringList m_networkMounts;
    QString m_mobileDocuments;
    QString m_cloudStorageRoot;
    QStringList m_providerRoots;
};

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
    QHash<QUrl, qint64> overrides;
    if (order.sortKey != SortKey::size && order.secondarySortKey != SortKey::size)
        return overrides;
    std::optional<bool> calculateFolderSizes; // read once, at the first folder
    std::optional<MeasureRules> rules;         // likewise
    for (const FileItem &item : items) {
        if (!item.isDirectory)
            continue;
        // A listed record builds its URL at each read: once here.
        const QUrl url = item.url;
        if (item.utType && platform::ContentTypes::isApplication(*item.utType)) {
            // An application never gets a folder size.
            if (const std::optional<qint64> size = PackageSizeCache::shared().size(url, item.modifiedDate))
                overrides.insert(url, *size);
            continue;
        }
        if (!calculateFolderSizes)
            calculateFolderSizes = platform::DefaultsStore::shared().boolValue(QLatin1String(kCalculateFolderSizesKey)).value_or(false);
        if (!*calculateFolderSizes)
            continue;
        if (!rules)
            rules.emplace();
        if (!rules->mayMeasure(url))
            continue;
        if (const std::optional<qint64> size = FolderSizeCache::shared().cachedSize(url, item.modifiedDate))
            overrides.insert(url, *size);
    }
    return overrides;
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
    // Sorting ten thousand measured folders takes longer than a frame: the sizes are read here
    // (the caches answer on the GUI thread), the sort runs on the pool, and the order is taken
    // as the displayed listing when nothing changed meanwhile. A filtered listing is a few
    // hits, sorted when next read.
    QList<FileItem> items = pane->m_items;
    const ListingOrder order = pane->sortOrder();
    std::optional<QList<qint32>> sorted;
    if (items.size() >= 2 && (order.sortKey == SortKey::size || order.secondarySortKey == SortKey::size)) {
        sorted = co_await settled(sortedOnPool(items, order, pane->folderSortSizes(items)));
    }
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
    pane->adoptPoolOrder(std::move(items), *sorted, order);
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
    // The sizes are read here (their caches answer on the GUI thread); the sort runs on the
    // pool; the order is adopted only when the listing and the order are still those sorted.
    QList<FileItem> items = pane->m_items;
    const std::optional<QList<qint32>> sorted = co_await settled(sortedOnPool(items, order, pane->folderSizesForOrder(items, order)));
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
    pane->adoptPoolOrder(std::move(items), *sorted, order);
}

} // namespace wf
