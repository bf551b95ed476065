#include "platform/Paths.h"
#include "sidebar/FolderTint.h"
#include "window/SwitcherRows.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

TabBeacon beacon(const QString &path)
{
    TabBeacon made;
    made.tabID = QUuid::createUuid();
    made.url = platform::fileUrl(path);
    return made;
}

QStringList paths(const QList<TabBeacon> &beacons)
{
    QStringList made;
    for (const TabBeacon &b : beacons)
        made << b.url.path();
    return made;
}

TEST(SwitcherRowsTest, TheQueryKeepsTabsWhoseNameOrPathHoldsTheTrimmedTextInAnyCase)
{
    const QList<TabBeacon> all{beacon(QStringLiteral("/srv/Projects/Wrenfold")), beacon(QStringLiteral("/srv/Archive/reports")),
                               beacon(QStringLiteral("/tmp/wren")), beacon(QStringLiteral("/"))};
    struct Case {
        const char *name;
        QString query;
        QStringList listed;
    };
    const Case cases[] = {
        {"empty: all", QString(), paths(all)},
        {"mixed case with spaces around", QStringLiteral("  WREN\n"), {QStringLiteral("/srv/Projects/Wrenfold"), QStringLiteral("/tmp/wren")}},
        {"only a parent folder's name: through the path", QStringLiteral("archive"), {QStringLiteral("/srv/Archive/reports")}},
        {"a piece of path across components", QStringLiteral("cts/wr"), {QStringLiteral("/srv/Projects/Wrenfold")}},
        {"spaces only: all", QStringLiteral("   "), paths(all)},
        {"no match", QStringLiteral("zebra"), {}},
        {"inner spaces are kept", QStringLiteral("srv archive"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(paths(SwitcherRows::filtered(all, c.query)), c.listed) << c.name;
}

TEST(SwitcherRowsTest, OnlyALeadingHomeFolderOnAComponentBoundaryBecomesATilde)
{
    const QString home = platform::canonicalPath(QDir::homePath());
    ASSERT_NE(home, QStringLiteral("/"));
    struct Case {
        const char *name;
        QUrl url;
        QString shown;
    };
    const Case cases[] = {
        {"the home folder itself", platform::fileUrl(home), QStringLiteral("~")},
        {"a folder inside it", platform::fileUrl(home + QStringLiteral("/docs/2024")), QStringLiteral("~/docs/2024")},
        {"a sibling whose name starts with home's", platform::fileUrl(home + QStringLiteral("a")), home + QStringLiteral("a")},
        {"home's path inside another path", platform::fileUrl(QStringLiteral("/backup") + home + QStringLiteral("/docs")),
         QStringLiteral("/backup") + home + QStringLiteral("/docs")},
        {"a server's path", QUrl(QStringLiteral("sftp://me@host") + home + QStringLiteral("/site")), home + QStringLiteral("/site")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SwitcherRows::pathText(c.url), c.shown) << c.name;
    EXPECT_EQ(SwitcherRows::folderName(platform::fileUrl(home + QStringLiteral("/docs"))), QStringLiteral("docs"));
    EXPECT_EQ(SwitcherRows::folderName(platform::fileUrl(QStringLiteral("/"))), QStringLiteral("/"));
}

TEST(SwitcherRowsTest, TextsOfTheCountTheEmptyBodyAndARow)
{
    EXPECT_EQ(SwitcherRows::countText(0), QStringLiteral("0 items"));
    EXPECT_EQ(SwitcherRows::countText(1), QStringLiteral("1 item"));
    EXPECT_EQ(SwitcherRows::countText(2), QStringLiteral("2 items"));
    EXPECT_EQ(SwitcherRows::countText(11), QStringLiteral("11 items"));

    EXPECT_EQ(SwitcherRows::emptyText(QString()), QStringLiteral("No windows open"));
    EXPECT_EQ(SwitcherRows::emptyText(QStringLiteral("  ")), QStringLiteral("No matches for “  ”")) << "as typed";
    EXPECT_EQ(SwitcherRows::emptyText(QStringLiteral(" Zed")), QStringLiteral("No matches for “ Zed”"));

    TabBeacon active = beacon(QStringLiteral("/srv/site"));
    active.windowOrdinal = 3;
    active.isActiveInWindow = true;
    active.windowIsKey = true;
    EXPECT_EQ(SwitcherRows::labels(active),
              (SwitcherRows::Labels{QStringLiteral("site"), QStringLiteral("/srv/site"), QStringLiteral("Window 3"), true,
                                    QStringLiteral("ACTIVE TAB")}));
    TabBeacon other = beacon(QStringLiteral("/srv/other"));
    other.windowOrdinal = 1;
    EXPECT_EQ(SwitcherRows::labels(other),
              (SwitcherRows::Labels{QStringLiteral("other"), QStringLiteral("/srv/other"), QStringLiteral("Window 1"), false, QString()}));
}

TEST(SwitcherRowsTest, ThePanelIsCentredAcrossAndRaised80AboveTheMiddle)
{
    struct Case {
        QRect available;
        QPoint origin;
    };
    const Case cases[] = {
        {QRect(0, 0, 1280, 800), QPoint(340, 100)},
        // A top bar of 30 px and a second screen to the left.
        {QRect(-1920, 30, 1920, 1050), QPoint(-1920 + 660, 30 + 525 - 220 - 80)},
        // Smaller than the panel: it still centres, above the area's top.
        {QRect(0, 0, 400, 300), QPoint(-100, -150)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SwitcherRows::placement(c.available, QSize(600, 440)), c.origin) << c.available.x() << "," << c.available.y();
}

TEST(SwitcherRowsTest, TheFolderTintFollowsTheFirstUnicodeScalarModulo8)
{
    // 'A' is 65 and 'I' 73: both 1 modulo 8. U+1F600 is 0 modulo 8 like the empty name, while
    // its first UTF-16 unit, 0xD83D, would be 5.
    EXPECT_EQ(folderTint(u"Apple"), folderTint(u"Ivy"));
    EXPECT_NE(folderTint(u"Apple"), folderTint(u"Banana"));
    EXPECT_EQ(folderTint(u"\U0001F600 smile"), folderTint(u""));
    EXPECT_NE(folderTint(u"\U0001F600"), folderTint(QStringView(u"\U0001F600").first(1)));
    QSet<QRgb> palette;
    for (char16_t c = 0; c < 8; ++c)
        palette.insert(folderTint(QStringView(&c, 1)).rgba());
    EXPECT_EQ(palette.size(), 8);
}

} // namespace
} // namespace wf::test
