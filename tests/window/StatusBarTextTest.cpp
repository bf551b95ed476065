// The status bar's texts from plain inputs, and the free space it reads of real volumes.

#include "activity/ActivityLog.h"
#include "diskspace/DiskSpaceService.h"
#include "model/locations/LocationNames.h"
#include "platform/ByteCountFormatter.h"
#include "share/ShareLinkService.h"
#include "window/StatusBarText.h"
#include "sidebar/StartPage.h"
#include "platform/CountedText.h"
#include "window/BrowserHeaderTexts.h"

#include "support/ChildTest.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>

#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

QUrl page(const char *key)
{
    return virtualPageURL(QLatin1StringView(key));
}

QSet<QUrl> picked(int count)
{
    QSet<QUrl> urls;
    for (int at = 0; at < count; ++at)
        urls.insert(QUrl::fromLocalFile(QStringLiteral("/x/%1").arg(at)));
    return urls;
}

TEST(StatusBarText, TheLeftTextFollowsThePageThenTheListing)
{
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/home/ann/Docs"));
    const auto with = [&](auto change) {
        StatusBarInputs in;
        in.currentURL = folder;
        in.visibleItemCount = 3;
        in.itemCount = 5;
        change(in);
        return in;
    };
    const struct {
        const char *name;
        StatusBarInputs in;
        QString text;
    } cases[] = {
        {"Free Up Space while its disk is walked", with([](StatusBarInputs &in) {
             in.currentURL = DiskSpaceService::pageURL();
             in.volume = {VolumeUsage{.name = QStringLiteral("Data")}, true};
         }), QStringLiteral("Checking\u2026")},
        {"Free Up Space with a measured volume", with([](StatusBarInputs &in) {
             in.currentURL = DiskSpaceService::pageURL();
             in.volume = {VolumeUsage{.name = QStringLiteral("Data")}, false};
         }), QStringLiteral("Data")},
        {"Free Up Space without a volume", with([](StatusBarInputs &in) { in.currentURL = DiskSpaceService::pageURL(); }), QString()},
        {"the Network page before a count", with([](StatusBarInputs &in) { in.currentURL = page("Network"); }), QString()},
        {"the Network page with two", with([](StatusBarInputs &in) {
             in.currentURL = page("Network");
             in.networkConnected = 2;
         }), QStringLiteral("2 connected")},
        {"a computer under the Network page with none", with([](StatusBarInputs &in) {
             in.currentURL = QUrl::fromLocalFile(page("Network").toLocalFile() + QStringLiteral("/ann-pc"));
             in.networkConnected = 0;
         }), QStringLiteral("0 connected")},
        {"Activity", with([](StatusBarInputs &in) { in.currentURL = page("Activity"); }), QString()},
        {"the start page, which shows places, not items", with([](StatusBarInputs &in) {
             in.currentURL = StartPage::pageURL();
             in.visibleItemCount = 0;
         }), QString()},
        {"a day under Activity", with([](StatusBarInputs &in) {
             in.currentURL = QUrl::fromLocalFile(page("Activity").toLocalFile() + QStringLiteral("/2026-12-08"));
         }), QString()},
        {"Links You Sent", with([](StatusBarInputs &in) {
             in.currentURL = ShareLinkService::pageURL();
             in.activeLinks = 3;
         }), QStringLiteral("3 active links")},
        {"one link", with([](StatusBarInputs &in) {
             in.currentURL = ShareLinkService::pageURL();
             in.activeLinks = 1;
         }), QStringLiteral("1 active link")},
        {"a folder showing 3 of 5", with([](StatusBarInputs &) {}), QStringLiteral("3 items")},
        {"with 2 selected", with([](StatusBarInputs &in) { in.selection = picked(2); }), QStringLiteral("3 items \u00B7 2 selected")},
        {"one item", with([](StatusBarInputs &in) { in.visibleItemCount = 1; }), QStringLiteral("1 item")},
        {"the Large files listing while searching", with([](StatusBarInputs &in) {
             in.isSearching = true;
             in.isLargeFiles = true;
             in.searchIsWorking = true;
         }), QStringLiteral("3 items")},
        {"a search", with([](StatusBarInputs &in) {
             in.isSearching = true;
             in.searchIsWorking = true;
         }), QStringLiteral("Searching\u2026 3 found")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StatusBarText::statusText(c.in), c.text) << c.name;
}

// Counts read as the pane header writes them, in the locale's digits and grouping.
TEST(StatusBarText, CountsAreWrittenAsTheLocaleWritesNumbers)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    StatusBarInputs in;
    in.currentURL = QUrl::fromLocalFile(QStringLiteral("/home/ann/Docs"));
    in.visibleItemCount = 100000;
    in.itemCount = 100000;
    EXPECT_EQ(StatusBarText::statusText(in), QStringLiteral("100,000 items"));
    EXPECT_EQ(StatusBarText::statusText(in), BrowserHeaderTexts::countText(100000)) << "the header says the same";
    in.selection = picked(2);
    EXPECT_EQ(StatusBarText::statusText(in), QStringLiteral("100,000 items \u00B7 2 selected"));
    in.isSearching = true;
    in.itemCount = 1000;
    in.searchTotal = 25000;
    EXPECT_EQ(StatusBarText::statusText(in), QStringLiteral("1,000 of 25,000 results \u00B7 2 selected"));
    EXPECT_EQ(platform::countedText("StatusBarText", "%n files", "1 file", 12345), QStringLiteral("12,345 files"));
    EXPECT_EQ(platform::countedText("StatusBarText", "%n files of 20000", "1 file", 10000), QStringLiteral("10,000 files of 20000"))
        << "only the count is rewritten";
    EXPECT_EQ(platform::countedText("StatusBarText", "%n file", "1 file", 1), QStringLiteral("1 file"));
}

TEST(StatusBarText, TheSearchTextTellsProgressResultsAndOneNote)
{
    const auto search = [](auto change) {
        StatusBarInputs in;
        in.currentURL = QUrl::fromLocalFile(QStringLiteral("/home/ann"));
        in.isSearching = true;
        in.visibleItemCount = 12;
        in.itemCount = 12;
        in.searchTotal = 12;
        change(in);
        return in;
    };
    const struct {
        const char *name;
        StatusBarInputs in;
        QString text;
        bool resultPath;
    } cases[] = {
        {"working, nothing yet", search([](StatusBarInputs &in) {
             in.searchIsWorking = true;
             in.visibleItemCount = 0;
             in.selection = picked(2);
         }), QStringLiteral("Searching\u2026"), false},
        {"working with 5 found, whatever is selected", search([](StatusBarInputs &in) {
             in.searchIsWorking = true;
             in.visibleItemCount = 5;
             in.selection = picked(2);
         }), QStringLiteral("Searching\u2026 5 found"), false},
        {"done, 40 of 300", search([](StatusBarInputs &in) {
             in.itemCount = 40;
             in.visibleItemCount = 40;
             in.searchTotal = 300;
         }), QStringLiteral("40 of 300 results"), false},
        {"done, all 12", search([](StatusBarInputs &) {}), QStringLiteral("12 results"), false},
        {"one selected: its folder shows instead of a count", search([](StatusBarInputs &in) { in.selection = picked(1); }),
         QStringLiteral("12 results"), true},
        {"two selected", search([](StatusBarInputs &in) { in.selection = picked(2); }),
         QStringLiteral("12 results \u00B7 2 selected"), false},
        {"partial and a server walk with contents: only the partial note", search([](StatusBarInputs &in) {
             in.searchIsPartial = true;
             in.searchRoute = SearchRoute::serverWalk;
             in.matchContents = true;
         }), QStringLiteral("12 results \u00B7 Too many items to search them all"), false},
        {"a server walk with contents", search([](StatusBarInputs &in) {
             in.searchRoute = SearchRoute::serverWalk;
             in.matchContents = true;
         }), QStringLiteral("12 results \u00B7 Servers are searched by name"), false},
        {"a server walk by name", search([](StatusBarInputs &in) { in.searchRoute = SearchRoute::serverWalk; }),
         QStringLiteral("12 results"), false},
        {"one selected in the Large files listing", search([](StatusBarInputs &in) {
             in.isLargeFiles = true;
             in.selection = picked(1);
         }), QStringLiteral("12 results"), true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StatusBarText::searchStatusText(c.in), c.text) << c.name;
        EXPECT_EQ(StatusBarText::selectedResultURL(c.in).has_value(), c.resultPath) << c.name;
    }
    StatusBarInputs listing;
    listing.selection = picked(1);
    EXPECT_EQ(StatusBarText::selectedResultURL(listing), std::nullopt) << "not searching";
}

TEST(StatusBarText, FreeSpaceIsTheVolumesAvailableBytes)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("here"));
    const auto df = [&] {
        const ProcessResult result = run(QStringLiteral("df"), {QStringLiteral("-B1"), QStringLiteral("--output=avail"), folder});
        EXPECT_EQ(result.exitCode, 0) << result.err.constData();
        return QString::fromUtf8(result.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).last().trimmed().toLongLong();
    };
    // Other programs write to this disk meanwhile: the reading lies between df's before and after.
    const qint64 before = df();
    const std::optional<DiskSpaceService::Capacity> capacity = DiskSpaceService::capacityOf(folder);
    const qint64 after = df();
    ASSERT_TRUE(capacity);
    EXPECT_GE(capacity->available, std::min(before, after) - (1 << 20));
    EXPECT_LE(capacity->available, std::max(before, after) + (1 << 20));

    QFuture<QString> read = StatusBarText::availableSpaceText(QUrl::fromLocalFile(folder));
    read.waitForFinished();
    EXPECT_FALSE(read.result().isEmpty());
    EXPECT_TRUE(read.result().endsWith(QStringLiteral("B"))) << read.result().toStdString();

    for (const QUrl &none : {page("Recents"), QUrl(QStringLiteral("sftp://ann@h/home")),
                             QUrl::fromLocalFile(tree.path() + QStringLiteral("/gone"))}) {
        QFuture<QString> nothing = StatusBarText::availableSpaceText(none);
        nothing.waitForFinished();
        EXPECT_TRUE(nothing.result().isEmpty()) << none.toString().toStdString();
    }
    EXPECT_TRUE(StatusBarText::availableSpaceText(page("Recents")).isFinished()) << "a page is answered without a read";
}

TEST(StatusBarText, ATmpfsShowsItsOwnSize)
{
    const QString skipped = runWithPrivateMounts(QStringLiteral("StatusBarText.DISABLED_TmpfsChild"));
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.toStdString();
}

TEST(StatusBarText, DISABLED_TmpfsChild)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("small"));
    ASSERT_TRUE(mountTmpfs(folder, QStringLiteral("size=64m")));
    QFuture<QString> read = StatusBarText::availableSpaceText(QUrl::fromLocalFile(folder));
    read.waitForFinished();
    EXPECT_EQ(read.result(), platform::formattedByteCount(64ll * 1024 * 1024));
    run(QStringLiteral("umount"), {folder});
}

} // namespace
} // namespace wf::test
