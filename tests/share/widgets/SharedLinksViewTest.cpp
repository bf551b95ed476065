#include "share/widgets/SharedLinksView.h"

#include "account/AuthBridge.h"
#include "account/AuthClient.h"
#include "account/FakeMakerService.h"
#include "inspect/widgets/PreviewResizeHandle.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DefaultsStore.h"
#include "platform/SecretStore.h"
#include "platform/UrlOpener.h"
#include "share/ShareKeyStore.h"
#include "share/ShareLinkService.h"
#include "share/SentLinks.h"
#include "share/ShareSession.h"
#include "share/widgets/ShareLinkInspector.h"
#include "share/widgets/SharedLinksTable.h"
#include "share/SharedLinksModel.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

#include <memory>

namespace wf {
namespace {

using test::FakeMakerService;

ShareSummary linkOf(const QString &id)
{
    return test::sentLink(id);
}

using test::listText;

/// The page over the app's own share service and session, against the loopback service, with
/// the secrets in memory and the alerts answered by the test.
class SharedLinksViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::AlertService::shared().setTestAnswerer([this](const platform::Alert &alert) {
            alerts.append(alert);
            return answer;
        });
        service->answer("GET /shares/usage", FakeMakerService::json(200, {{QStringLiteral("limitBytes"), 0},
                                                                          {QStringLiteral("usedBytes"), 0},
                                                                          {QStringLiteral("remainingBytes"), 0},
                                                                          {QStringLiteral("periodEndsAt"), QStringLiteral("2027-01-01T00:00:00Z")}}));
        ShareLinkService::shared().setHooks({[] { return 1; }, {}, {}, {}, {}, {}});
        ShareLinkService::shared().setRegionBlockedForTesting(false);
        ShareLinkService::shared().setLoadStateForTesting(false, false, false);
    }
    void TearDown() override
    {
        page.reset();
        test::finish(AuthClient::shared().clear());
        ShareLinkService::shared().clearForSignOut();
        ShareLinkService::shared().setHooks({});
        platform::AlertService::shared().setTestAnswerer({});
    }
    void signIn() { test::signInForShares(AuthClient::shared()); }
    /// Lists `links` and shows the page, once its first reload is done.
    void showWith(const QList<ShareSummary> &links)
    {
        service->answer("GET /shares", {200, listText(links)});
        page = std::make_unique<SharedLinksView>(nullptr);
        page->resize(1100, 600);
        page->show();
        ASSERT_TRUE(test::waitUntil([&] { return ShareLinkService::shared().links() == links && !ShareLinkService::shared().isLoading(); }, 30000));
    }
    void selectRow(int row)
    {
        SharedLinksTable *table = page->table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->linksModel()->index(row, 0)).center());
    }
    QString text(const char *name) const
    {
        const auto *label = page->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QString();
    }
    bool shown(const char *name) const
    {
        const QWidget *widget = page->findChild<QWidget *>(QLatin1String(name));
        return widget && widget->isVisibleTo(page.get());
    }

    std::unique_ptr<FakeMakerService> service = std::make_unique<FakeMakerService>();
    test::SentLinksDesk desk;
    QList<QUrl> &opened = desk.opened;
    std::unique_ptr<SharedLinksView> page;
    QList<platform::Alert> alerts;
    int answer = 0; ///< the alert's button: Cancel first, then the destructive one
};

TEST_F(SharedLinksViewTest, TheContentAndCountsFollowTheService)
{
    const qint64 gigabytes2 = 2'000'000'000, megabytes300 = 300'000'000;
    const struct Case {
        const char *name;
        bool signedIn;
        int links;
        bool loading, loaded, failed, region;
        std::optional<ShareUsage> usage;
        SharedLinksView::Content content;
        const char *title; ///< the empty state's, when it shows
        bool headerSpinner;
        bool reloadEnabled;
        QString counts;
    } cases[] = {
        {"signed out, nothing listed, a reload running", false, 0, true, false, false, false, std::nullopt,
         SharedLinksView::Content::empty, "Sign in to send links", false, false, QStringLiteral("0 active links")},
        {"first appearance while loading", true, 0, true, false, false, false, std::nullopt, SharedLinksView::Content::spinner, "", false,
         false, QStringLiteral("0 active links")},
        {"signed in, not loaded yet", true, 0, false, false, false, false, std::nullopt, SharedLinksView::Content::spinner, "", false, true,
         QStringLiteral("0 active links")},
        {"a reload with links listed", true, 2, true, true, false, false, std::nullopt, SharedLinksView::Content::table, "", true, false,
         QStringLiteral("2 active links")},
        {"one link, no allowance", true, 1, false, true, false, false, ShareUsage{0, 0, 0, {}}, SharedLinksView::Content::table, "",
         false, true, QStringLiteral("1 active link")},
        {"2 GB allowance with 300 MB used", true, 2, false, true, false, false, ShareUsage{gigabytes2, megabytes300, 0, {}},
         SharedLinksView::Content::table, "", false, true,
         QStringLiteral("2 active links · %1 of %2 sent this month")
             .arg(platform::formattedByteCount(megabytes300), platform::formattedByteCount(gigabytes2))},
        {"loaded, nothing listed", true, 0, false, true, false, false, std::nullopt, SharedLinksView::Content::empty, "No links yet", false,
         true, QStringLiteral("0 active links")},
        {"failed and region blocked: offline", true, 0, false, true, true, true, std::nullopt, SharedLinksView::Content::empty,
         "Could not load your links", false, true, QStringLiteral("0 active links")},
        {"region blocked", true, 0, false, true, false, true, std::nullopt, SharedLinksView::Content::empty,
         "Wrenfold Share isn’t available in your region.", false, true, QStringLiteral("0 active links")},
    };
    ShareLinkService &links = ShareLinkService::shared();
    page = std::make_unique<SharedLinksView>(nullptr); // never shown: nothing reloads on its own
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.signedIn != AuthClient::shared().isSignedIn()) {
            if (c.signedIn)
                signIn();
            else
                test::finish(AuthClient::shared().clear());
        }
        QList<ShareSummary> listed;
        for (int i = 0; i < c.links; ++i)
            listed.append(linkOf(QString::number(i)));
        links.setLinksForTesting(listed);
        links.setUsage(c.usage);
        links.setRegionBlockedForTesting(c.region);
        links.setLoadStateForTesting(c.loading, c.loaded, c.failed);
        EXPECT_EQ(page->content(), c.content);
        if (c.content == SharedLinksView::Content::empty) {
            EXPECT_EQ(text("emptyTitle"), QString::fromUtf8(c.title));
        }
        EXPECT_EQ(shown("signInButton"), !c.signedIn && c.content == SharedLinksView::Content::empty);
        EXPECT_EQ(shown("headerSpinner"), c.headerSpinner);
        EXPECT_EQ(shown("reloadButton"), !c.headerSpinner);
        EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("reloadButton"))->isEnabled(), c.reloadEnabled);
        EXPECT_EQ(text("countsLine"), c.counts);
    }
}

TEST_F(SharedLinksViewTest, EachAppearanceReloadsAndSignInOpensTheBrowser)
{
    showWith({});
    EXPECT_EQ(page->content(), SharedLinksView::Content::empty);
    EXPECT_EQ(text("emptyTitle"), QStringLiteral("Sign in to send links"));
    page->findChild<QAbstractButton *>(QStringLiteral("signInButton"))->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front().path(), QStringLiteral("/auth/login"));

    signIn();
    page->hide();
    page->show();
    ASSERT_TRUE(test::waitUntil([&] { return service->requestsTo("GET /shares").size() == 1 && !ShareLinkService::shared().isLoading(); }, 30000));
    page->hide();
    page->show();
    ASSERT_TRUE(test::waitUntil([&] { return service->requestsTo("GET /shares").size() == 2 && !ShareLinkService::shared().isLoading(); }, 30000));
    EXPECT_EQ(text("emptyTitle"), QStringLiteral("No links yet"));
    EXPECT_EQ(text("emptySubtitle"), QStringLiteral("Select a file and choose Send as Link. The link lands on your clipboard."));
}

TEST_F(SharedLinksViewTest, TheInspectorFollowsTheSelectedLinkThroughTheList)
{
    signIn();
    const ShareSummary a = linkOf(QStringLiteral("a")), b = linkOf(QStringLiteral("b"));
    showWith({a, b});
    EXPECT_FALSE(page->inspector());
    selectRow(1);
    ASSERT_TRUE(page->inspector());
    EXPECT_EQ(page->inspector()->link(), b);
    EXPECT_EQ(page->inspector()->width(), 300);

    ShareLinkService::shared().setLinksForTesting({a});
    EXPECT_FALSE(page->inspector()) << "the link left the list";
    EXPECT_EQ(page->selection(), QStringLiteral("b"));
    EXPECT_FALSE(page->table()->selectionModel()->hasSelection());
    ShareLinkService::shared().setLinksForTesting({a, b});
    ASSERT_TRUE(page->inspector()) << "and came back";
    EXPECT_EQ(page->table()->selectionModel()->selectedRows().value(0).row(), 1);

    ShareSummary counted = b;
    counted.downloadCount = 9;
    ShareLinkService::shared().setLinksForTesting({a, counted});
    ASSERT_TRUE(page->inspector());
    EXPECT_EQ(page->inspector()->link(), counted);
}

TEST_F(SharedLinksViewTest, RevokingTheSelectedLinkClosesTheInspectorBeforeTheServiceAnswers)
{
    signIn();
    const ShareSummary a = linkOf(QStringLiteral("a")), b = linkOf(QStringLiteral("b"));
    showWith({a, b});
    selectRow(0);
    ASSERT_TRUE(page->inspector());
    service->answer("DELETE /shares/a", FakeMakerService::Answer::silence());
    answer = 1;
    page->inspector()->findChild<QAbstractButton *>(QStringLiteral("revokeButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !page->inspector(); }, 30000));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.front().title, QStringLiteral("Revoke this link?"));
    EXPECT_EQ(alerts.front().message, QStringLiteral("a.pdf stops working for everyone who has the link."));
    // Cancel is the default (the first button) and Escape's: Return never revokes.
    EXPECT_EQ(alerts.front().buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Revoke")}));
    EXPECT_EQ(alerts.front().cancelButton, 0);
    EXPECT_TRUE(page->selection().isEmpty());
    EXPECT_EQ(ShareLinkService::shared().links().size(), 2) << "the service has not answered yet";

    service->answer("GET /shares", {200, listText({b})});
    ASSERT_TRUE(test::waitUntil([&] { return service->requestsTo("DELETE /shares/a").size() == 1; }, 30000));
    service->answerHeld({204});
    ASSERT_TRUE(test::waitUntil([&] { return ShareLinkService::shared().links() == QList<ShareSummary>{b}; }, 30000));
}

TEST_F(SharedLinksViewTest, ANameFromTheServiceLosesItsDirectionControls)
{
    signIn();
    ShareSummary odd = linkOf(QStringLiteral("odd"));
    // Read right to left from the override on, it would show as "evilexe.png".
    odd.name = QStringLiteral("evil\u202Egnp.exe\u2066\u200F\u0007");
    showWith({odd});
    EXPECT_EQ(page->table()->linksModel()->index(0, 0).data().toString(), QStringLiteral("evilgnp.exe"));
    std::unique_ptr<QMenu> menu = page->table()->menuForRow(0);
    menu->actions().last()->trigger(); // Revoke…, answered Cancel
    ASSERT_TRUE(test::waitUntil([&] { return alerts.size() == 1; }, 30000));
    EXPECT_EQ(alerts.front().message, QStringLiteral("evilgnp.exe stops working for everyone who has the link."));
}

TEST_F(SharedLinksViewTest, RevokingFromTheMenuSelectsTheRowAndCancelKeepsItOpen)
{
    signIn();
    showWith({linkOf(QStringLiteral("a")), linkOf(QStringLiteral("b"))});
    std::unique_ptr<QMenu> menu = page->table()->menuForRow(1);
    ASSERT_TRUE(page->inspector()) << "the clicked row became the selection";
    EXPECT_EQ(page->inspector()->link().id, QStringLiteral("b"));
    answer = 0;
    menu->actions().last()->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return alerts.size() == 1; }, 30000));
    QTest::qWait(0);
    EXPECT_TRUE(page->inspector());
    EXPECT_EQ(page->selection(), QStringLiteral("b"));
    EXPECT_TRUE(service->requestsTo("DELETE /shares/b").isEmpty());
}

TEST_F(SharedLinksViewTest, ALinkWithoutItsKeyBeepsWhenCopiedAndCanStillBeRevoked)
{
    signIn();
    ShareSummary sealed = linkOf(QStringLiteral("sealed"));
    sealed.encrypted = true;
    showWith({sealed});
    SharedLinksModel *model = page->table()->linksModel();
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Encrypted file"));
    const int beeps = platform::beepCount();
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    QTest::mouseDClick(page->table()->viewport(), Qt::LeftButton, {}, page->table()->visualRect(model->index(0, 1)).center());
    std::unique_ptr<QMenu> menu = page->table()->menuForRow(0);
    menu->actions().value(0)->trigger(); // Copy Link
    menu->actions().value(1)->trigger(); // Open Page
    EXPECT_EQ(platform::beepCount(), beeps + 2);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_TRUE(opened.isEmpty());

    service->answer("DELETE /shares/sealed", {204});
    service->answer("GET /shares", {200, listText({})});
    answer = 1;
    menu->actions().last()->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return ShareLinkService::shared().links().isEmpty(); }, 30000));
    EXPECT_EQ(service->requestsTo("DELETE /shares/sealed").size(), 1);
}

// The width is a setting of its own file here, so that what a drag stored is read from disk.
TEST(SharedLinksViewWidth, ADraggedWidthIsKeptWithinItsRangeAndForLaterPages)
{
    QTemporaryDir folder;
    auto settings = std::make_unique<platform::FileDefaultsStore>(folder.filePath(QStringLiteral("settings.plist")));
    platform::DefaultsStore::setShared(settings.get());
    test::SentLinksDesk desk;
    ShareLinkService::shared().setLinksForTesting({linkOf(QStringLiteral("a"))});
    ShareLinkService::shared().setLoadStateForTesting(false, true, false);
    // Not shown, so that no reload replaces the list; the handle's window is the page.
    {
        SharedLinksView page(nullptr);
        page.resize(1400, 600);
        EXPECT_EQ(SharedLinksView::inspectorWidth(), 300);
        page.resizeHandle()->dragged(-100);
        EXPECT_EQ(SharedLinksView::inspectorWidth(), 400);
        page.resizeHandle()->dragged(-1000);
        EXPECT_EQ(SharedLinksView::inspectorWidth(), 520);
        page.resizeHandle()->dragged(1000);
        EXPECT_EQ(SharedLinksView::inspectorWidth(), 240);
        page.resizeHandle()->dragged(-50);
    }
    SharedLinksView later(nullptr);
    later.resize(1400, 600);
    later.table()->menuForRow(0);
    ASSERT_TRUE(later.inspector());
    EXPECT_EQ(later.findChild<QWidget *>(QStringLiteral("inspectorSlot"))->minimumWidth(), 350);
    EXPECT_TRUE(settings->flush());
    const platform::FileDefaultsStore reread(folder.filePath(QStringLiteral("settings.plist")));
    EXPECT_EQ(reread.doubleValue(QLatin1String(SharedLinksView::kInspectorWidthKey)), 350);
    platform::DefaultsStore::setShared(nullptr);
}

} // namespace
} // namespace wf
