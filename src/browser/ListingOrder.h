#pragma once

#include "model/FileGroup.h"
#include "model/FileItem.h"
#include "model/SortKey.h"

#include <QtCore/QList>

#include <optional>
#include <vector>

namespace wf {

/// A pane's sort order as one value: the five sort settings that the displayed listing, the
/// outline and the load pipeline's background presort all order by. Two orders are the same
/// when all five fields are, the then-direction included even when there is no then-key.
///
/// The order of two items: by `sortKey` (reversed when not ascending); on a tie by the
/// then-key in its own direction; then by name (the localized standard comparison) and last
/// by path (plain text), both always ascending. A descending key therefore reverses only
/// itself. With `keepFoldersOnTop`, folders come before everything else, each part in that
/// order. Pure; any thread.
struct ListingOrder {
    SortKey sortKey = SortKey::name;
    bool sortAscending = true;
    std::optional<SortKey> secondarySortKey;
    bool secondarySortAscending = true;
    bool keepFoldersOnTop = false;

    friend bool operator==(const ListingOrder &, const ListingOrder &) = default;

    /// Whether `a` goes before `b`, comparing straight from the two records; `size` gives the
    /// size that counts for an item when a key is size. keepFoldersOnTop plays no part here.
    /// A total order as long as no two items share a path.
    bool sortsBefore(const FileItem &a, const FileItem &b, const SizeOf &size) const;

    /// The items in this order, folders first when keepFoldersOnTop. Gives exactly the order
    /// of sortsBefore() (with the folders split off), but computes each item's collation keys
    /// and sizes once instead of per comparison: O(n log n) key comparisons, keyed and sorted
    /// on several threads for long lists, so `size` must be callable from any thread.
    QList<FileItem> sorted(QList<FileItem> items, const SizeOf &size) const;
    /// The positions in `items` of the items in this order: what sorted() would put at each
    /// place, without moving a record.
    QList<qint32> sortedPositions(const QList<FileItem> &items, const SizeOf &size) const;

    /// Whether an item goes with the folders when they are kept on top: a directory that is
    /// no package. There are no packages here, so that is every directory.
    static bool sortsWithFolders(const FileItem &item) { return item.isDirectory; }

private:
    std::vector<qsizetype> sortedIndexes(const QList<FileItem> &items, const SizeOf &size) const;
};

} // namespace wf
