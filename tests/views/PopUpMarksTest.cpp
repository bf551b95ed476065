// The symbols the painter composes where the installed themes lack them: the pop-up buttons'
// up and down marks (a mark above and a mark below, apart, at the small sizes the buttons use)
// and a down arrow with a stem.

#include "views/SymbolPixmap.h"

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

#include <gtest/gtest.h>

#include <algorithm>

using namespace wf;

namespace {

/// Whether any pixel of the rows [from, to) of `image` has ink.
bool inked(const QImage &image, int from, int to)
{
    for (int y = from; y < to; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 40)
                return true;
    return false;
}

TEST(PopUpMarks, AnUpMarkStandsOverADownMarkWithRoomBetween)
{
    for (const int points : {8, 10, 16}) {
        SCOPED_TRACE(points);
        const QImage drawn = symbolPixmap(QStringLiteral("chevron.up.chevron.down"), points, Qt::black, 1).toImage();
        ASSERT_EQ(drawn.height(), points);
        const int third = points / 3;
        EXPECT_TRUE(inked(drawn, 0, third)) << "no mark above";
        EXPECT_TRUE(inked(drawn, points - third, points)) << "no mark below";
        const int middle = points / 2;
        EXPECT_FALSE(inked(drawn, middle, middle + 1) && inked(drawn, middle - 1, middle)) << "the marks run together";
    }
}

/// How many pixels of row `y` of `image` have ink.
int inkWidth(const QImage &image, int y)
{
    int width = 0;
    for (int x = 0; x < image.width(); ++x)
        width += qAlpha(image.pixel(x, y)) > 40 ? 1 : 0;
    return width;
}

TEST(DrawnSymbols, TheDownArrowHasAStemUnderAWideHead)
{
    for (const int points : {12, 16, 24}) {
        SCOPED_TRACE(points);
        const QImage drawn = symbolPixmap(QStringLiteral("arrow.down"), points, Qt::black, 1).toImage();
        ASSERT_EQ(drawn.height(), points);
        // A chevron has no ink high up in the middle; a stem is a narrow line there.
        const int high = points / 3;
        EXPECT_GT(inkWidth(drawn, high), 0) << "no stem";
        EXPECT_LE(inkWidth(drawn, high), std::max(3, points / 5)) << "the stem is a line";
        int widest = 0;
        for (int y = points / 2; y < points; ++y)
            widest = std::max(widest, inkWidth(drawn, y));
        EXPECT_GE(widest, points / 2) << "the head spreads below";
    }
}

} // namespace
