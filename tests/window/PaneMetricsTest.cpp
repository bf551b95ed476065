/*
 * Pins the widths at which a window's layout mode and a pane's mode and chrome step up. Both are
 * checked from tables with values on either side of each step, and the pane result is compared as
 * one PaneMetrics value.
 */
#include "window/PaneMetrics.h"
#include <gtest/gtest.h>

namespace wf::test {
namespace {

TEST(PaneMetricsTest, WindowModeSteps)
{
    // A step belongs to the wider mode: 560 is already rail. Fractions aren't rounded up, so 999.9
    // stays floating.
    const std::pair<double, LayoutMode> cases[] = {
        {0, LayoutMode::mini},          {559.5, LayoutMode::mini},  {560, LayoutMode::rail},
        {719.5, LayoutMode::rail},      {720, LayoutMode::floating}, {999, LayoutMode::floating},
        {999.9, LayoutMode::floating},  {1000, LayoutMode::regular}, {4000, LayoutMode::regular},
    };
    for (const auto &[width, mode] : cases)
        EXPECT_EQ(layoutModes::forContentWidth(width), mode) << width;
}

TEST(PaneMetricsTest, PaneStepsNeverGiveMini)
{
    using enum LayoutMode;
    using enum PaneChrome;
    // Mode and chrome step at different widths, mode at 480 and 680, chrome at 380 and 560, so 479
    // and 480 differ only in mode. Even width 0 gives rail.
    const std::pair<double, PaneMetrics> cases[] = {
        {0, {rail, compact}},         {379, {rail, compact}},       {380, {rail, medium}},
        {479, {rail, medium}},        {480, {floating, medium}},    {559, {floating, medium}},
        {560, {floating, full}},      {679, {floating, full}},      {680, {regular, full}},
        {3000, {regular, full}},
    };
    for (const auto &[width, metrics] : cases) {
        const PaneMetrics derived = PaneMetrics::forPaneWidth(width);
        EXPECT_EQ(derived, metrics) << width << ": " << int(derived.mode) << ", " << int(derived.chrome);
    }
}

TEST(PaneMetricsTest, EqualityTakesBothFields)
{
    const PaneMetrics metrics{LayoutMode::floating, PaneChrome::medium};
    EXPECT_EQ(metrics, (PaneMetrics{LayoutMode::floating, PaneChrome::medium}));
    EXPECT_NE(metrics, (PaneMetrics{LayoutMode::rail, PaneChrome::medium}));
    EXPECT_NE(metrics, (PaneMetrics{LayoutMode::floating, PaneChrome::full}));
    // A default-constructed value equals that of the widest panes.
    EXPECT_EQ(PaneMetrics{}, (PaneMetrics{LayoutMode::regular, PaneChrome::full}));
}

} // namespace
} // namespace wf::test
