/*
 * Pins the pane layout presets and the trees of splits behind them, from raw strings and JSON to
 * minimum sizes, fallbacks and pane frames. A constant table holds the expected facts per preset
 * and is walked beside allCases<PaneLayout>(), so adding or moving a preset means changing the
 * table too. Other tests write out trees by hand to reach unequal weights, empty splits and
 * out-of-range indices. The tests share nothing that changes, so their order doesn't matter.
 */
#include "model/JsonCodec.h"
#include "browser/PaneLayout.h"

#include <numeric>
#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Axis = PaneLayoutNode::Axis;

struct PresetCase {
    PaneLayout layout;
    const char *raw;
    const char *title;
    int panes; // the count the first version of the layouts kept in a table of its own
    // The smallest size of the whole layout when a pane needs 260 by 180 and a divider is 1 thick.
    QSizeF minimum;
    // The following preset with the same pane count, wrapping at the end; a preset alone with its
    // count names itself.
    PaneLayout next;
};

// Rows stand in the enum's declaration order, because the test compares them with allCases by
// index. Minimums add up along a split and take the largest child across it: row.3 is 3 * 260 + 2
// = 782 wide but still 180 high.
const PresetCase kPresets[] = {
    {PaneLayout::single, "single", "Single Pane", 1, {260, 180}, PaneLayout::single},
    {PaneLayout::row2, "row.2", "Two Side by Side", 2, {521, 180}, PaneLayout::stack2},
    {PaneLayout::stack2, "stack.2", "Two Stacked", 2, {260, 361}, PaneLayout::row2},
    {PaneLayout::row3, "row.3", "Three in a Row", 3, {782, 180}, PaneLayout::main2},
    {PaneLayout::row4, "row.4", "Four in a Row", 4, {1043, 180}, PaneLayout::grid2x2},
    {PaneLayout::grid2x2, "grid.2x2", "Four in a 2 by 2 Grid", 4, {521, 361}, PaneLayout::main3},
    {PaneLayout::grid3x2, "grid.3x2", "Six in a 3 by 2 Grid", 6, {782, 361}, PaneLayout::grid2x3},
    {PaneLayout::grid2x3, "grid.2x3", "Six in a 2 by 3 Grid", 6, {521, 542}, PaneLayout::grid3x2},
    {PaneLayout::main2, "main.2", "Main Pane and Two", 3, {521, 361}, PaneLayout::row3},
    {PaneLayout::main3, "main.3", "Main Pane and Three", 4, {521, 542}, PaneLayout::main3Below},
    {PaneLayout::main3Below, "main.3below", "Main Pane and Three Below", 4, {782, 361}, PaneLayout::row4},
    {PaneLayout::main4, "main.4", "Main Pane and Four", 5, {782, 361}, PaneLayout::main4},
};

TEST(PaneLayoutTest, EveryPresetInCaseOrder)
{
    // Has to stop the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(std::size(kPresets), allCases<PaneLayout>().size());
    for (size_t i = 0; i < std::size(kPresets); ++i) {
        const PresetCase &c = kPresets[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(allCases<PaneLayout>()[i], c.layout) << "declaration order";
        EXPECT_EQ(rawValue(c.layout), QLatin1StringView(c.raw));
        EXPECT_EQ(fromRawValue<PaneLayout>(QLatin1StringView(c.raw)), c.layout);
        EXPECT_EQ(paneLayouts::title(c.layout), QLatin1StringView(c.title));

        const PaneLayoutNode tree = paneLayouts::tree(c.layout);
        // Parentheses make a list of that many elements for iota to fill; braces would make a
        // single element holding the count. Three panes give 0, 1, 2.
        QList<int> inReadingOrder(c.panes);
        std::iota(inReadingOrder.begin(), inReadingOrder.end(), 0);
        // Walking the tree must meet the panes as 0, 1, 2 and so on, with no index skipped or used
        // twice.
        EXPECT_EQ(tree.paneIndices(), inReadingOrder);
        EXPECT_EQ(paneLayouts::paneCount(c.layout), c.panes);
        EXPECT_EQ(tree.minimumSize({260, 180}, 1), c.minimum);
        EXPECT_EQ(paneLayouts::nextWithSamePaneCount(c.layout), c.next);

        // The result includes the layout itself and keeps declaration order, which is also the
        // order the expected list is collected in.
        const QList<PaneLayout> sameCount = paneLayouts::layoutsWithPaneCountOf(c.layout);
        QList<PaneLayout> expected;
        for (const PresetCase &other : kPresets) {
            if (other.panes == c.panes)
                expected.append(other.layout);
        }
        EXPECT_EQ(sameCount, expected);
    }
}

TEST(PaneLayoutTest, TreesAreTheDocumentedSplits)
{
    const auto pane = PaneLayoutNode::pane;
    const auto split = PaneLayoutNode::split;
    // Parses to the same double as 1.0 / 3, so the written-out weights match computed ones.
    const double third = 0.3333333333333333;
    EXPECT_EQ(paneLayouts::tree(PaneLayout::single), pane(0));
    EXPECT_EQ(paneLayouts::tree(PaneLayout::row3), split(Axis::horizontal, {pane(0), pane(1), pane(2)}, {third, third, third}));
    // The outer split stacks rows and the inner ones divide them into columns, so the indices run
    // left to right, then down.
    EXPECT_EQ(paneLayouts::tree(PaneLayout::grid2x3),
              split(Axis::vertical,
                    {split(Axis::horizontal, {pane(0), pane(1)}, {0.5, 0.5}), split(Axis::horizontal, {pane(2), pane(3)}, {0.5, 0.5}),
                     split(Axis::horizontal, {pane(4), pane(5)}, {0.5, 0.5})},
                    {third, third, third}));
    // The main pane gets 0.55 of the height here, while main4 below shares its width evenly.
    EXPECT_EQ(paneLayouts::tree(PaneLayout::main3Below),
              split(Axis::vertical, {pane(0), split(Axis::horizontal, {pane(1), pane(2), pane(3)}, {third, third, third})}, {0.55, 0.45}));
    EXPECT_EQ(paneLayouts::tree(PaneLayout::main4),
              split(Axis::horizontal,
                    {pane(0), split(Axis::vertical,
                                    {split(Axis::horizontal, {pane(1), pane(2)}, {0.5, 0.5}),
                                     split(Axis::horizontal, {pane(3), pane(4)}, {0.5, 0.5})},
                                    {0.5, 0.5})},
                    {0.5, 0.5}));
}

TEST(PaneLayoutTest, NodeEquality)
{
    const auto pane = PaneLayoutNode::pane;
    const auto split = PaneLayoutNode::split;
    EXPECT_NE(pane(0), split(Axis::horizontal, {pane(0)}, {1.0})) << "a pane never equals a split";
    EXPECT_NE(pane(0), PaneLayoutNode::evenSplit({}, Axis::horizontal)) << "not even an empty one";
    EXPECT_NE(pane(0), pane(1));
    // The reference for the comparisons below, each of which departs from it in one respect.
    const PaneLayoutNode row = split(Axis::horizontal, {pane(0), pane(1)}, {0.5, 0.5});
    EXPECT_EQ(row, PaneLayoutNode::evenSplit({0, 1}, Axis::horizontal));
    EXPECT_NE(row, PaneLayoutNode::evenSplit({0, 1}, Axis::vertical)) << "axis";
    EXPECT_NE(row, PaneLayoutNode::evenSplit({1, 0}, Axis::horizontal)) << "child order";
    EXPECT_NE(row, split(Axis::horizontal, {pane(0), pane(1)}, {0.6, 0.4})) << "weights";
    // The weights stay at two for three children, so that only the child list differs from the
    // row.
    EXPECT_NE(row, split(Axis::horizontal, {pane(0), pane(1), pane(2)}, {0.5, 0.5})) << "child count";

    // An even split of nothing is still a split, with no weights at all, so code that walks
    // children must cope with zero of them.
    const PaneLayoutNode empty = PaneLayoutNode::evenSplit({}, Axis::vertical);
    EXPECT_TRUE(empty.isSplit());
    EXPECT_TRUE(empty.children().empty());
    EXPECT_TRUE(empty.weights().empty());
    EXPECT_EQ(empty.paneIndices(), QList<int>{});
    EXPECT_EQ(PaneLayoutNode::evenSplit({4, 5, 6}, Axis::vertical).weights(), (std::vector<double>{1.0 / 3, 1.0 / 3, 1.0 / 3}));
}

TEST(PaneLayoutTest, ParsingIsExact)
{
    EXPECT_EQ(fromRawValue<PaneLayout>(QStringLiteral("main.3below")), PaneLayout::main3Below);
    // Case, the dot and surrounding spaces all count: nothing is trimmed or folded, and a failed
    // match gives nullopt rather than a default layout.
    for (const char *raw : {"main.3Below", "Row.2", "row2", "", " row.2", "row.2 "})
        EXPECT_EQ(fromRawValue<PaneLayout>(QLatin1StringView(raw)), std::nullopt) << '"' << raw << '"';
}

TEST(PaneLayoutTest, JsonIsTheBareRawString)
{
    EXPECT_EQ(encodeJsonValue(PaneLayout::grid2x3), QJsonValue(QStringLiteral("grid.2x3")));
    EXPECT_EQ(encodeJson(QList<PaneLayout>{PaneLayout::grid2x3}), QByteArray(R"(["grid.2x3"])"));
    EXPECT_EQ(JsonDecoder::standard().decode<QList<PaneLayout>>(R"(["grid.2x3"])"), QList<PaneLayout>{PaneLayout::grid2x3});

    // The first element is valid and the second differs only in its capital G. One bad element
    // fails the whole list, and the path names it by its zero-based index, [1].
    const Decoded<QList<PaneLayout>> unknown = JsonDecoder::standard().decode<QList<PaneLayout>>(R"(["row.2","Grid.2x3"])");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().kind, DecodingError::Kind::dataCorrupted);
    EXPECT_EQ(unknown.error().codingPath, QStringList{QStringLiteral("[1]")});
    // An object wrapping the raw value is refused as the wrong JSON type, unlike an unknown
    // string, which counts as corrupted data.
    const Decoded<PaneLayout> object = JsonDecoder::standard().decodeValue<PaneLayout>(QJsonObject{{"rawValue", "row.2"}});
    ASSERT_FALSE(object);
    EXPECT_EQ(object.error().kind, DecodingError::Kind::typeMismatch);
}

TEST(PaneLayoutTest, DefaultLayoutForAPaneCount)
{
    // Counts below 1 give the single pane and counts above 6 give the largest default, grid3x2.
    // Four panes default to the grid although row4 is declared earlier.
    const std::pair<int, PaneLayout> cases[] = {{-3, PaneLayout::single}, {0, PaneLayout::single},  {1, PaneLayout::single},
                                                {2, PaneLayout::row2},    {3, PaneLayout::row3},    {4, PaneLayout::grid2x2},
                                                {5, PaneLayout::main4},   {6, PaneLayout::grid3x2}, {9, PaneLayout::grid3x2}};
    for (const auto &[count, layout] : cases) {
        EXPECT_EQ(paneLayouts::forPaneCount(count), layout) << count;
        // Outside 1 to 6 the count is clamped, so the layout's own count can't match it: 9 gives
        // six panes.
        if (count >= 1 && count <= 6) {
            EXPECT_EQ(paneLayouts::paneCount(layout), count) << "the default shows that many panes";
        }
    }
}

TEST(PaneLayoutTest, FittingFallsBackToSmallerLayouts)
{
    struct Case {
        const char *name;
        PaneLayout requested;
        double width;
        double height;
        PaneLayout expected;
    };
    // Sizes sit just around the table's minimums, which are inclusive. The search tries the
    // requested layout, then others with its pane count, then smaller counts. At 781 by 300 row3
    // lacks one point of width and main2 needs 361 of height, so row2 at 521 by 180 wins.
    const Case cases[] = {
        {"row3 too narrow: the other three-pane layout", PaneLayout::row3, 781, 400, PaneLayout::main2},
        {"row3 too narrow and low: two panes", PaneLayout::row3, 781, 300, PaneLayout::row2},
        {"grid3x2 low: every four-pane layout fails too", PaneLayout::grid3x2, 800, 300, PaneLayout::row3},
        {"row2 exactly at its minimum", PaneLayout::row2, 521, 180, PaneLayout::row2},
        {"row2 a fraction short", PaneLayout::row2, 520.5, 180, PaneLayout::single},
        {"stack2 one point short in height: row2", PaneLayout::stack2, 600, 360, PaneLayout::row2},
        {"main4 in plenty of room", PaneLayout::main4, 2000, 1000, PaneLayout::main4},
        {"main4 narrow: the first four-pane layout that fits", PaneLayout::main4, 600, 600, PaneLayout::grid2x2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(paneLayouts::fitting(c.requested, c.width, c.height, 1), c.expected) << c.name;
    // The single pane is the last resort and is returned even below its own minimum of 260 by 180.
    for (PaneLayout layout : allCases<PaneLayout>())
        EXPECT_EQ(paneLayouts::fitting(layout, 200, 100, 1), PaneLayout::single) << "nothing fits: " << rawValue(layout).toStdString();
}

TEST(PaneLayoutTest, PaneFramesOfMain2)
{
    // The caller sizes the list beforehand; paneFrames writes into it by pane index.
    QList<QRectF> frames(3);
    paneLayouts::tree(PaneLayout::main2).paneFrames({0, 0, 1000, 600}, frames);
    // The main pane takes 0.6 of 1000, and the other two halve the height of the remaining 400.
    const QList<QRectF> expected{{0, 0, 600, 600}, {600, 0, 400, 300}, {600, 300, 400, 300}};
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(frames[i].x(), expected[i].x()) << i;
        EXPECT_DOUBLE_EQ(frames[i].y(), expected[i].y()) << i;
        EXPECT_DOUBLE_EQ(frames[i].width(), expected[i].width()) << i;
        EXPECT_DOUBLE_EQ(frames[i].height(), expected[i].height()) << i;
    }
}

TEST(PaneLayoutTest, PaneFramesTileTheRectangle)
{
    // The offset origin shows up frames that forget to add it, and 997 doesn't divide evenly by
    // three, so rounding comes into play; hence the tolerance.
    const QRectF area(13, 27, 997, 611);
    const double tolerance = 1e-6;
    for (PaneLayout layout : allCases<PaneLayout>()) {
        SCOPED_TRACE(rawValue(layout).toStdString());
        const int count = paneLayouts::paneCount(layout);
        // A marker outside the area, so a pane that was never written can be told from a placed
        // one.
        const QRectF unset(-1, -1, 0, 0);
        QList<QRectF> frames(count, unset);
        paneLayouts::tree(layout).paneFrames(area, frames);
        double areaSum = 0;
        for (int i = 0; i < count; ++i) {
            const QRectF &frame = frames[i];
            ASSERT_NE(frame, unset) << "pane " << i << " got no frame";
            EXPECT_GT(frame.width(), 0) << i;
            EXPECT_GT(frame.height(), 0) << i;
            EXPECT_GE(frame.left(), area.left() - tolerance) << i;
            EXPECT_GE(frame.top(), area.top() - tolerance) << i;
            EXPECT_LE(frame.right(), area.right() + tolerance) << i;
            EXPECT_LE(frame.bottom(), area.bottom() + tolerance) << i;
            areaSum += frame.width() * frame.height();
            for (int j = i + 1; j < count; ++j) {
                // Rectangles that don't meet intersect in an empty one, so the product is 0;
                // shared edges may leave a sliver from rounding.
                const QRectF overlap = frame.intersected(frames[j]);
                EXPECT_LT(overlap.width() * overlap.height(), tolerance) << "panes " << i << " and " << j << " overlap";
            }
        }
        // With the frames inside the area and not overlapping, a sum equal to 997 * 611 = 609167
        // leaves no room for a gap.
        EXPECT_NEAR(areaSum, area.width() * area.height(), tolerance) << "a gap";
    }
}

TEST(PaneLayoutTest, PaneFramesLeaveOutIndicesBeyondTheList)
{
    QList<QRectF> frames(2);
    // Four children get 100 each. Panes -1 and 2 have no place in a list of two, so their frames
    // are dropped, but they still take up space: pane 0 starts at 100, not 0.
    PaneLayoutNode::evenSplit({-1, 0, 1, 2}, Axis::horizontal).paneFrames({0, 0, 400, 100}, frames);
    EXPECT_EQ(frames, (QList<QRectF>{{100, 0, 100, 100}, {200, 0, 100, 100}}));
}

TEST(PaneLayoutTest, MinimumSizeIgnoresWeightsAndCountsDividers)
{
    const auto pane = PaneLayoutNode::pane;
    const PaneLayoutNode lopsided = PaneLayoutNode::split(Axis::horizontal, {pane(0), pane(1)}, {0.99, 0.01});
    // 100 + 4 + 100 = 204, although a weight of 0.01 would give the second pane far less than its
    // minimum.
    EXPECT_EQ(lopsided.minimumSize({100, 50}, 4), QSizeF(204, 50));
    // The inner grid needs 100 + 10 + 100 = 210 by 50 + 10 + 50 = 110; the main pane and a divider
    // add 110 to the width.
    EXPECT_EQ(paneLayouts::tree(PaneLayout::main4).minimumSize({100, 50}, 10), QSizeF(320, 110));
    // No children means no dividers either, so the size must not go negative from counting one
    // less than zero.
    EXPECT_EQ(PaneLayoutNode::evenSplit({}, Axis::horizontal).minimumSize({100, 50}, 4), QSizeF(0, 0));
}

} // namespace
} // namespace wf::test
