// The word-wrapping layout: where lines break (an exact fit stays, a wide item sits alone),
// the height it asks for a width, and alignment of a short line.

#include "ui/widgets/FlowLayout.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

using namespace wf;

TEST(FlowLayout, LinesBreakAtTheWidthAndTheHeightFollows)
{
    const QList<QSize> three{{40, 20}, {40, 20}, {40, 24}};
    EXPECT_EQ(FlowLayout::lines(three, 130, 5), (QList<QList<int>>{{0, 1, 2}})) << "40+5+40+5+40 = 130 fits exactly";
    EXPECT_EQ(FlowLayout::lines(three, 129, 5), (QList<QList<int>>{{0, 1}, {2}}));
    EXPECT_EQ(FlowLayout::lines({{200, 20}, {10, 20}}, 100, 5), (QList<QList<int>>{{0}, {1}})) << "a wide item sits alone";
    EXPECT_EQ(FlowLayout::lines(three, std::nullopt, 5).size(), 1);
    EXPECT_EQ(FlowLayout::size(three, 129, 5, 3), QSize(129, 20 + 3 + 24));
    EXPECT_EQ(FlowLayout::positions(three, 129, 5, 3)[2], QPoint(0, 23));
    EXPECT_EQ(FlowLayout::positions(three, 129, 5, 3, Qt::AlignRight)[2], QPoint(89, 23));

    // A real layout of 1 to 20 labels 30 px wide in 100 px: three to a line.
    for (int count = 1; count <= 20; ++count) {
        SCOPED_TRACE(count);
        QWidget host;
        auto *flow = new FlowLayout(&host, 5, 4);
        for (int i = 0; i < count; ++i) {
            auto *label = new QLabel(&host);
            label->setFixedSize(30, 18);
            flow->addWidget(label);
        }
        const int lines = (count + 2) / 3;
        EXPECT_EQ(flow->heightForWidth(100), lines * 18 + (lines - 1) * 4);
        host.resize(100, flow->heightForWidth(100));
        flow->setGeometry(QRect(0, 0, 100, host.height()));
        const QWidget *last = flow->itemAt(count - 1)->widget();
        EXPECT_EQ(last->geometry().topLeft(), QPoint(((count - 1) % 3) * 35, ((count - 1) / 3) * 22));
    }
}
