// The string two locations are compared by.

#include "browser/ComparablePath.h"

#include <gtest/gtest.h>

using namespace wf;

TEST(ComparablePath, SpellingsOfOnePlaceGiveOneString)
{
    struct Case {
        const char *name;
        QUrl url;
        QString expected;
    };
    const Case cases[] = {
        {"a folder", QUrl(QStringLiteral("file:///tmp/x")), QStringLiteral("/tmp/x")},
        {"a trailing slash, dots and doubled slashes", QUrl(QStringLiteral("file:///tmp//y/../x/./")), QStringLiteral("/tmp/x")},
        {"nothing is stripped from /private", QUrl(QStringLiteral("file:///private/tmp/x")), QStringLiteral("/private/tmp/x")},
        {"the root", QUrl(QStringLiteral("file:///")), QStringLiteral("/")},
        {"a server folder loses its trailing slashes", QUrl(QStringLiteral("sftp://me@host:2222/srv/data//")),
         QStringLiteral("sftp://me@host:2222/srv/data")},
        {"an archive entry keeps its encoding", QUrl(QStringLiteral("wrenfold-archive:///a/b%20c.zip/d/")),
         QStringLiteral("wrenfold-archive:///a/b%20c.zip/d")},
        {"a string of slashes keeps one character", QUrl(QStringLiteral("///")), QStringLiteral("/")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(comparablePath(c.url), c.expected) << c.name;
}
