#include "platform/DefaultsStore.h"
#include "platform/LiveResizeTracker.h"
#include "platform/TimeSource.h"
#include "views/DeferredReflowFlowLayout.h"
#include "views/GridOptions.h"

#include <QtCore/QRandomGenerator>
#include <QtGui/QResizeEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace wf;
using namespace std::chrono_literals;

namespace {

using Values = GridOptions::Values;
using Label = GridOptions::LabelPosition;
using Section = DeferredReflowFlowLayout::Section;
using Hit = DeferredReflowFlowLayout::Hit;

} // namespace

TEST(GridSettings, StoredValuesResolveAsTheGridReadsThem)
{
    struct Case {
        const char *name;
        QString key;
        QVariant stored; ///< invalid: nothing stored
        double iconSize;
        Values values;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Values defaults;
    const auto with = [&](auto change) {
        Values values = defaults;
        change(values);
        return values;
    };
    const Case cases[] = {
        {"icon scale 0", GridOptions::kIconScaleKey, 0.0, 72, defaults},
        {"icon scale -5", GridOptions::kIconScaleKey, -5.0, 72, defaults},
        {"icon scale NaN", GridOptions::kIconScaleKey, nan, 72, defaults},
        {"icon scale 75", GridOptions::kIconScaleKey, 75.0, 72, defaults},
        {"icon scale 76", GridOptions::kIconScaleKey, 76.0, 80, defaults},
        {"icon scale 20", GridOptions::kIconScaleKey, 20.0, 32, defaults},
        {"icon scale 300", GridOptions::kIconScaleKey, 300.0, 160, defaults},
        {"spacing 19", GridOptions::kSpacingKey, 19.0, 72, with([](Values &v) { v.spacing = 20; })},
        {"spacing 100", GridOptions::kSpacingKey, 100.0, 72, with([](Values &v) { v.spacing = 40; })},
        {"spacing -5", GridOptions::kSpacingKey, -5.0, 72, with([](Values &v) { v.spacing = 0; })},
        {"spacing NaN", GridOptions::kSpacingKey, nan, 72, defaults},
        {"spacing \"wide\"", GridOptions::kSpacingKey, QStringLiteral("wide"), 72, defaults},
        {"text size 11.3", GridOptions::kTextSizeKey, 11.3, 72, with([](Values &v) { v.textSize = 11.5; })},
        {"text size 20", GridOptions::kTextSizeKey, 20.0, 72, with([](Values &v) { v.textSize = 16; })},
        {"text size 9", GridOptions::kTextSizeKey, 9.0, 72, with([](Values &v) { v.textSize = 10; })},
        {"item info \"yes\"", GridOptions::kShowItemInfoKey, QStringLiteral("yes"), 72, defaults},
        {"item info false", GridOptions::kShowItemInfoKey, false, 72, with([](Values &v) { v.showItemInfo = false; })},
        {"label \"right\"", GridOptions::kLabelPositionKey, QStringLiteral("right"), 72, with([](Values &v) { v.labelPosition = Label::right; })},
        {"label \"Right\"", GridOptions::kLabelPositionKey, QStringLiteral("Right"), 72, defaults},
        {"label \"left\"", GridOptions::kLabelPositionKey, QStringLiteral("left"), 72, defaults},
        {"label missing", GridOptions::kLabelPositionKey, QVariant(), 72, defaults},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemoryDefaultsStore store;
        if (c.stored.isValid())
            store.set(c.key, c.stored);
        EXPECT_EQ(GridOptions::iconSize(store), c.iconSize);
        EXPECT_EQ(GridOptions::current(store), c.values);
    }
    EXPECT_EQ(GridOptions::labelPositions(), (QList<Label>{Label::bottom, Label::right}));
    EXPECT_EQ(GridOptions::title(Label::bottom), QStringLiteral("Bottom"));
    EXPECT_EQ(GridOptions::labelPositionFromRawValue(QStringLiteral("right")), Label::right);
    EXPECT_EQ(GridOptions::labelPositionFromRawValue(QStringLiteral("Right")), std::nullopt);
}

TEST(GridTiles, SizesFollowIconLabelSpacingAndText)
{
    const double grow16 = std::ceil(2 * (GridOptions::lineHeight(16) - GridOptions::lineHeight(11.5)));
    struct Case {
        const char *name;
        double icon;
        Values values;
        QSizeF size;
    };
    const Case cases[] = {
        {"defaults, label below", 72, {}, {116, 140}},
        {"defaults, label beside", 72, {true, Label::right, 18, 11.5}, {253, 88}},
        {"information line off", 72, {false, Label::bottom, 18, 11.5}, {116, 125}},
        {"spacing 0 pads 20", 72, {true, Label::bottom, 0, 11.5}, {92, 140}},
        {"spacing 40 widens gaps, not tiles", 72, {true, Label::bottom, 40, 11.5}, {116, 140}},
        {"text size 16", 72, {true, Label::bottom, 18, 16}, {116, std::round(72 + 68 + grow16 + 5)}},
        {"icon 160 beside", 160, {true, Label::right, 18, 11.5}, {341, 176}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GridOptions::itemSize(c.icon, c.values), c.size) << c.name;
    EXPECT_NE(GridOptions::gridFont(11.5).pointSizeF(), GridOptions::gridFont(12).pointSizeF()) << "half pixels are kept";
}

TEST(GridTiles, ALineHeightAskedFromTwoThreadsIsMeasuredOnce)
{
    const int before = GridOptions::lineHeightCacheSize();
    double first = 0;
    double second = 0;
    std::thread a([&] { first = GridOptions::lineHeight(13.25); });
    std::thread b([&] { second = GridOptions::lineHeight(13.25); });
    a.join();
    b.join();
    EXPECT_GT(first, 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(GridOptions::lineHeightCacheSize(), before + 1);
}

TEST(GridLayout, TilesPackFromTheLeftAtAFixedPitch)
{
    DeferredReflowFlowLayout layout;
    layout.setTileSize({116, 140});
    layout.setSpacing(18);
    layout.setSections({{0, 10}});
    struct Case {
        double width;
        int columns;
    };
    for (const Case c : {Case{500, 3}, Case{1000, 7}, Case{2000, 14}}) {
        SCOPED_TRACE(c.width);
        layout.setWidth(c.width);
        EXPECT_EQ(layout.columns(), c.columns);
        for (int column = 0; column < std::min(c.columns, 10); ++column)
            EXPECT_EQ(layout.tileFrame(0, column).x(), 24 + column * 134);
        const int last = 9;
        EXPECT_EQ(layout.tileFrame(0, last).x(), 24 + (last % c.columns) * 134);
        EXPECT_EQ(layout.tileFrame(0, (last / c.columns) * c.columns).x(), 24) << "the last row starts at 24";
    }
    EXPECT_EQ(DeferredReflowFlowLayout::columnsFor(10, 116, 18), 1) << "at least one column";
}

TEST(GridLayout, SectionsStackHeaderInsetsAndRows)
{
    DeferredReflowFlowLayout layout;
    layout.setTileSize({116, 140});
    layout.setSpacing(18);
    layout.setWidth(500);
    layout.setSections({{30, 5}, {30, 0}, {30, 2}});
    EXPECT_EQ(layout.headerFrame(0), QRectF(0, 0, 500, 30));
    EXPECT_EQ(layout.tileFrame(0, 0), QRectF(24, 46, 116, 140));
    EXPECT_EQ(layout.tileFrame(0, 3), QRectF(24, 46 + 158, 116, 140));
    EXPECT_EQ(layout.headerFrame(1), QRectF(0, 368, 500, 30)) << "30 + 16 + two rows of 140 and 18 between + 24";
    EXPECT_TRUE(layout.tileFrame(1, 0).isNull()) << "a collapsed section has no tiles";
    EXPECT_EQ(layout.headerFrame(2), QRectF(0, 438, 500, 30));
    EXPECT_EQ(layout.tileFrame(2, 1), QRectF(158, 484, 116, 140));
    EXPECT_EQ(layout.contentHeight(), 438 + 30 + 16 + 140 + 24);

    struct Case {
        const char *name;
        QPointF point;
        std::optional<Hit> hit;
    };
    const Case cases[] = {
        {"a header", {300, 10}, Hit{0, -1}},
        {"a collapsed header", {5, 380}, Hit{1, -1}},
        {"a tile", {30, 50}, Hit{0, 0}},
        {"a tile of the last section", {160, 490}, Hit{2, 1}},
        {"between columns", {24 + 116 + 5, 50}, std::nullopt},
        {"between rows", {30, 46 + 140 + 5}, std::nullopt},
        {"the left inset", {10, 50}, std::nullopt},
        {"the inset under a header", {30, 40}, std::nullopt},
        {"past the last tile of a row", {300, 46 + 158 + 10}, std::nullopt},
        {"below everything", {30, 2000}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(layout.hitAt(c.point), c.hit) << c.name;
}

TEST(GridLayout, TilesMeetingARectangleEqualABruteForceFilter)
{
    DeferredReflowFlowLayout layout;
    layout.setTileSize({116, 140});
    layout.setSpacing(18);
    layout.setWidth(1000);
    QList<Section> sections;
    for (int s = 0; s < 10; ++s)
        sections.append({30, s == 3 ? 0 : 11'111});
    sections.append({0, 1});
    layout.setSections(sections);
    QRandomGenerator random(11);
    for (int round = 0; round < 1000; ++round) {
        const QRectF rect(random.bounded(1100.0) - 50, random.bounded(layout.contentHeight()), random.bounded(600.0),
                          random.bounded(3000.0));
        QList<Hit> expected;
        for (int s = 0; s < sections.size(); ++s)
            for (int item = 0; item < sections[s].tileCount; ++item)
                if (layout.tileFrame(s, item).intersects(rect))
                    expected.append({s, item});
        ASSERT_EQ(layout.tilesIn(rect), expected) << "round " << round;
    }
}

TEST(GridLayout, ALiveResizeKeepsTheColumnsUntilItEnds)
{
    auto clock = std::make_shared<platform::ManualTimeSource>();
    platform::LiveResizeTracker tracker(clock);
    platform::LiveResizeTracker::setSharedForTesting(&tracker);
    QWindow window;
    const auto resize = [&](int width) {
        QResizeEvent event(QSize(width, 100), QSize(width + 1, 100));
        QApplication::sendEvent(&window, &event);
    };
    {
        DeferredReflowFlowLayout layout(&window);
        layout.setTileSize({116, 140});
        layout.setSpacing(18);
        layout.setSections({{0, 20}});
        layout.setWidth(1000);
        const QRectF before = layout.tileFrame(0, 8);
        const int reflows = layout.reflowCount();

        resize(990);
        ASSERT_TRUE(tracker.isInLiveResize(&window));
        layout.setWidth(600);
        EXPECT_EQ(layout.columns(), 7);
        EXPECT_EQ(layout.tileFrame(0, 8), before) << "no tile moves while the window is being resized";
        EXPECT_EQ(layout.reflowCount(), reflows);

        clock->advanceBy(1s);
        EXPECT_EQ(layout.reflowCount(), reflows + 1) << "the end re-flows once";
        EXPECT_EQ(layout.columns(), 4);
        clock->advanceBy(1s);
        EXPECT_EQ(layout.reflowCount(), reflows + 1);

        layout.setWidth(1000);
        EXPECT_EQ(layout.columns(), 7) << "outside a live resize the tiles re-flow at once";
    }
    platform::LiveResizeTracker::setSharedForTesting(nullptr);
}
