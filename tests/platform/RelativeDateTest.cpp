// The relative date text at each boundary between its units.

#include "platform/RelativeDate.h"

#include <gtest/gtest.h>

using namespace wf::platform;

TEST(RelativeDate, LargestWholeUnitAtEachBoundary)
{
    constexpr qint64 kMinute = 60, kHour = 3600, kDay = 86400;
    const struct {
        qint64 elapsed;
        const char *expected;
    } cases[] = {
        {-500, "now"},
        {0, "now"},
        {59, "now"},
        {kMinute, "1 min. ago"},
        {kHour - 1, "59 min. ago"},
        {kHour, "1 hr. ago"},
        {kDay - 1, "23 hr. ago"},
        {kDay, "yesterday"},
        {2 * kDay - 1, "yesterday"},
        {2 * kDay, "2 days ago"},
        {7 * kDay - 1, "6 days ago"},
        {7 * kDay, "1 wk. ago"},
        {30 * kDay - 1, "4 wk. ago"},
        {30 * kDay, "1 mo. ago"},
        {365 * kDay - 1, "12 mo. ago"},
        {365 * kDay, "1 yr. ago"},
        {3 * 365 * kDay + 5, "3 yr. ago"},
    };
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    for (const auto &c : cases)
        EXPECT_EQ(relativeDateText(now.addSecs(-c.elapsed), now), QString::fromUtf8(c.expected)) << c.elapsed;
}
