// Scroll areas whose bars take the overlay style: the bars lie over the content without arrow
// buttons, and the content keeps the whole width; a screen reader counts the same parts of the
// area while its bars come and go.

#include "views/widgets/OverlayScrollerStyle.h"

#include "support/TestSupport.h"

#include <QtGui/QAccessible>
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

TEST(OverlayScrollersStyle, AScreenReaderFindsEveryPartItCountedAfterABarHides)
{
    QScrollArea area;
    auto *content = new QWidget;
    content->setMinimumSize(200, 2000);
    area.setWidget(content);
    area.setWidgetResizable(true);
    useOverlayScrollers(&area);
    area.resize(300, 300);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area, 30000));
    ASSERT_TRUE(wf::test::waitUntil([&] { return area.verticalScrollBar()->isVisible(); }, 30000));
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(&area);
    ASSERT_TRUE(node);
    const int counted = node->childCount();
    ASSERT_GE(counted, 2) << "the viewport and the bar's holder at least";

    // The bar goes away between the reader's count and its questions, as a transient bar does.
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ASSERT_FALSE(area.verticalScrollBar()->isVisible());
    ASSERT_EQ(node->childCount(), counted);
    for (int index = 0; index < counted; ++index) {
        QAccessibleInterface *part = node->child(index);
        ASSERT_TRUE(part && part->isValid()) << index;
        EXPECT_EQ(node->indexOfChild(part), index);
        EXPECT_EQ(part->parent(), node);
    }
}

} // namespace
