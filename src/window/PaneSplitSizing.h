#pragma once

#include <QtCore/QList>
#include <QtCore/QRectF>

#include <optional>
#include <vector>

namespace wf {

/// The arithmetic of a pane split: children share the split's length by weight, each keeps a
/// minimum, dividers are 1 px thick and a boundary never leaves a neighbour below
/// boundaryFloor of the length. Lengths are device-independent pixels; "rounded" is to the
/// nearest whole pixel, halves away from zero. Pure; any thread.
namespace paneSplit {

inline constexpr int dividerThickness = 1;
/// How far the grab band of a divider reaches beyond it on each side (7 px in all).
inline constexpr int dividerGrabMargin = 3;
/// The smallest share a boundary move leaves either of its two children.
inline constexpr double boundaryFloor = 0.08;

/// Rounds halves away from zero.
double roundedPoint(double value);

/// The length the children share: the split's length less one pixel per divider, never
/// below 1; and the dividers' total.
struct Available {
    double dividers = 0;
    double length = 1;
};
Available availableLength(double splitLength, int children);

/// Children's lengths laid out from weights, and the weights those lengths make.
struct WeightLayout {
    std::vector<double> lengths;
    std::vector<double> weights;
};

/// Lays `available` out by `weights`: every child at least its minimum, the shortfall of one
/// taken from the single child with the largest surplus (the earliest on ties); all but the
/// last rounded, the last taking what remains but never less than its minimum. None when
/// there is nothing to lay out (fewer than two children, a weight count that differs, no
/// length).
std::optional<WeightLayout> applyWeights(const std::vector<double> &weights, double available,
                                         const std::vector<double> &minimums);

/// The lengths after the split itself was resized. Once positioned, while `holdSizes` (a
/// window's live resize or a divider drag) every child keeps its current length and the last
/// absorbs the change; otherwise the weights decide (applyWeights). Before the first
/// positioning the weights' shares are rounded one by one. Then the last child is brought up
/// to its minimum by taking from the children before it, nearest first, each down to its own
/// minimum. Empty when there is nothing to lay out.
std::vector<double> resizedLengths(const std::vector<double> &weights, const std::vector<double> &current,
                                   double available, const std::vector<double> &minimums, bool positioned,
                                   bool holdSizes);

/// `weights` with the boundary after child `j` moved to the fraction `x` of the length: the
/// pair j, j + 1 keeps its joint share and neither drops below boundaryFloor. An index without
/// a following child changes nothing.
std::vector<double> moveBoundary(int j, std::vector<double> weights, double x);
/// moveBoundary() for a split of `count` children whose weights may not match it: those are
/// first replaced by equal shares.
std::vector<double> setBoundary(int j, std::vector<double> weights, int count, double x);

/// Where divider `d` (between child d and d + 1) may go in a split `length` long, given the
/// children's minimums: at least the minimums before it (with their dividers), at most what
/// leaves the minimums after it. `proposedMinimum` and `proposedMaximum` are the bounds the
/// neighbours alone would set.
struct DividerLimits {
    double minimum = 0;
    double maximum = 0;
    /// `position` kept inside the limits; the minimum wins when they cross.
    double clamp(double position) const;
};
DividerLimits dividerLimits(int d, const std::vector<double> &minimums, double length, double proposedMinimum,
                            double proposedMaximum);

/// The middle of the gap between children i and i + 1, along the split's axis (`sideBySide`:
/// x, else y); none without a child i + 1. For stacked children the upper of the two counts
/// as the earlier.
std::optional<double> dividerPosition(const QList<QRectF> &children, bool sideBySide, int i);

/// The divider under `point`: the first gap between neighbours, across the whole split and
/// widened by dividerGrabMargin on both sides, that contains it.
std::optional<int> dividerIndexAt(const QList<QRectF> &children, bool sideBySide, QPointF point);

/// The rectangle of divider i (the gap between children i and i + 1, across the whole split
/// `bounds`); none without a child i + 1.
std::optional<QRectF> dividerRect(const QList<QRectF> &children, bool sideBySide, const QRectF &bounds, int i);

/// How the leaves of a split tree follow a new list of pane slots, compared by identity.
struct LeafPlan {
    /// Per new slot: whether its leaf is made afresh (a new slot at that index, or a new index).
    std::vector<bool> renew;
    /// How many leaves past the new slots go.
    int surplus = 0;
    bool changed() const;
};
LeafPlan planLeaves(const std::vector<const void *> &leaves, const std::vector<const void *> &slots);

} // namespace paneSplit
} // namespace wf
