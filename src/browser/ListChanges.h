#pragma once

#include <QtCore/QList>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

class DisplayedListing;

/// The removals and insertions that turn one ordered list into another.
struct ListChanges {
    QList<int> removals{};   ///< positions in the old list, the highest first
    QList<int> insertions{}; ///< positions in the new list, the lowest first
    /// Positions in the new list, lowest first, of the items that stay but whose records read
    /// differently (a size, a date, tags). None where records were not compared, or when they
    /// were more than the limit: then any item that stays may have changed.
    std::optional<QList<int>> updates{};
    /// The removals and insertions; updates do not count.
    qsizetype size() const { return removals.size() + insertions.size(); }
    friend bool operator==(const ListChanges &, const ListChanges &) = default;
};

/// The ordered difference of `to` from `from` by URL, applied as listed: remove the old
/// positions, the highest first, then insert the new ones, the lowest first. Where the lists
/// part, they are taken up again at the nearest place where they meet (the fewest items
/// skipped on both sides), so changes that lie apart come out as the fewest, and a file that
/// moved is removed and inserted again. Runs that agree cost one comparison an item: the work
/// is linear in the lengths for a few changes. None when the counts differ by more than
/// `limit` or more than `limit` removals and insertions are needed. Pure, any thread.
std::optional<ListChanges> listChanges(const QList<QUrl> &from, const QList<QUrl> &to, int limit);
/// The same over two displayed listings, by their items' URLs, copying neither; with
/// `compareRecords`, the records of the items that stay are compared too, for `updates`.
std::optional<ListChanges> listChanges(const DisplayedListing &from, const DisplayedListing &to, int limit,
                                       bool compareRecords = true);

} // namespace wf
