// Figures that count to their new value: where a count starts, that it only moves toward its
// target, and that it always lands on the target itself.
#include "ui/CountUp.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace wf;
using wf::test::waitUntil;

namespace {

// Keeps the values a count emits, in order. The connection captures this, so a Recorded must stay
// where it was built and the count must not emit after it is gone.
struct Recorded {
    QList<qint64> values;
    explicit Recorded(CountUp &count)
    {
        QObject::connect(&count, &CountUp::shownChanged, &count, [this](qint64 shown) { values << shown; });
    }
};

// The bounds are inclusive and may come in either order, so it serves counts up and down alike.
bool between(const QList<qint64> &values, qint64 a, qint64 b)
{
    return std::all_of(values.cbegin(), values.cend(), [&](qint64 v) { return v >= std::min(a, b) && v <= std::max(a, b); });
}

// Equal neighbours are allowed: 5, 5, 6 passes as rising and 5, 4 does not. An empty list passes
// too, so the tests first check that something was recorded.
bool monotonic(const QList<qint64> &values, bool rising)
{
    for (qsizetype i = 1; i < values.size(); ++i) {
        if (rising ? values[i] < values[i - 1] : values[i] > values[i - 1])
            return false;
    }
    return true;
}

} // namespace

TEST(CountUp, TheFirstValueShowsAtOnceAndLaterOnesCountFromWhatIsShown)
{
    CountUp count;
    Recorded recorded(count);
    count.setTarget(1'000);
    EXPECT_EQ(count.shown(), 1'000);
    EXPECT_FALSE(count.isCounting());
    EXPECT_EQ(recorded.values, QList<qint64>{1'000});

    recorded.values.clear();
    // Beyond the range of 32 bits, so a figure narrowed anywhere on the way would miss the target
    // or break the order.
    count.setTarget(5'000'000'000);
    EXPECT_EQ(count.shown(), 1'000) << "the count starts where the figure stood";
    EXPECT_EQ(count.target(), 5'000'000'000);
    ASSERT_TRUE(waitUntil([&] { return !count.isCounting(); }, 20'000));
    EXPECT_EQ(count.shown(), 5'000'000'000);
    ASSERT_FALSE(recorded.values.isEmpty());
    EXPECT_EQ(recorded.values.last(), 5'000'000'000);
    EXPECT_TRUE(monotonic(recorded.values, true));
    EXPECT_TRUE(between(recorded.values, 1'000, 5'000'000'000));

    // The same value again is no change.
    recorded.values.clear();
    count.setTarget(5'000'000'000);
    EXPECT_FALSE(count.isCounting());
    EXPECT_TRUE(recorded.values.isEmpty());
}

TEST(CountUp, ANewTargetDuringACountTurnsFromWhereItStands)
{
    CountUp count;
    count.setTarget(100);
    // The first target shows at once and only this second one starts a count. The recorder is
    // attached afterwards, so it holds nothing but the values of the turn.
    count.setTarget(900);
    Recorded recorded(count);
    // Read before the new target is set, as the upper bound for the values to come: from here the
    // figure may only fall to 40.
    const qint64 standing = count.shown();
    count.setTarget(40);
    ASSERT_TRUE(waitUntil([&] { return !count.isCounting(); }, 20'000));
    EXPECT_EQ(count.shown(), 40);
    ASSERT_FALSE(recorded.values.isEmpty());
    EXPECT_EQ(recorded.values.last(), 40);
    EXPECT_TRUE(monotonic(recorded.values, false)) << "it turns back and never overshoots upward";
    EXPECT_TRUE(between(recorded.values, 40, standing));
}
