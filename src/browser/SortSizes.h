#pragma once

#include "browser/ListingOrder.h"
#include "diskspace/SizeCacheSnapshot.h"

#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QUrl>

#include <memory>
#include <optional>
#include <utility>

namespace wf {

class MeasureRules;

/// The sizes folders sort by instead of their own when a key of the order is size: a package's
/// from the package size cache; a folder's from the folder size cache when
/// "Wrenfold.settings.calculateFolderSizes" is on and the folder may be measured (a local
/// folder not on a network mount and not in a cloud folder). A size still unknown counts as the
/// folder's own (none: 0).
///
/// Read with the caches' lookups on the GUI thread (sortSizesNow()), or, for a long listing,
/// on the pool from what SortSizeSources took on the GUI thread: the pool reads the caches'
/// snapshots, sorts, and hands back the folders that the lookups would have queued for
/// measuring, which the GUI thread then asks for (askForUnmeasured()).
struct SortSizeSources {
    /// A folder or package the caches had no size for, with the date it was asked for.
    using Unmeasured = std::pair<QUrl, std::optional<QDateTime>>;

    /// Whether a key of the order is size at all.
    bool sortsBySize = false;
    bool calculatesFolderSizes = false;
    std::shared_ptr<const MeasureRules> rules;
    /// Nothing while a test scripts the cache's answers.
    std::optional<SizeCacheSnapshot> folders;
    std::optional<SizeCacheSnapshot> packages;
    /// Taken instead of the snapshots when a cache scripts its answers: those are asked on the
    /// GUI thread, where the script runs.
    std::optional<QHash<QUrl, qint64>> askedNow;

    /// What a sort of `items` in `order` reads, taken now: O(1) but for a scripted cache.
    /// GUI thread.
    static SortSizeSources take(const QList<FileItem> &items, const ListingOrder &order);

    /// Whether a folder size inside `folder` changed since these sources were taken, so that a
    /// sort by them may be out of date. GUI thread.
    bool changedSince(const QUrl &folder) const;
};

/// What a sort on the pool found.
struct SizeSorted {
    QList<qint32> positions;
    QList<SortSizeSources::Unmeasured> unmeasuredFolders;
    QList<SortSizeSources::Unmeasured> unmeasuredPackages;

    /// Asks the caches for what they had no size for, as a lookup on the GUI thread would have,
    /// in the listing's order, so that they measure it. GUI thread.
    void askForUnmeasured() const;
};

/// The sizes folders of `items` sort by in `order`, asked from the caches now. GUI thread.
QHash<QUrl, qint64> sortSizesNow(const QList<FileItem> &items, const ListingOrder &order);

/// The positions of `items` in `order`, sorted on the user-initiated pool with the sizes read
/// there from `sources`. The pool's job owns its copy of the listing.
QFuture<SizeSorted> sortedBySizesOnPool(QList<FileItem> items, ListingOrder order, SortSizeSources sources);

} // namespace wf
