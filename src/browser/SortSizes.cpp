// The sizes a listing sorts by, read on the GUI thread or from the size caches' snapshots on the pool.

#include "browser/SortSizes.h"

#include "diskspace/FolderSizeCache.h"
#include "diskspace/PackageSizeCache.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/MountTable.h"
#include "platform/ContentTypes.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <algorithm>

namespace wf {

namespace {

bool startsWithFolder(const QString &path, const QString &folder)
{
    return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

bool takesSizes(const ListingOrder &order)
{
    return order.sortKey == SortKey::size || order.secondarySortKey == SortKey::size;
}

} // namespace

// Whether the pane may ask for a folder's recursive size: measuring walks the whole tree, which
// over a network share or through a cloud provider's folder would fetch what is not here.
// Decided from paths and the mount table alone, never by touching the folder. The mount points
// and cloud folders are read once for a whole listing, on the GUI thread; asking is pure and
// may be done on any thread.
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

namespace {

/// The one reading of the sizes, for both ways: `folderSize` and `packageSize` answer a
/// folder's or a package's size, the setting and the rules are read at the first folder that
/// needs them.
template<typename FolderSize, typename PackageSize, typename Setting, typename Rules>
QHash<QUrl, qint64> readSortSizes(const QList<FileItem> &items, Setting &&setting, Rules &&rules, FolderSize &&folderSize,
                                  PackageSize &&packageSize)
{
    QHash<QUrl, qint64> overrides;
    for (const FileItem &item : items) {
        if (!item.isDirectory)
            continue;
        // A listed record builds its URL at each read: once here.
        const QUrl url = item.url;
        if (item.utType && platform::ContentTypes::isApplication(*item.utType)) {
            // An application never gets a folder size.
            if (const std::optional<qint64> size = packageSize(url, item.modifiedDate))
                overrides.insert(url, *size);
            continue;
        }
        if (!setting())
            continue;
        if (!rules().mayMeasure(url))
            continue;
        if (const std::optional<qint64> size = folderSize(url, item.modifiedDate))
            overrides.insert(url, *size);
    }
    return overrides;
}

} // namespace

QHash<QUrl, qint64> sortSizesNow(const QList<FileItem> &items, const ListingOrder &order)
{
    if (!takesSizes(order))
        return {};
    std::optional<bool> calculates; // read once, at the first folder
    std::optional<MeasureRules> rules; // likewise
    return readSortSizes(
        items,
        [&] {
            if (!calculates)
                calculates = FolderSizeCache::calculatesFolderSizes();
            return *calculates;
        },
        [&]() -> const MeasureRules & {
            if (!rules)
                rules.emplace();
            return *rules;
        },
        [](const QUrl &url, const std::optional<QDateTime> &modified) { return FolderSizeCache::shared().cachedSize(url, modified); },
        [](const QUrl &url, const std::optional<QDateTime> &modified) { return PackageSizeCache::shared().size(url, modified); });
}

SortSizeSources SortSizeSources::take(const QList<FileItem> &items, const ListingOrder &order)
{
    SortSizeSources sources;
    sources.sortsBySize = takesSizes(order);
    if (!sources.sortsBySize)
        return sources;
    sources.folders = FolderSizeCache::shared().snapshot();
    sources.packages = PackageSizeCache::shared().snapshot();
    if (!sources.folders || !sources.packages) {
        sources.askedNow = sortSizesNow(items, order);
        return sources;
    }
    sources.calculatesFolderSizes = FolderSizeCache::calculatesFolderSizes();
    if (sources.calculatesFolderSizes)
        sources.rules = std::make_shared<const MeasureRules>();
    return sources;
}

bool SortSizeSources::changedSince(const QUrl &folder) const
{
    return folders && calculatesFolderSizes && FolderSizeCache::shared().changedInside(folder, folders->revision());
}

void SizeSorted::askForUnmeasured() const
{
    for (const auto &[url, modified] : unmeasuredPackages)
        PackageSizeCache::shared().size(url, modified);
    for (const auto &[url, modified] : unmeasuredFolders)
        FolderSizeCache::shared().cachedSize(url, modified);
}

QFuture<SizeSorted> sortedBySizesOnPool(QList<FileItem> items, ListingOrder order, SortSizeSources sources)
{
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [items = std::move(items), order, sources = std::move(sources)] {
        SizeSorted sorted;
        QHash<QUrl, qint64> overrides;
        if (sources.askedNow) {
            overrides = *sources.askedNow;
        } else if (sources.sortsBySize) {
            // What the lookups would answer; the folders they would queue are asked for on the
            // GUI thread once the order is back.
            const auto fromSnapshot = [](const SizeCacheSnapshot &snapshot, QList<SortSizeSources::Unmeasured> &unmeasured) {
                return [&snapshot, &unmeasured](const QUrl &url, const std::optional<QDateTime> &modified) {
                    const SizeCacheSnapshot::Answer answer = snapshot.lookup(url, modified);
                    if (answer.wantsMeasuring)
                        unmeasured.append({url, modified});
                    return answer.size;
                };
            };
            // The rules are there whenever the setting is on, the only time they are read.
            overrides = readSortSizes(
                items, [&] { return sources.calculatesFolderSizes; }, [&]() -> const MeasureRules & { return *sources.rules; },
                fromSnapshot(*sources.folders, sorted.unmeasuredFolders), fromSnapshot(*sources.packages, sorted.unmeasuredPackages));
        }
        sorted.positions = order.sortedPositions(items, [&overrides](const FileItem &item) -> std::optional<qint64> {
            if (!overrides.isEmpty()) {
                if (const auto found = overrides.constFind(item.url); found != overrides.cend())
                    return *found;
            }
            return item.size;
        });
        return sorted;
    });
}

} // namespace wf
