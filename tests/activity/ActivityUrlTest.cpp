#include "activity/ActivityLog.h"

#include <gtest/gtest.h>

using namespace wf;

TEST(ActivityLog, ActivityUrls)
{
    struct Case {
        const char *name;
        QUrl url;
        bool expected;
    };
    const Case cases[] = {
        {"the page", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Activity")), true},
        {"with a trailing slash", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Activity/")), true},
        {"below it", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Activity/2024/05")), true},
        {"standardized first", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Tags/../Activity")), true},
        {"a name glued to it", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/ActivityLog")), false},
        {"another case", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/activity")), false},
        {"a server path that reads the same", QUrl(QStringLiteral("sftp://h/__wrenfold__/Activity")), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ActivityLog::isActivityURL(c.url), c.expected) << c.name;
}
