#include "platform/ByteCountFormatter.h"

#include <gtest/gtest.h>

#include <limits>

using wf::platform::formattedByteCount;

TEST(ByteCountFormatter, DecimalUnitsInTheFileStyle)
{
    struct Case {
        qint64 bytes;
        const char *text;
    };
    const Case cases[] = {
        {0, "Zero bytes"},
        {1, "1 byte"},
        {5, "5 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"}, // never "1000 KB"
        {1'000'000, "1 MB"},
        {1'250'000, "1.3 MB"},
        {12'345'678, "12.3 MB"},
        {999'950'000, "1 GB"},
        {1'234'567'890, "1.23 GB"},
        {2'000'000'000, "2 GB"},
        {1'500'000'000'000, "1.5 TB"},
        {std::numeric_limits<qint64>::max(), "9.22 EB"},
        {-5, "-5 bytes"},
        {-1500, "-2 KB"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formattedByteCount(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}
