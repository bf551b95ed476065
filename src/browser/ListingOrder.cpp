/*
 * Orders file listings by up to two chosen keys, then by name and last by path, along two routes
 * that have to agree. One compares two records directly; the other computes each key's values for
 * the whole list, sorts indexes, and turns them into either a reordered list or a list of
 * positions. A change to the chain of tie-breaks in one route has to be made in the other too.
 */
#include "ListingOrder.h"

#include "platform/Collation.h"

namespace wf {

namespace {

bool goesFirst(std::weak_ordering order, bool ascending)
{
    return ascending ? order < 0 : order > 0;
}

// The last tie-break: the decoded paths as plain text.
bool pathBefore(const FileItem &a, const FileItem &b)
{
    return a.url.path(QUrl::FullyDecoded) < b.url.path(QUrl::FullyDecoded);
}

} // namespace

bool ListingOrder::sortsBefore(const FileItem &a, const FileItem &b, const SizeOf &size) const
{
    if (const std::weak_ordering c = compare(sortKey, a, b, size); c != 0)
        return goesFirst(c, sortAscending);
    if (secondarySortKey) {
        if (const std::weak_ordering c = compare(*secondarySortKey, a, b, size); c != 0)
            return goesFirst(c, secondarySortAscending);
    }
    if (const std::weak_ordering c = platform::localizedStandardCompare(a.name, b.name); c != 0)
        return c < 0;
    return pathBefore(a, b);
}

QList<FileItem> ListingOrder::sorted(QList<FileItem> items, const SizeOf &size) const
{
    if (items.size() < 2)
        return items;
    permute(items, sortedIndexes(items, size));
    return items;
}

QList<qint32> ListingOrder::sortedPositions(const QList<FileItem> &items, const SizeOf &size) const
{
    QList<qint32> positions;
    positions.reserve(items.size());
    // One item gives position 0 and an empty list gives none, so no key values are computed and
    // `size` is not called.
    if (items.size() < 2) {
        for (qsizetype i = 0; i < items.size(); ++i)
            positions.append(qint32(i));
        return positions;
    }
    for (const qsizetype i : sortedIndexes(items, size))
        positions.append(qint32(i));
    return positions;
}

std::vector<qsizetype> ListingOrder::sortedIndexes(const QList<FileItem> &items, const SizeOf &size) const
{

    // Each key's values once per item; the name key doubles as the tie-break when it is one of
    // the two keys already.
    const SortKeyValues primary(sortKey, items, size);
    std::optional<SortKeyValues> secondary;
    if (secondarySortKey)
        secondary.emplace(*secondarySortKey, items, size);
    std::optional<SortKeyValues> ownNames;
    const SortKeyValues *names = &primary;
    // Sorting by another key with name as the then-key points `names` at `secondary` and leaves
    // `ownNames` empty; with no name key at all, `ownNames` is filled. The pointer refers to
    // locals, which outlive the sort.
    if (sortKey != SortKey::name) {
        if (secondarySortKey == SortKey::name)
            names = &*secondary;
        else
            names = &ownNames.emplace(SortKey::name, items, size);
    }
    // One flag per item index. It stays empty when folders are not kept on top, and the comparison
    // below takes that as the sign to skip the folder test.
    std::vector<char> folder;
    if (keepFoldersOnTop) {
        folder.reserve(std::size_t(items.size()));
        for (const FileItem &item : std::as_const(items))
            folder.push_back(sortsWithFolders(item));
    }

    const auto less = [&](qsizetype i, qsizetype j) {
        // Sorting with the folders as the first key gives the same as sorting the two parts
        // apart and joining them.
        if (!folder.empty() && folder[std::size_t(i)] != folder[std::size_t(j)])
            return folder[std::size_t(i)] != 0;
        // With size descending and no then-key, a 9-byte file goes before a 3-byte one, yet two
        // 9-byte files "a" and "b" still come out as a, b: the direction is applied to this key
        // alone.
        if (const std::weak_ordering c = primary.compare(i, j); c != 0)
            return goesFirst(c, sortAscending);
        if (secondary) {
            if (const std::weak_ordering c = secondary->compare(i, j); c != 0)
                return goesFirst(c, secondarySortAscending);
        }
        if (const std::weak_ordering c = names->compare(i, j); c != 0)
            return c < 0;
        return pathBefore(items.at(i), items.at(j));
    };
    // The comparison looks records up by their original index, so `items` must not be reordered
    // until this returns; sorted() moves the records afterwards.
    return stableSortedIndexes(items.size(), less);
}

} // namespace wf
