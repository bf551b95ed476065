// Only web pages reach the desktop's browser: a link's text can never start a file or another
// program's handler.

#include "platform/UrlOpener.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QObject>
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

// The desktop's opener says when it found no browser only by how it ends: a launch that
// started is not a page that opened.
TEST(UrlOpener, AnOpenerThatEndsInFailureIsTold)
{
    TempTree tree;
    const QString bin = tree.dir(QStringLiteral("bin"));
    const QByteArray path = qgetenv("PATH");
    const auto restore = qScopeGuard([path] { qputenv("PATH", path); });
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    const QString opener = bin + QStringLiteral("/xdg-open");
    const QString seen = tree(QStringLiteral("seen"));
    QObject context;
    for (const auto &[exitCode, opens] : {std::pair{3, false}, std::pair{0, true}}) {
        SCOPED_TRACE(exitCode);
        QFile::remove(opener);
        QFile::remove(seen);
        tree.file(QStringLiteral("bin/xdg-open"),
                  QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n").arg(seen).arg(exitCode).toUtf8());
        QFile::setPermissions(opener, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        std::optional<bool> answer;
        platform::UrlOpener::openThen(QUrl(QStringLiteral("https://example.org/a?b=c&d")), &context, [&](bool opened) { answer = opened; });
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 20000));
        EXPECT_EQ(*answer, opens);
        QFile file(seen);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("https://example.org/a?b=c&d")) << "one argument, as it is";
    }
    std::optional<bool> refused;
    platform::UrlOpener::openThen(QUrl(QStringLiteral("file:///etc/passwd")), &context, [&](bool opened) { refused = opened; });
    ASSERT_TRUE(waitUntil([&] { return refused.has_value(); }));
    EXPECT_FALSE(*refused);
}

} // namespace
} // namespace wf::test
