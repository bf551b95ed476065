// Only web pages reach the desktop's browser: a link's text can never start a file or another
// program's handler.

#include "platform/UrlOpener.h"

#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

TEST(UrlOpener, OnlyWebPagesAreHandedOn)
{
    QList<QUrl> opened;
    platform::UrlOpener::setOpenerForTesting([&](const QUrl &url) {
        opened << url;
        return true;
    });
    const auto restore = qScopeGuard([] { platform::UrlOpener::setOpenerForTesting({}); });
    struct Case {
        const char *url;
        bool opens;
    };
    const Case cases[] = {
        {"https://fenwickery.com", true},
        {"http://www.xkbcommon.org/", true},
        {"HTTPS://example.org/a?b=c", true},
        {"file:///etc/passwd", false},
        {"ftp://files.example.org/x", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.org", false},
        {"https://", false},
        {"example.org/page", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        const QUrl url(QString::fromUtf8(c.url));
        EXPECT_EQ(platform::UrlOpener::isWebPage(url), c.opens);
        EXPECT_EQ(platform::UrlOpener::open(url), c.opens);
        EXPECT_EQ(opened, c.opens ? QList<QUrl>{url} : QList<QUrl>{});
    }
}

} // namespace
} // namespace wf::test
