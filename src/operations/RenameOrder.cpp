#include "operations/RenameOrder.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>

#include <functional>
#include <queue>
#include <vector>

namespace wf::RenameOrder {

QList<Step> steps(const QList<std::pair<QString, QString>> &pairs, const std::function<QString(const QString &path)> &parkingName,
                  const std::function<QString(const QString &path)> &keyOf)
{
    const auto key = [&keyOf](const QString &path) { return keyOf ? keyOf(path) : path; };
    const qsizetype count = pairs.size();
    QList<Step> steps;
    QList<QString> at;                          // where each pair's file is now
    QList<QString> targetKey;                   // the key of each pair's place
    QList<bool> done(count, false);
    QList<bool> parked(count, false);
    QHash<QString, QList<qsizetype>> holders;   // the pending pairs whose file sits at a key
    QHash<QString, QList<qsizetype>> waiters;   // the pending pairs that go onto a key
    qsizetype left = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const auto &[from, to] = pairs.at(i);
        at.append(from);
        targetKey.append(key(to));
        if (from == to) {
            done[i] = true;
            continue;
        }
        ++left;
        holders[key(from)].append(i);
        waiters[targetKey.at(i)].append(i);
    }
    // Whether another pending pair's file still sits on pair i's place.
    const auto blocked = [&](qsizetype i) {
        const auto found = holders.constFind(targetKey.at(i));
        return found != holders.cend() && std::ranges::any_of(*found, [i](qsizetype j) { return j != i; });
    };
    // The earliest pair in the given order goes first among those free to go.
    std::priority_queue<qsizetype, std::vector<qsizetype>, std::greater<>> ready;
    for (qsizetype i = 0; i < count; ++i) {
        if (!done[i] && !blocked(i))
            ready.push(i);
    }
    // Pair i's file leaves its place for `to`: whoever waits for that place may go.
    const auto leave = [&](qsizetype i, const QString &to) {
        const QString was = key(at[i]);
        QList<qsizetype> &there = holders[was];
        there.removeOne(i);
        if (there.isEmpty())
            holders.remove(was);
        at[i] = to;
        if (!done[i])
            holders[key(to)].append(i);
        for (const qsizetype waiting : waiters.value(was)) {
            if (!done[waiting] && !blocked(waiting))
                ready.push(waiting);
        }
    };
    const auto finish = [&](qsizetype i) {
        steps.append({i, at[i], pairs.at(i).second, false});
        done[i] = true;
        --left;
        leave(i, pairs.at(i).second);
    };
    // Whether pair m's place is held by a pair whose place is held … by m again.
    const auto onCycle = [&](qsizetype m) {
        QSet<qsizetype> seen;
        for (qsizetype cur = m;;) {
            const QList<qsizetype> there = holders.value(targetKey.at(cur));
            const auto next = std::ranges::find_if(there, [cur](qsizetype j) { return j != cur; });
            if (next == there.cend())
                return false;
            if (*next == m)
                return true;
            if (seen.contains(*next))
                return false;
            seen.insert(*next);
            cur = *next;
        }
    };
    const auto park = [&](qsizetype i) {
        const QString temporary = parkingName(at[i]);
        steps.append({i, at[i], temporary, true});
        parked[i] = true;
        leave(i, temporary);
    };
    qsizetype first = 0;       // the earliest pair still to go
    qsizetype noCycleAt = -1;  // the earliest pair, once known to wait on a chain that ends
    while (left > 0) {
        while (done[first])
            ++first;
        while (!ready.empty() && (done[ready.top()] || blocked(ready.top())))
            ready.pop();
        if (!ready.empty() && ready.top() == first) {
            ready.pop();
            finish(first);
            continue;
        }
        // The earliest pair waits. On a cycle it steps aside now, so that the cycle keeps its
        // place in the given order; a chain it waits on ends later in the order and goes first.
        if (!parked[first] && noCycleAt != first) {
            if (onCycle(first)) {
                park(first);
                continue;
            }
            noCycleAt = first;
        }
        if (!ready.empty()) {
            const qsizetype next = ready.top();
            ready.pop();
            finish(next);
            continue;
        }
        // Only pairs that wait on each other are left, but no cycle through the earliest: the
        // first whose place another awaits steps aside.
        qsizetype aside = -1;
        for (qsizetype i = first; i < count && aside < 0; ++i) {
            if (done[i] || parked[i])
                continue;
            for (const qsizetype waiting : waiters.value(key(at[i]))) {
                if (waiting != i && !done[waiting])
                    aside = i;
            }
        }
        if (aside >= 0) {
            park(aside);
            continue;
        }
        // Nothing can open the knot (two pairs onto one place): the first goes as it is, and
        // the rename refuses it.
        finish(first);
    }
    return steps;
}

} // namespace wf::RenameOrder
