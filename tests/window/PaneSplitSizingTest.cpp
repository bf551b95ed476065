/*
 * Runs the sizing arithmetic of split panes on plain numbers and rectangles, without building a
 * widget. Most tests walk a table of named cases and put the name in the trace, so a failure says
 * which row broke. The expected numbers follow from a few shared rules: a divider takes 1 px, a
 * weight is a child's share of the length the dividers leave, and a child below its minimum is
 * lifted at a neighbour's cost. Results built from fractions go through one tolerant helper, whole
 * pixel values are compared exactly.
 */
#include "window/PaneSplitSizing.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace wf;
using namespace wf::paneSplit;

namespace {

using Lengths = std::vector<double>;

// Compares element by element with a tolerance, because weights such as 500.0 / 999 have no exact
// binary form.
void expectNear(const std::vector<double> &actual, const std::vector<double> &expected)
{
    // A fatal check returns from this helper alone: the loop below never reads past a shorter
    // result, and the calling test still goes on to its next check.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << "at " << i;
}

TEST(PaneSplitSizing, WeightsLayChildrenOutAboveTheirMinimums)
{
    // weightsAfter is the final length over the available length, so a lifted child also keeps its
    // larger share: 260 of 999 instead of 0.1.
    struct Case {
        const char *name;
        Lengths weights;
        double available;
        Lengths minimums;
        Lengths lengths;
        Lengths weightsAfter;
    };
    const Case cases[] = {
        // 999 px shared: 499.5 rounds up for the first, the last takes the rest.
        {"halves of a 1000 px row", {0.5, 0.5}, 999, {260, 260}, {500, 499}, {500.0 / 999, 499.0 / 999}},
        // The second (99.9) is raised to 260; the first gives the 160.1.
        {"0.9 and 0.1", {0.9, 0.1}, 999, {260, 260}, {739, 260}, {739.0 / 999, 260.0 / 999}},
        // A nested pair of panes side by side needs 521 px.
        {"nested split's minimum", {0.5, 0.5}, 799, {260, 521}, {278, 521}, {278.0 / 799, 521.0 / 799}},
        // Only the child with the largest surplus gives, and the rest of a deficit stays: the
        // row then overruns its length.
        {"one giver only", {0.8, 0.1, 0.1}, 700, {260, 260, 260}, {260, 260, 260}, {260.0 / 700, 260.0 / 700, 260.0 / 700}},
        {"earliest of equal givers", {0.4, 0.4, 0.2}, 1000, {260, 260, 260}, {340, 400, 260}, {0.34, 0.4, 0.26}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A length starts as weight times available. In the one-giver case that is 560, 70 and 70:
        // the short children lack 380 together, the first can give 300 before it reaches 260
        // itself, and the sum ends at 780 in a row of 700.
        const std::optional<WeightLayout> layout = applyWeights(c.weights, c.available, c.minimums);
        // Must be fatal, since the next lines dereference the optional.
        ASSERT_TRUE(layout);
        expectNear(layout->lengths, c.lengths);
        expectNear(layout->weights, c.weightsAfter);
    }
}

TEST(PaneSplitSizing, WeightsNeedTwoChildrenMatchingWeightsAndLength)
{
    // No layout comes back for a single child, for three minimums against two weights, or for a
    // length of zero or less.
    EXPECT_FALSE(applyWeights({1.0}, 500, {260}));
    EXPECT_FALSE(applyWeights({0.5, 0.5}, 500, {260, 260, 260}));
    EXPECT_FALSE(applyWeights({0.5, 0.5}, 0, {260, 260}));
    EXPECT_FALSE(applyWeights({0.5, 0.5}, -4, {260, 260}));
}

TEST(PaneSplitSizing, ResizeRuleHoldsSizesOnlyInALiveResizeOrDrag)
{
    // positioned is false until the children have had a first layout; hold stands for a live
    // resize or drag. Sizes are held when both are true, otherwise the weights decide.
    struct Case {
        const char *name;
        Lengths weights;
        Lengths current;
        double available;
        bool positioned;
        bool hold;
        Lengths lengths;
    };
    const Lengths halves{500.0 / 999, 499.0 / 999};
    // With 450 px and a held first child of 270, the last would get 180. It is lifted to 260, the
    // first can give back just 10, and the last returns the other 70: 260 and 190. A first layout
    // rounds each share by itself, so three thirds of 1000 make 999 and two halves of 999 make
    // 1000.
    const Case cases[] = {
        {"narrower, live: only the last shrinks", halves, {500, 499}, 899, true, true, {500, 399}},
        {"wider, live: only the last grows", halves, {500, 499}, 1199, true, true, {500, 699}},
        {"live, last below its minimum takes from the one before", halves, {500, 499}, 600, true, true, {340, 260}},
        {"live, nobody has room: the last gives back", halves, {270, 300}, 450, true, true, {260, 190}},
        {"not live: the proportions hold", halves, {500, 499}, 899, true, false, {450, 449}},
        {"first layout: each share rounded", {1.0 / 3, 1.0 / 3, 1.0 / 3}, {0, 0, 0}, 1000, false, false, {333, 333, 333}},
        {"first layout ignores a live resize", {0.5, 0.5}, {0, 0}, 999, false, true, {500, 500}},
        {"first layout lifts the last", {0.9, 0.1}, {0, 0}, 999, false, false, {739, 260}},
    };
    std::vector<double> minimums{260, 260};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One minimum per child, since the table mixes rows of two and three.
        minimums.assign(c.weights.size(), 260);
        expectNear(resizedLengths(c.weights, c.current, c.available, minimums, c.positioned, c.hold), c.lengths);
    }
    // No length to share gives an empty list, not a list of zeros.
    EXPECT_TRUE(resizedLengths({0.5, 0.5}, {1, 1}, 0, {260, 260}, true, false).empty());
}

TEST(PaneSplitSizing, BoundaryMovesKeepThePairAndAFloorOfEightPercent)
{
    const double third = 1.0 / 3;
    // x is the boundary's place as a fraction of the whole split, not of the pair; j is the child
    // just before it.
    struct Case {
        const char *name;
        int j;
        Lengths weights;
        double x;
        Lengths result;
    };
    // For j = 1 the pair starts at 1/3, so x = 0.2 would make the middle child negative. It stops
    // at 0.08 and its neighbour gets the rest of the pair's 2/3. Indexes without a boundary return
    // the weights as they were.
    const Case cases[] = {
        {"inside", 0, {0.5, 0.5}, 0.3, {0.3, 0.7}},
        {"past the start", 0, {0.5, 0.5}, 0.02, {0.08, 0.92}},
        {"past the neighbour", 0, {0.5, 0.5}, 0.99, {0.92, 0.08}},
        {"before the weights ahead of it", 1, {third, third, third}, 0.2, {third, 0.08, 2 * third - 0.08}},
        {"beyond the pair", 1, {third, third, third}, 2.0, {third, 2 * third - 0.08, 0.08}},
        {"last child has no boundary", 2, {third, third, third}, 0.5, {third, third, third}},
        {"negative index", -1, {0.5, 0.5}, 0.3, {0.5, 0.5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Lengths result = moveBoundary(c.j, c.weights, c.x);
        expectNear(result, c.result);
        // Whatever one child of the pair gains the other loses, so the sum has to stay 1 even
        // where x was out of range.
        EXPECT_NEAR(std::accumulate(result.begin(), result.end(), 0.0), 1.0, 1e-9);
    }
    // Weights that do not match the children start again from equal shares.
    expectNear(setBoundary(0, {}, 3, 0.5), {0.5, third - (0.5 - third), third});
    // The third argument is the number of children. Two weights match it here, and the boundary
    // splits their sum of 1 at 0.6.
    expectNear(setBoundary(0, {0.7, 0.3}, 2, 0.6), {0.6, 0.4});
}

TEST(PaneSplitSizing, DividerLimitsLeaveEveryChildItsMinimum)
{
    struct Case {
        const char *name;
        int d;
        Lengths minimums;
        double length;
        double proposedMinimum;
        double proposedMaximum;
        double minimum;
        double maximum;
    };
    // The result is the narrower of the proposed range and the minimums' range. For the second of
    // three, 260 + 1 + 260 = 521 beats the proposed 300, and 1000 - 1 - 260 = 739 beats the
    // proposed 999.
    const Case cases[] = {
        // The divider itself is counted after it too: the last pane keeps its full 260.
        {"two panes", 0, {260, 260}, 1000, 0, 999, 260, 739},
        {"first of three", 0, {260, 260, 260}, 1000, 0, 500, 260, 478},
        {"second of three", 1, {260, 260, 260}, 1000, 300, 999, 521, 739},
        {"neighbours closer than the minimums", 0, {260, 260}, 1000, 300, 600, 300, 600},
        {"nested split after", 0, {260, 521}, 1000, 0, 999, 260, 478},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DividerLimits limits = dividerLimits(c.d, c.minimums, c.length, c.proposedMinimum, c.proposedMaximum);
        EXPECT_EQ(limits.minimum, c.minimum);
        EXPECT_EQ(limits.maximum, c.maximum);
        // Positions 50 px outside on either side have to land exactly on the limit.
        EXPECT_EQ(limits.clamp(c.minimum - 50), c.minimum);
        EXPECT_EQ(limits.clamp(c.maximum + 50), c.maximum);
    }
    // A split too small for its minimums keeps the earlier children whole.
    EXPECT_EQ((DividerLimits{300, 200}.clamp(250)), 300);
}

TEST(PaneSplitSizing, DividersPositionsAndLengths)
{
    // Both layouts leave a 1 px gap for the divider, at x 500 to 501 and at y 300 to 301. The
    // stack lists its lower child first.
    const QList<QRectF> row{QRectF(0, 0, 500, 300), QRectF(501, 0, 499, 300)};
    const QList<QRectF> stackUpsideDown{QRectF(0, 301, 400, 299), QRectF(0, 0, 400, 300)};

    EXPECT_EQ(dividerPosition(row, true, 0), 500.5);
    EXPECT_FALSE(dividerPosition(row, true, 1)) << "the last child has no divider after it";
    EXPECT_FALSE(dividerPosition(row, true, -1));
    EXPECT_EQ(dividerPosition(stackUpsideDown, false, 0), 300.5) << "the upper child counts as the earlier";

    struct Hit {
        double x;
        std::optional<int> index;
    };
    // The hit zone reaches 3 px beyond the gap on both sides: 500 - 3 = 497 still counts, 501 + 3
    // = 504 no longer does.
    for (const Hit &hit : {Hit{496.9, std::nullopt}, Hit{497, 0}, Hit{500.5, 0}, Hit{503.9, 0}, Hit{504, std::nullopt}}) {
        SCOPED_TRACE(hit.x);
        EXPECT_EQ(dividerIndexAt(row, true, QPointF(hit.x, 10)), hit.index);
    }
    // The thickness comes from the gap, the other extent from the split's bounds.
    EXPECT_EQ(dividerRect(row, true, QRectF(0, 0, 1000, 300), 0), QRectF(500, 0, 1, 300));
    EXPECT_FALSE(dividerRect(row, true, QRectF(0, 0, 1000, 300), 1));

    struct Length {
        double split;
        int children;
        double dividers;
        double shared;
    };
    // The shared length never drops below 1: a split of 1 px with three children would leave 1 - 2
    // = -1. No children means no dividers, not -1.
    for (const Length &c : {Length{1000, 2, 1, 999}, Length{1000, 3, 2, 998}, Length{1000, 1, 0, 1000},
                            Length{1, 3, 2, 1}, Length{0, 0, 0, 1}}) {
        SCOPED_TRACE(c.split);
        const Available available = availableLength(c.split, c.children);
        EXPECT_EQ(available.dividers, c.dividers);
        EXPECT_EQ(available.length, c.shared);
    }
}

TEST(PaneSplitSizing, LeavesAreRenewedOnlyForNewSlotsAtTheirIndex)
{
    // Only the addresses matter: they stand for slot identities, and the values are never read.
    int a = 0, b = 0, c = 0, d = 0;
    // renew has one entry per slot, while surplus counts the leaves left over beyond the last
    // slot.
    struct Case {
        const char *name;
        std::vector<const void *> leaves;
        std::vector<const void *> slots;
        std::vector<bool> renew;
        int surplus;
        bool changed;
    };
    const Case cases[] = {
        {"same slots", {&a, &b}, {&a, &b}, {false, false}, 0, false},
        {"one more", {&a, &b}, {&a, &b, &c}, {false, false, true}, 0, true},
        {"one fewer", {&a, &b, &c}, {&a, &b}, {false, false}, 1, true},
        {"slot 1 replaced", {&a, &b}, {&a, &d}, {false, true}, 0, true},
        {"a moved slot is not looked for", {&a, &b}, {&b, &a}, {true, true}, 0, true},
        {"first sync", {}, {&a}, {true}, 0, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Slots are compared index by index, so swapping two of them renews both leaves.
        const LeafPlan plan = planLeaves(k.leaves, k.slots);
        EXPECT_EQ(plan.renew, k.renew);
        EXPECT_EQ(plan.surplus, k.surplus);
        // A surplus alone is a change too: with one slot fewer nothing is renewed, yet a leaf has
        // to go.
        EXPECT_EQ(plan.changed(), k.changed);
    }
}

} // namespace
