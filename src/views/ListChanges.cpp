#include "views/ListChanges.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace wf {

std::optional<ListChanges> listChanges(const QList<QUrl> &from, const QList<QUrl> &to, int limit)
{
    return listChanges(int(from.size()), int(to.size()), [&](int x, int y) { return from[x] == to[y]; }, limit);
}

std::optional<ListChanges> listChanges(int oldCount, int newCount, const std::function<bool(int, int)> &equal, int limit)
{
    if (std::abs(oldCount - newCount) > limit)
        return std::nullopt;

    // What both ends share needs no search.
    int head = 0;
    while (head < oldCount && head < newCount && equal(head, head))
        ++head;
    int tail = 0;
    while (tail < oldCount - head && tail < newCount - head && equal(oldCount - 1 - tail, newCount - 1 - tail))
        ++tail;
    const int n = oldCount - head - tail;
    const int m = newCount - head - tail;
    const auto same = [&](int x, int y) { return equal(head + x, head + y); };

    // The greedy shortest edit script, keeping each round's furthest points to walk back.
    const int most = std::min(limit, n + m);
    const int offset = most + 1;
    std::vector<int> furthest(size_t(2 * most + 3), 0);
    std::vector<std::vector<int>> rounds;
    std::optional<int> found;
    for (int d = 0; d <= most && !found; ++d) {
        rounds.push_back(furthest);
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && furthest[size_t(offset + k - 1)] < furthest[size_t(offset + k + 1)]))
                        ? furthest[size_t(offset + k + 1)]
                        : furthest[size_t(offset + k - 1)] + 1;
            int y = x - k;
            while (x < n && y < m && same(x, y)) {
                ++x;
                ++y;
            }
            furthest[size_t(offset + k)] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
    }
    if (!found)
        return std::nullopt;

    ListChanges changes;
    int x = n;
    int y = m;
    for (int d = *found; d > 0; --d) {
        const std::vector<int> &before = rounds[size_t(d)];
        const int k = x - y;
        const bool down = k == -d || (k != d && before[size_t(offset + k - 1)] < before[size_t(offset + k + 1)]);
        const int previousK = down ? k + 1 : k - 1;
        const int previousX = before[size_t(offset + previousK)];
        const int previousY = previousX - previousK;
        if (down)
            changes.insertions.append(head + previousY);
        else
            changes.removals.append(head + previousX);
        x = previousX;
        y = previousY;
    }
    // Walking back met the removals from the highest and the insertions from the highest.
    std::reverse(changes.insertions.begin(), changes.insertions.end());
    return changes;
}

} // namespace wf
