#include "platform/TextSplit.h"

#include <gtest/gtest.h>

using namespace wf::platform;

TEST(TextSplit, SplitOnceDropsEmptyPieces)
{
    struct Case {
        const char *text;
        QStringList pieces;
    };
    const Case cases[] = {
        {"a-b", {QStringLiteral("a"), QStringLiteral("b")}},
        {"a-b-c", {QStringLiteral("a"), QStringLiteral("b-c")}},
        {"a--b", {QStringLiteral("a"), QStringLiteral("-b")}},
        {"--a-b", {QStringLiteral("a"), QStringLiteral("b")}},
        {"a-", {QStringLiteral("a")}},
        {"a", {QStringLiteral("a")}},
        {"-", {}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitOnce(QString::fromUtf8(c.text), QLatin1Char('-')), c.pieces) << c.text;
}
