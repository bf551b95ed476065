#include "window/TabStripGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wf::test {
namespace {

TEST(HuggingWidth, FitsContentBetweenMinAndMaxAndYieldsOnlyToTheStrip)
{
    struct Case {
        const char *name;
        qreal ideal;
        std::optional<qreal> offered;
        qreal expected;
    };
    const Case cases[] = {
        {"short content takes the minimum", 80.2, std::nullopt, 116},
        {"a fraction rounds up", 180.2, std::nullopt, 181},
        {"long content stops at the maximum", 400, std::nullopt, 240},
        {"the strip offers less", 180, 150, 150},
        {"never below the minimum, even offered less", 180, 90, 116},
        {"no content still reports the minimum", 0, std::nullopt, 116},
        {"an offer above the content changes nothing", 130, 300, 130},
    };
    const HuggingWidth hugging{.min = 116, .max = 240};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(hugging.width(c.ideal, c.offered), c.expected);
    }
}

TEST(CloseCross, KeepsItsSizeCentredInAnyRectangle)
{
    struct Case {
        QRectF rect;
        QPointF from, to;
    };
    const Case cases[] = {
        {{0, 0, 16, 16}, {5.75, 5.75}, {10.25, 10.25}},
        {{10, 20, 40, 8}, {27.75, 21.75}, {32.25, 26.25}},
    };
    for (const Case &c : cases) {
        const QPainterPath path = CloseCross::path(c.rect);
        ASSERT_EQ(path.elementCount(), 4);
        // Two strokes: top-left to bottom-right, then top-right to bottom-left.
        EXPECT_TRUE(path.elementAt(0).isMoveTo());
        EXPECT_EQ(QPointF(path.elementAt(0)), c.from);
        EXPECT_EQ(QPointF(path.elementAt(1)), c.to);
        EXPECT_TRUE(path.elementAt(2).isMoveTo());
        EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(c.to.x(), c.from.y()));
        EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(c.from.x(), c.to.y()));
    }
}

TEST(TabPillOutline, IsOneDevicePixelWide)
{
    const std::pair<qreal, qreal> cases[] = {{2, 1}, {1.5, 2 / 1.5}, {1, 1}, {0, 1}, {-1, 1}};
    for (const auto &[scale, expected] : cases) {
        SCOPED_TRACE(scale);
        EXPECT_DOUBLE_EQ(TabPillOutline::width(scale), expected);
    }
}

struct Hsv {
    qreal h, s, v;
};

void expectHsv(const QColor &color, Hsv expected)
{
    const QColor hsv = color.toHsv();
    EXPECT_NEAR(hsv.hsvHueF() * 360, expected.h, 0.05);
    EXPECT_NEAR(hsv.hsvSaturationF(), expected.s, 0.0005);
    EXPECT_NEAR(hsv.valueF(), expected.v, 0.0005);
    EXPECT_EQ(color.alphaF(), 1.0f);
    EXPECT_EQ(color.toRgb().spec(), QColor::Rgb) << "every stop can be drawn in sRGB";
}

TEST(TabPillOutline, StopsTurnTheAccentsHue)
{
    // Worked out by hand. Blue: h 240, s 1, b 1. Orange #FF8000: h 30.12, s 1, b 1 (128/255).
    const qreal orange = QColor(255, 128, 0).toHsv().hsvHueF() * 360;
    struct Case {
        const char *name;
        QColor accent;
        bool dark;
        Hsv stops[3];
    };
    const Case cases[] = {
        {"blue, light", QColor(0, 0, 255), false, {{248, 1, 0.8}, {240, 1, 1}, {225, 0.67, 1}}},
        {"blue, dark", QColor(0, 0, 255), true, {{240, 1, 1}, {233, 0.85, 1}, {226, 0.68, 1}}},
        {"orange, light", QColor(255, 128, 0), false,
         {{orange + 8, 1, 0.8}, {orange, 1, 1}, {orange - 15, 0.67, 1}}},
        {"orange, dark", QColor(255, 128, 0), true,
         {{orange, 1, 1}, {orange - 7, 0.85, 1}, {orange - 14, 0.68, 1}}},
        {"a dim red wraps below 0 degrees", QColor::fromHsvF(0.01f, 0.5f, 0.5f), true,
         {{3.6, 0.5, 0.5}, {356.6, 0.425, 0.5}, {349.6, 0.34, 0.53}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QColor> stops = TabPillOutline::stops(c.accent, c.dark);
        ASSERT_EQ(stops.size(), 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            expectHsv(stops[i], c.stops[i]);
        }
    }
}

TEST(TabPillOutline, AnInvalidAccentGivesOneColour)
{
    const QList<QColor> stops = TabPillOutline::stops(QColor(), false);
    ASSERT_EQ(stops.size(), 2);
    EXPECT_EQ(stops[0], stops[1]);
}

} // namespace
} // namespace wf::test
