// Scroll areas whose bars take the overlay style: the bars lie over the content without arrow
// buttons, and the content keeps the whole width.

#include "views/widgets/OverlayScrollerStyle.h"

#include <QtTest/QTest>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyleOptionSlider>

#include <gtest/gtest.h>

using namespace wf;

namespace {

TEST(OverlayScrollersStyle, TheBarsLieOverTheContentWithoutArrowButtons)
{
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "overlay" : "stock");
        QScrollArea area;
        auto *content = new QWidget;
        content->setMinimumSize(200, 2000);
        area.setWidget(content);
        area.setWidgetResizable(true);
        if (overlay)
            useOverlayScrollers(&area);
        area.resize(300, 300);
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area, 30000));
        QScrollBar *bar = area.verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "the content overflows";
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.pageStep = bar->pageStep();
        option.sliderPosition = bar->sliderPosition();
        option.subControls = QStyle::SC_All;
        const QRect arrow = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, bar);
        if (overlay) {
            EXPECT_EQ(area.viewport()->width(), area.width() - 2 * area.frameWidth()) << "the content keeps the width";
            EXPECT_TRUE(arrow.isEmpty()) << "no arrow button";
        } else {
            EXPECT_LT(area.viewport()->width(), area.width() - 2 * area.frameWidth()) << "the stock bar takes room";
        }
    }
}

} // namespace
