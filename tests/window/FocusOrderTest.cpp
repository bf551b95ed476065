// The order Tab walks a window's stops in: part by part, then row by row and left to right.
#include "window/FocusOrder.h"

#include <gtest/gtest.h>

namespace wf::test {
namespace {

TEST(FocusOrderTest, PartsThenRowsThenLeftToRight)
{
    using Stop = FocusOrder::Stop;
    struct Case {
        const char *name;
        QList<Stop> stops;
        QList<int> order;
    };
    const Case cases[] = {
        {"parts first, wherever their stops lie", {{2, {0, 0, 10, 10}}, {0, {500, 500, 10, 10}}, {1, {0, 100, 10, 10}}}, {1, 2, 0}},
        // A pane's filters above its list, made after it.
        {"a row above comes first", {{3, {0, 230, 800, 400}}, {3, {0, 190, 40, 24}}, {3, {44, 190, 40, 24}}}, {1, 2, 0}},
        // Buttons of one row, centred at different heights.
        {"heights that overlap share a row", {{2, {300, 10, 28, 28}}, {2, {100, 8, 32, 32}}, {2, {200, 14, 20, 20}}}, {1, 2, 0}},
        {"a row stretched by a tall stop", {{2, {0, 0, 10, 10}}, {2, {50, 5, 10, 40}}, {2, {20, 30, 10, 10}}}, {0, 2, 1}},
        {"rows apart go top to bottom", {{2, {0, 50, 10, 10}}, {2, {100, 0, 10, 10}}}, {1, 0}},
        {"ties keep their order", {{2, {0, 0, 10, 10}}, {2, {0, 0, 10, 10}}}, {0, 1}},
        {"nothing", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FocusOrder::walkOrder(c.stops), c.order);
    }
}

} // namespace
} // namespace wf::test
