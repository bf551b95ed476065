/*
 * Sorts stop indices by part and top edge, cuts that sequence into rows of overlapping stops, then
 * sorts each row by left edge.
 */
#include "window/FocusOrder.h"

#include <algorithm>
#include <numeric>

namespace wf::FocusOrder {

QList<int> walkOrder(const QList<Stop> &stops)
{
    QList<int> byTop(stops.size());
    std::iota(byTop.begin(), byTop.end(), 0);
    std::stable_sort(byTop.begin(), byTop.end(), [&](int a, int b) {
        const Stop &x = stops.at(a);
        const Stop &y = stops.at(b);
        return x.part != y.part ? x.part < y.part : x.frame.top() < y.frame.top();
    });
    QList<int> order;
    order.reserve(stops.size());
    for (qsizetype start = 0; start < byTop.size();) {
        // One row: what overlaps the heights gathered so far, in the same part.
        const Stop &first = stops.at(byTop.at(start));
        // QRect::bottom() is the last line inside the frame: for top 0 and height 20 it is 19, so
        // a stop at top 19 joins the row and one at top 20 starts the next.
        int bottom = first.frame.bottom();
        qsizetype end = start + 1;
        while (end < byTop.size()) {
            const Stop &next = stops.at(byTop.at(end));
            if (next.part != first.part || next.frame.top() > bottom)
                break;
            bottom = std::max(bottom, next.frame.bottom());
            ++end;
        }
        QList<int> row(byTop.begin() + start, byTop.begin() + end);
        std::stable_sort(row.begin(), row.end(), [&](int a, int b) { return stops.at(a).frame.left() < stops.at(b).frame.left(); });
        order << row;
        // end is at least start + 1, so the loop always advances.
        start = end;
    }
    return order;
}

} // namespace wf::FocusOrder
