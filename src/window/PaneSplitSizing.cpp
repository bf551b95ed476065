/*
 * Turns weights, minimums and a split's length into child lengths, and pointer positions back into
 * boundaries and divider indexes. resizedLengths() is the path for a resize and hands over to
 * applyWeights() when the split is positioned and sizes are not held. setBoundary() repairs the
 * weight count before moveBoundary() shifts one pair. The functions hold no state, so the caller
 * keeps the weights and lengths between calls.
 */
#include "window/PaneSplitSizing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace wf::paneSplit {

double roundedPoint(double value)
{
    return std::round(value);
}

Available availableLength(double splitLength, int children)
{
    // Without the lower bound of 0, a split with no children would count minus one divider. A
    // split 301 long with 3 children has 2 px of dividers and 299 to share.
    const double dividers = double(dividerThickness) * std::max(0, children - 1);
    return {dividers, std::max(1.0, splitLength - dividers)};
}

std::optional<WeightLayout> applyWeights(const std::vector<double> &weights, double available,
                                         const std::vector<double> &minimums)
{
    const size_t n = minimums.size();
    // A positive length is needed below, where each size is divided by it to give a weight.
    if (n < 2 || weights.size() != n || available <= 0)
        return std::nullopt;
    std::vector<double> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = weights[i] * available;
    // With weights 0.2, 0.5, 0.3, a length of 400 and minimums of 100, the shares are 80, 200,
    // 120. The first lacks 20 and the second has the most to spare, which gives 100, 180, 120.
    for (size_t i = 0; i < n; ++i) {
        if (s[i] >= minimums[i])
            continue;
        const double deficit = minimums[i] - s[i];
        s[i] = minimums[i];
        // Only the child with the most to spare gives; what it lacks stays a deficit.
        std::optional<size_t> giver;
        for (size_t j = 0; j < n; ++j) {
            if (j == i || s[j] <= minimums[j])
                continue;
            // The strict comparison keeps the earliest child on a tie.
            if (!giver || s[j] - minimums[j] > s[*giver] - minimums[*giver])
                giver = j;
        }
        if (giver)
            s[*giver] -= std::min(s[*giver] - minimums[*giver], deficit);
    }
    for (size_t i = 0; i + 1 < n; ++i)
        s[i] = roundedPoint(s[i]);
    const double sum = std::accumulate(s.begin(), s.end(), 0.0);
    // The last child absorbs the rounding of the others. Where the minimums do not fit, its own
    // minimum still holds and the lengths add up to more than the available length.
    if (std::abs(available - sum) > 0.01)
        s[n - 1] = std::max(minimums[n - 1], s[n - 1] + available - sum);

    WeightLayout layout;
    layout.lengths.reserve(n);
    layout.weights.reserve(n);
    for (double size : s) {
        layout.lengths.push_back(roundedPoint(size));
        // The weight comes from the size before its final rounding, so a fractional remainder in
        // the last child is kept in the weights.
        layout.weights.push_back(size / available);
    }
    return layout;
}

std::vector<double> resizedLengths(const std::vector<double> &weights, const std::vector<double> &current,
                                   double available, const std::vector<double> &minimums, bool positioned,
                                   bool holdSizes)
{
    const size_t n = minimums.size();
    if (n == 0 || available <= 0)
        return {};
    if (n == 1)
        return {roundedPoint(available)};
    std::vector<double> s(n);
    if (positioned && weights.size() == n) {
        if (!holdSizes) {
            // These lengths are returned as they are; the repair of the last child further down
            // serves only the other two paths.
            if (const std::optional<WeightLayout> layout = applyWeights(weights, available, minimums))
                return layout->lengths;
            return {};
        }
        double others = 0;
        for (size_t i = 0; i + 1 < n; ++i) {
            s[i] = roundedPoint(i < current.size() ? current[i] : 0);
            others += s[i];
        }
        // This may fall below the minimum or even below zero when the split shrinks; the step
        // after the branches makes up for it.
        s[n - 1] = available - others;
    } else {
        // A weight count that does not match gives equal shares. Rounding one by one can miss the
        // total: three equal shares of 100 become 33 each.
        for (size_t i = 0; i < n; ++i)
            s[i] = roundedPoint((weights.size() == n ? weights[i] : 1.0 / double(n)) * available);
    }
    if (s[n - 1] < minimums[n - 1]) {
        double needed = minimums[n - 1] - s[n - 1];
        s[n - 1] = minimums[n - 1];
        // The test reads k before lowering it, so the walk starts at the child next to the last
        // and ends at index 0 without wrapping the unsigned index. With held lengths 150, 100, a
        // length of 300 and minimums of 80, the last child starts at 50 and needs 30: the second
        // gives 20, the first 10, leaving 140, 80, 80.
        for (size_t k = n - 1; k-- > 0 && needed > 0;) {
            const double give = std::min(needed, std::max(0.0, s[k] - minimums[k]));
            s[k] -= give;
            needed -= give;
        }
        // What nobody could give is taken back from the last child, so the total is kept at the
        // cost of its minimum, unlike in applyWeights().
        s[n - 1] -= needed;
    }
    for (double &size : s)
        size = roundedPoint(size);
    return s;
}

std::vector<double> moveBoundary(int j, std::vector<double> weights, double x)
{
    if (j < 0 || size_t(j) + 1 >= weights.size())
        return weights;
    const double before = std::accumulate(weights.begin(), weights.begin() + j, 0.0);
    const double pair = weights[size_t(j)] + weights[size_t(j) + 1];
    // x counts from the start of the split, so the shares before the pair come off first. With
    // weights 0.5, 0.3, 0.2 and j = 1, x = 0.9 gives the pair 0.4 and 0.1, while x = 0.99 stops at
    // 0.42 and 0.08.
    weights[size_t(j)] = std::min(pair - boundaryFloor, std::max(boundaryFloor, x - before));
    weights[size_t(j) + 1] = pair - weights[size_t(j)];
    return weights;
}

std::vector<double> setBoundary(int j, std::vector<double> weights, int count, double x)
{
    // A count of zero or less leaves the weights as given, which also avoids dividing by zero.
    if (count > 0 && weights.size() != size_t(count))
        weights.assign(size_t(count), 1.0 / double(count));
    return moveBoundary(j, std::move(weights), x);
}

double DividerLimits::clamp(double position) const
{
    // std::clamp requires ordered bounds; this nesting stays defined when they cross.
    return std::max(minimum, std::min(position, maximum));
}

DividerLimits dividerLimits(int d, const std::vector<double> &minimums, double length, double proposedMinimum,
                            double proposedMaximum)
{
    const int n = int(minimums.size());
    double before = 0;
    double after = 0;
    for (int i = 0; i < n; ++i)
        (i <= d ? before : after) += minimums[size_t(i)];
    // After the divider come the children that follow and a divider before each of them.
    const int following = n - d - 1;
    // The counts d and following are added as pixels, which relies on a divider thickness of 1.
    // For three minimums of 100, a length of 400 and d = 1, the limits are 201 and 299.
    return {std::max(proposedMinimum, before + d), std::min(proposedMaximum, length - after - following)};
}

namespace {

double startOf(const QRectF &rect, bool sideBySide)
{
    return sideBySide ? rect.left() : rect.top();
}

double endOf(const QRectF &rect, bool sideBySide)
{
    // QRectF's right() and bottom() are the true edges, so the end of one child to the start of
    // the next is exactly the gap.
    return sideBySide ? rect.right() : rect.bottom();
}

} // namespace

std::optional<double> dividerPosition(const QList<QRectF> &children, bool sideBySide, int i)
{
    if (i < 0 || i + 1 >= children.size())
        return std::nullopt;
    QRectF earlier = children[i];
    QRectF later = children[i + 1];
    // Stacked children may arrive with the lower one first; swapping keeps the gap measured from
    // the upper one's bottom.
    if (!sideBySide && later.top() < earlier.top())
        std::swap(earlier, later);
    const double end = endOf(earlier, sideBySide);
    return end + (startOf(later, sideBySide) - end) / 2;
}

std::optional<int> dividerIndexAt(const QList<QRectF> &children, bool sideBySide, QPointF point)
{
    const double along = sideBySide ? point.x() : point.y();
    for (int i = 0; i + 1 < children.size(); ++i) {
        const double from = endOf(children[i], sideBySide) - dividerGrabMargin;
        const double to = startOf(children[i + 1], sideBySide) + dividerGrabMargin;
        // Children are expected in order along the axis. A gap from 100 to 101 catches 97 up to
        // but not including 104, and where two bands overlap the lower index wins.
        if (along >= from && along < to)
            return i;
    }
    return std::nullopt;
}

std::optional<QRectF> dividerRect(const QList<QRectF> &children, bool sideBySide, const QRectF &bounds, int i)
{
    if (i < 0 || i + 1 >= children.size())
        return std::nullopt;
    const double from = endOf(children[i], sideBySide);
    const double to = startOf(children[i + 1], sideBySide);
    if (sideBySide)
        return QRectF(from, bounds.top(), to - from, bounds.height());
    return QRectF(bounds.left(), from, bounds.width(), to - from);
}

bool LeafPlan::changed() const
{
    return surplus > 0 || std::find(renew.begin(), renew.end(), true) != renew.end();
}

LeafPlan planLeaves(const std::vector<const void *> &leaves, const std::vector<const void *> &slots)
{
    LeafPlan plan;
    plan.renew.reserve(slots.size());
    // Leaves are matched by index and address, not searched for. Going from A, B, C to B, C renews
    // both leaves and leaves a surplus of 1, even though B and C existed before.
    for (size_t i = 0; i < slots.size(); ++i)
        plan.renew.push_back(i >= leaves.size() || leaves[i] != slots[i]);
    plan.surplus = std::max(0, int(leaves.size()) - int(slots.size()));
    return plan;
}

} // namespace wf::paneSplit
