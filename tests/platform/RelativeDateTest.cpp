// The relative date text at each boundary between its units.

#include "platform/RelativeDate.h"

#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

using namespace wf::platform;

TEST(RelativeDate, LargestWholeUnitAtEachBoundary)
{
    constexpr qint64 kMinute = 60, kHour = 3600, kDay = 86400;
    const struct {
        qint64 elapsed;
        const char *abbreviated;
        const char *words; ///< the same units and cut-offs, written out
    } cases[] = {
        {-500, "now", "now"},
        {0, "now", "now"},
        {59, "now", "now"},
        {kMinute, "1 min. ago", "1 minute ago"},
        {5 * kMinute, "5 min. ago", "5 minutes ago"},
        {kHour - 1, "59 min. ago", "59 minutes ago"},
        {kHour, "1 hr. ago", "1 hour ago"},
        {kDay - 1, "23 hr. ago", "23 hours ago"},
        {kDay, "yesterday", "yesterday"},
        {2 * kDay - 1, "yesterday", "yesterday"},
        {2 * kDay, "2 days ago", "2 days ago"},
        {4 * kDay, "4 days ago", "4 days ago"},
        {7 * kDay - 1, "6 days ago", "6 days ago"},
        {7 * kDay, "1 wk. ago", "1 week ago"},
        {20 * kDay, "2 wk. ago", "2 weeks ago"},
        {30 * kDay - 1, "4 wk. ago", "4 weeks ago"},
        {30 * kDay, "1 mo. ago", "1 month ago"},
        {100 * kDay, "3 mo. ago", "3 months ago"},
        {365 * kDay - 1, "12 mo. ago", "12 months ago"},
        {365 * kDay, "1 yr. ago", "1 year ago"},
        {2 * 365 * kDay, "2 yr. ago", "2 years ago"},
        {3 * 365 * kDay + 5, "3 yr. ago", "3 years ago"},
    };
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    for (const auto &c : cases) {
        EXPECT_EQ(relativeDateText(now.addSecs(-c.elapsed), now), QString::fromUtf8(c.abbreviated)) << c.elapsed;
        EXPECT_EQ(relativeDateText(now.addSecs(-c.elapsed), now, RelativeDateStyle::words), QString::fromUtf8(c.words))
            << c.elapsed;
    }
}

TEST(RelativeDate, FullStyleInWordsByCalendarDays)
{
    constexpr qint64 kMinute = 60, kHour = 3600;
    // Noon, so that whole days back and forth stay on their calendar days.
    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);
    const struct {
        QDateTime date;
        const char *expected;
    } cases[] = {
        {now, "now"},
        {now.addSecs(-59), "now"},
        {now.addSecs(59), "now"},
        {now.addSecs(-kMinute), "1 minute ago"},
        {now.addSecs(-2 * kMinute), "2 minutes ago"},
        {now.addSecs(-(kHour - 1)), "59 minutes ago"},
        {now.addSecs(-kHour), "1 hour ago"},
        {now.addSecs(-(24 * kHour - 1)), "23 hours ago"},
        {now.addDays(-1), "yesterday"},
        // Late the evening before last, under 48 hours ago: two calendar days.
        {QDateTime(QDate(2026, 6, 13), QTime(23, 0), Qt::UTC), "2 days ago"},
        {now.addDays(-6), "6 days ago"},
        {now.addDays(-7), "last week"},
        {now.addDays(-13), "last week"},
        {now.addDays(-14), "2 weeks ago"},
        {now.addDays(-29), "4 weeks ago"},
        {now.addDays(-30), "last month"},
        {now.addDays(-59), "last month"},
        {now.addDays(-60), "2 months ago"},
        {now.addDays(-364), "12 months ago"},
        {now.addDays(-365), "last year"},
        {now.addDays(-730), "2 years ago"},
        {now.addSecs(kMinute), "in 1 minute"},
        {now.addSecs(5 * kMinute), "in 5 minutes"},
        {now.addSecs(kHour), "in 1 hour"},
        {now.addSecs(3 * kHour), "in 3 hours"},
        {now.addDays(1), "tomorrow"},
        {now.addDays(3), "in 3 days"},
        {now.addDays(7), "next week"},
        {now.addDays(21), "in 3 weeks"},
        {now.addDays(30), "next month"},
        {now.addDays(90), "in 3 months"},
        {now.addDays(365), "next year"},
        {now.addDays(3 * 365), "in 3 years"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(relativeDateText(c.date, now, RelativeDateStyle::full), QString::fromUtf8(c.expected))
            << qPrintable(c.date.toString(Qt::ISODate));
    }
    // The abbreviated style stays the default.
    EXPECT_EQ(relativeDateText(now.addDays(-14), now), QStringLiteral("2 wk. ago"));
}

TEST(RelativeDate, TimeLeftInItsLargestWholeUnit)
{
    constexpr qint64 kMinute = 60, kHour = 3600, kDay = 86400;
    const QDateTime now(QDate(2026, 12, 31), QTime(10, 0), Qt::UTC);
    const struct {
        qint64 left;
        const char *text;
    } cases[] = {
        {-30, "in 0 seconds"},
        {0, "in 0 seconds"},
        {1, "in 1 second"},
        {45, "in 45 seconds"},
        {kMinute, "in 1 minute"},
        {5 * kMinute + 59, "in 5 minutes"},
        {kHour, "in 1 hour"},
        {23 * kHour + 59 * kMinute, "in 23 hours"},
        {kDay, "in 1 day"},
        // A week's link made a moment ago.
        {7 * kDay - 1, "in 6 days"},
        {7 * kDay, "in 1 week"},
        {14 * kDay, "in 2 weeks"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(relativeFutureText(now.addSecs(c.left), now), QString::fromUtf8(c.text)) << c.left;
}
