#pragma once

#include <QtCore/QList>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace wf {

/// The removals and insertions that turn one ordered list into another.
struct ListChanges {
    QList<int> removals;   ///< positions in the old list, the highest first
    QList<int> insertions; ///< positions in the new list, the lowest first
    friend bool operator==(const ListChanges &, const ListChanges &) = default;
};

/// The ordered difference of `to` from `from` (the fewest removals plus insertions, URLs
/// compared for equality), applied as listed: remove the old positions, the highest first,
/// then insert the new ones, the lowest first. None when the two counts differ by more than
/// `limit` or the difference needs more than `limit` changes. O((n + m) × limit) at worst,
/// O(n + m) for changes close together. Pure.
std::optional<ListChanges> listChanges(const QList<QUrl> &from, const QList<QUrl> &to, int limit);
/// The same for lists known by their sizes and an equality of their elements, `same(old
/// position, new position)`, which is asked O((n + m) × limit) times at worst.
std::optional<ListChanges> listChanges(int oldCount, int newCount, const std::function<bool(int, int)> &same, int limit);

} // namespace wf
