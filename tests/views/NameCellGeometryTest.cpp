/*
 * Checks the geometry and colours of a file table's name cell without creating a table. The layout
 * tests compare computed frames with coordinates worked out by hand. The guide-line tests examine
 * the generated paths by their bounds and, where a shape matters, by painting them into a small
 * image and reading back the inked columns. The colour tests pin down how opaque a guide line has
 * to be to stand out from its backgrounds, first with bare colours and then with named themes and
 * the system colours.
 */
#include "ui/AppTheme.h"
#include "ui/ThemeColors.h"
#include "views/FileTableNameCell.h"
#include "views/GuideColors.h"
#include "views/GuidePaths.h"
#include "views/NameCellLayout.h"

#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

using namespace wf;
using Guide = FileTableNameCell::Guide;
using Shape = Guide::Shape;
using Outline = FileTableNameCell::Outline;

namespace {

// Frames are compared as text. This gives readable failures, lets an absent frame be compared like
// any other, and rounds to six significant digits, so tiny floating-point differences in sums such
// as 296 - 18.9 don't matter.
QString str(const std::optional<QRectF> &rect)
{
    if (!rect)
        return QStringLiteral("none");
    return QStringLiteral("(%1, %2, %3, %4)").arg(rect->x()).arg(rect->y()).arg(rect->width()).arg(rect->height());
}

// The left side grows with depth: in a tree the icon starts at 4 + 16 * (depth + 1), so 20 at
// depth 0 and 52 at depth 2; without a tree it starts at 4. The name follows 8 px after the icon.
TEST(NameCellLayout, FramesOfTypicalRows)
{
    struct Case {
        const char *label;
        NameCellLayout::Input input;
        QRectF icon;
        std::optional<QRectF> disclosure;
        std::optional<QRectF> tagDots;
        std::optional<QRectF> cloudBadge;
        std::optional<QRectF> busyBar;
        QRectF nameFrame; ///< with the 16-pixel line of no font
    };
    // With a margin of 4 px the content ends at x = 296. From there the extras are placed right to
    // left with 5 px gaps: the 17 px badge from 279, the tags ending at 274, then the 90 px busy
    // bar. The name gets what is left. Heights are centred: a 16 px icon in 20 px starts at y = 2.
    const QSizeF cell(300, 20);
    const Case cases[] = {
        {"depth 0 without a tree", {cell, 16}, {4, 2, 16, 16}, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         {28, 2, 268, 16}},
        {"depth 0 folded, in a tree", {cell, 16, Outline{0, false, {}}}, {20, 2, 16, 16}, QRectF(4, 3, 14, 14),
         std::nullopt, std::nullopt, std::nullopt, {44, 2, 252, 16}},
        {"depth 2 file row", {cell, 16, Outline{2, std::nullopt, {{Shape::through}, {Shape::last}}}},
         {52, 2, 16, 16}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {76, 2, 220, 16}},
        {"three tags", {.cellSize = cell, .iconSize = 16, .tagCount = 3}, {4, 2, 16, 16}, std::nullopt,
         QRectF(296 - 18.9, 5.5, 18.9, 9), std::nullopt, std::nullopt, {28, 2, 296 - 18.9 - 5 - 28, 16}},
        {"badge, two tags and the busy bar", {.cellSize = cell, .iconSize = 16, .cloudBadge = true, .tagCount = 2, .busyBar = true},
         {4, 2, 16, 16}, std::nullopt, QRectF(274 - 13.95, 5.5, 13.95, 9), QRectF(279, 1.5, 17, 17),
         QRectF(274 - 13.95 - 5 - 90, 4, 90, 12), {28, 2, 274 - 13.95 - 5 - 95 - 28, 16}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const NameCellLayout layout = NameCellLayout::compute(c.input);
        EXPECT_EQ(str(layout.icon), str(c.icon));
        EXPECT_EQ(str(layout.disclosure), str(c.disclosure));
        EXPECT_EQ(str(layout.tagDots), str(c.tagDots));
        EXPECT_EQ(str(layout.cloudBadge), str(c.cloudBadge));
        EXPECT_EQ(str(layout.busyBar), str(c.busyBar));
        EXPECT_EQ(str(layout.name), str(c.nameFrame));
    }
}

TEST(NameCellLayout, ALongNameIsCutSoThatTheSpinnerFits)
{
    QFont font;
    font.setPixelSize(12);
    // A font is given here, so the name is measured, unlike in the cases above, where it fills the
    // free width.
    NameCellLayout::Input input{.cellSize = {160, 20}, .iconSize = 16, .name = QString(200, u'W'), .font = font,
                                .openingSpinner = true};
    const NameCellLayout layout = NameCellLayout::compute(input);
    ASSERT_TRUE(layout.openingSpinner);
    // 160 - 4 - 28 - 17 = 111, so the name ends at 139 and the spinner starts at 144. The 17 px
    // cover the 5 px gap and 12 px for the spinner, which ends at the cell's margin, 156.
    EXPECT_EQ(layout.name.width(), 160 - 4 - 28 - 17) << "the room left, less the spinner and its gap";
    EXPECT_EQ(layout.openingSpinner->left(), layout.name.right() + 5);
    EXPECT_LE(layout.openingSpinner->right(), 156);

    input.name = QStringLiteral("a");
    const NameCellLayout shortName = NameCellLayout::compute(input);
    // An upper bound, since the exact width of the letter depends on the fonts installed. The
    // spinner follows the text and does not stay at the cell's right edge.
    EXPECT_LT(shortName.name.width(), 20) << "a short name keeps its own width";
    EXPECT_EQ(shortName.openingSpinner->left(), shortName.name.right() + 5);
}

/// The columns of a rendered image where a given row has ink.
QList<int> inkedColumns(const QImage &image, int y)
{
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        // Any trace of alpha counts as ink, however faint.
        if (qAlpha(image.pixel(x, y)) > 0)
            columns << x;
    }
    return columns;
}

QImage render(const QPainterPath &path, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so without this the column check could read leftover
    // memory as ink.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillPath(path, Qt::black);
    return image;
}

TEST(GuidePaths, ADepthTwoFileRowHasALineAndAnElbowIntoItsStub)
{
    // One guide per level, outermost first: the line at x = 11 passes through the row, and the one
    // at 27, 16 px further in, ends here with an elbow.
    const Outline outline{2, std::nullopt, {{Shape::through}, {Shape::last}}};
    const GuidePaths paths = GuidePaths::build(outline, 20, 0, 20, 1);
    EXPECT_TRUE(paths.lit.isEmpty());
    const QRectF bounds = paths.normal.boundingRect();
    EXPECT_EQ(bounds.left(), 11);
    EXPECT_EQ(bounds.right(), 49) << "the stub ends at the icon's tip";
    EXPECT_EQ(bounds.top(), 0);
    EXPECT_EQ(bounds.bottom(), 20) << "the through line spans the row";

    const QImage image = render(paths.normal, {60, 20});
    EXPECT_EQ(inkedColumns(image, 2), (QList<int>{11, 27})) << "both vertical lines near the top";
    EXPECT_EQ(inkedColumns(image, 18), QList<int>{11}) << "only the through line below the elbow";
    const QList<int> stub = inkedColumns(image, 10);
    ASSERT_FALSE(stub.isEmpty());
    // Column 48 covers x = 48 to 49, so it is the last one inked by a stub that ends at 49.
    EXPECT_EQ(stub.constLast(), 48) << "the stub along the middle, up to x = 49";
    EXPECT_TRUE(stub.contains(40));
    // The elbow's radius is 6: the vertical part bends away before the middle.
    EXPECT_TRUE(inkedColumns(image, 4).contains(27));
    EXPECT_FALSE(inkedColumns(image, 9).contains(27));
}

TEST(GuidePaths, LitLinesAreWiderOnDenseScreensAndThroughLinesSplitAtTheMiddle)
{
    // Of the three flags just the first is set, and it lights the upper part of the line alone.
    const Outline outline{1, std::nullopt, {{Shape::through, true, false, false}}};
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const GuidePaths paths = GuidePaths::build(outline, 21, 0, 21, ratio);
        const QRectF lit = paths.lit.boundingRect();
        const QRectF normal = paths.normal.boundingRect();
        // Half of 21 is 10.5, rounded to 11: the lit part is 11 px high and the normal part gets
        // the other 10. Only the lit part widens at ratio 2, to 1.5.
        EXPECT_EQ(lit, QRectF(11, 0, ratio >= 2 ? 1.5 : 1, 11)) << "the upper part to the rounded middle";
        EXPECT_EQ(normal, QRectF(11, 11, 1, 10));
    }
    // A lit elbow: the polygons of every elbow wind one way.
    const QPolygonF elbow = GuidePaths::elbowPolygon({20, 5}, 5.5, 1);
    ASSERT_EQ(elbow.size(), 50);
    // The shoelace sum, whose sign tells the direction. With y growing downwards, a positive value
    // means clockwise on screen. Pieces that wind the same way cannot cancel each other out where
    // they overlap in a winding fill.
    double twiceArea = 0;
    for (qsizetype i = 0; i + 1 < elbow.size(); ++i)
        twiceArea += elbow[i].x() * elbow[i + 1].y() - elbow[i + 1].x() * elbow[i].y();
    EXPECT_GT(twiceArea, 0);
}

// The result lies between 0.30 and 0.60. The hardest background decides: 0x808080 together with
// 0xa0a0a0 gives the same 0.45 as 0xa0a0a0 alone. If no alpha in the range is enough, as for white
// on 0xb0b0b0, the upper limit is used.
TEST(GuideColors, TheNormalAlphaIsTheFaintestThatStandsOut)
{
    struct Case {
        const char *name;
        QColor base;
        QList<QColor> backgrounds;
        double alpha;
    };
    // White at 3.5 percent opacity. What it looks like depends on the colour beneath it, so it
    // cannot serve as a background to measure against.
    QColor veil(255, 255, 255);
    veil.setAlphaF(0.035f);
    const Case cases[] = {
        {"no background", QColor(0xf8f8f2), {}, 0.30},
        {"nightshade's content and stripe", QColor(0xf8f8f2), {QColor(0x282a36), QColor(0x30323e)}, 0.30},
        {"white on mid grey", Qt::white, {QColor(0x909090)}, 0.40},
        {"white on a lighter grey", Qt::white, {QColor(0xa0a0a0)}, 0.45},
        {"every background must pass", Qt::white, {QColor(0x808080), QColor(0xa0a0a0)}, 0.45},
        {"black on dark grey", Qt::black, {QColor(0x404040)}, 0.55},
        {"nothing passes", Qt::white, {QColor(0xb0b0b0)}, 0.60},
        {"a translucent background is skipped", Qt::white, {QColor(0x909090), veil}, 0.40},
        {"only translucent backgrounds", Qt::white, {veil}, 0.30},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(GuideColors::normalAlpha(c.base, c.backgrounds), c.alpha) << c.name;
}

TEST(GuideColors, ThemedAndSystemColours)
{
    const ThemeColors nightshade = ThemeColors::from(*AppTheme::named(QStringLiteral("nightshade")));
    const GuideColors themed = GuideColors::compute(nightshade, nightshade.alternateRow, ColorScheme::dark);
    // rgb() leaves the alpha out. That is checked separately and with a tolerance, because QColor
    // stores it rounded.
    EXPECT_EQ(themed.normal.rgb(), QColor(0xf8f8f2).rgb());
    EXPECT_NEAR(themed.normal.alphaF(), 0.30, 1e-3);
    EXPECT_EQ(themed.lit, QColor(0xbd93f9));
    EXPECT_EQ(themed.selected.rgb(), QColor(0x21222c).rgb());
    EXPECT_NEAR(themed.selected.alphaF(), 0.45, 1e-3);
    EXPECT_EQ(themed.selectedLit, QColor(0x21222c));

    // ciruela's stripe is a translucent veil: only its content colour counts.
    const ThemeColors ciruela = ThemeColors::from(*AppTheme::named(QStringLiteral("ciruela")));
    // The expected alpha is computed from the content colour alone, so the check fails if the
    // stripe has any influence.
    EXPECT_NEAR(GuideColors::compute(ciruela, ciruela.alternateRow, ColorScheme::dark).normal.alphaF(),
                GuideColors::normalAlpha(ciruela.text, {ciruela.content}), 1e-3);

    // Without a theme the system colours for the given scheme are used, and the row stripe comes
    // from the second argument.
    const GuideColors system = GuideColors::compute(std::nullopt, QColor(0xf4f5f5), ColorScheme::light);
    EXPECT_EQ(system.normal.rgb(), SystemColors::text.in(ColorScheme::light).rgb());
    EXPECT_NEAR(system.normal.alphaF(), 0.30, 1e-3);
    EXPECT_EQ(system.lit, SystemColors::accent.in(ColorScheme::light));
    EXPECT_EQ(system.selectedLit, QColor(Qt::white));
}

} // namespace
