#include "browser/ListChanges.h"

#include "browser/DisplayedListing.h"

#include <algorithm>
#include <cstdlib>

namespace wf {

namespace {

/// The difference over lists known by their lengths and their URLs at each place. Both are
/// walked side by side; where they part, the nearest place where they meet again (the fewest
/// old items skipped plus new items skipped) is looked for within what the limit leaves, and
/// what was skipped on either side becomes removals and insertions. Runs that agree cost one
/// comparison an item. `sameRecord(old place, new place)`, when given, tells the items that
/// stay but changed (updates) from those that stay as they were.
template<typename OldURL, typename NewURL, typename SameRecord>
std::optional<ListChanges> changesBetween(int oldCount, int newCount, const OldURL &oldURL, const NewURL &newURL, int limit,
                                          const SameRecord *sameRecord)
{
    if (std::abs(oldCount - newCount) > limit)
        return std::nullopt;

    ListChanges changes;
    QList<int> removals; // ascending while walking
    QList<int> updates;
    bool tooManyUpdates = !sameRecord;
    int x = 0;
    int y = 0;
    while (x < oldCount || y < newCount) {
        if (x < oldCount && y < newCount && oldURL(x) == newURL(y)) {
            if (!tooManyUpdates && !(*sameRecord)(x, y)) {
                updates.append(y);
                tooManyUpdates = updates.size() > limit;
            }
            ++x;
            ++y;
            continue;
        }
        // Where do the lists meet again? Skipping `skipOld` old and `skipNew` new items, the
        // fewest in all first; none within the changes left means too many.
        const int left = limit - int(removals.size() + changes.insertions.size());
        std::optional<std::pair<int, int>> meeting;
        for (int skipped = 1; skipped <= left && !meeting; ++skipped) {
            for (int skipOld = 0; skipOld <= skipped; ++skipOld) {
                const int skipNew = skipped - skipOld;
                const int oldAt = x + skipOld;
                const int newAt = y + skipNew;
                const bool oldEnds = oldAt >= oldCount;
                const bool newEnds = newAt >= newCount;
                // Both lists at their ends meet too: what is left is all skipped.
                if ((oldEnds && newEnds && oldAt == oldCount && newAt == newCount)
                    || (!oldEnds && !newEnds && oldURL(oldAt) == newURL(newAt))) {
                    meeting.emplace(skipOld, skipNew);
                    break;
                }
            }
        }
        if (!meeting)
            return std::nullopt;
        for (int at = 0; at < meeting->first; ++at)
            removals.append(x + at);
        for (int at = 0; at < meeting->second; ++at)
            changes.insertions.append(y + at);
        x += meeting->first;
        y += meeting->second;
    }
    changes.removals.reserve(removals.size());
    std::copy(removals.crbegin(), removals.crend(), std::back_inserter(changes.removals));
    if (!tooManyUpdates)
        changes.updates = std::move(updates);
    return changes;
}

} // namespace

std::optional<ListChanges> listChanges(const QList<QUrl> &from, const QList<QUrl> &to, int limit)
{
    // URLs alone tell no updates.
    const auto noRecords = [](int, int) { return true; };
    return changesBetween(int(from.size()), int(to.size()), [&](int x) -> const QUrl & { return from[x]; },
                          [&](int y) -> const QUrl & { return to[y]; }, limit, static_cast<const decltype(noRecords) *>(nullptr));
}

std::optional<ListChanges> listChanges(const DisplayedListing &from, const DisplayedListing &to, int limit, bool compareRecords)
{
    const auto sameRecord = [&](int x, int y) { return from.at(x) == to.at(y); };
    return changesBetween(int(from.size()), int(to.size()), [&](int x) -> const ItemURL & { return from.at(x).url; },
                          [&](int y) -> const ItemURL & { return to.at(y).url; }, limit, compareRecords ? &sameRecord : nullptr);
}

} // namespace wf
