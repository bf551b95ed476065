// The pop-up buttons' up and down marks as the symbol painter draws them from the installed
// themes: a mark above and a mark below, apart, at the small sizes the buttons use.

#include "views/SymbolPixmap.h"

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

#include <gtest/gtest.h>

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

} // namespace
