// A click on one of the background agent's notifications, as the started app delivers it: the
// folder in the first window, and for a tidy notice the organize sheet on the rules history.

#include "DelegateFixture.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "platform/Paths.h"
#include "rules/widgets/OrganizeSheet.h"

namespace wf::test {
namespace {

using namespace std::chrono_literals;
using Route = AppState::OrganizeRequest::RulesRoute;

class TidyResponseTest : public DelegateTest
{
protected:
    TempTree tree;

    static OpenRequest click(const QString &folder, bool waiting)
    {
        OpenRequest request;
        request.arguments = BackgroundTidy::responseArguments(platform::fileUrl(folder), waiting);
        return request;
    }
    static QString shown(const BrowserState *tab) { return platform::localPathOrEmpty(tab->currentURL()); }
};

TEST_F(TidyResponseTest, ATidyNoticeOpensTheFoldersRulesHistory)
{
    const QString home = platform::canonicalPath(tree.dir(QStringLiteral("Home")));
    const QString downloads = platform::canonicalPath(tree.dir(QStringLiteral("Downloads")));
    WrenfoldWindow *window = openWindow(platform::fileUrl(home));
    AppState *app = window->appState();
    ASSERT_EQ(app->tabs().size(), 1);

    delegate().deliver(click(downloads, false));
    ASSERT_TRUE(waitUntil([&] { return app->pendingOrganize().has_value(); }));
    ASSERT_EQ(app->tabs().size(), 2) << "a tab of its own";
    EXPECT_EQ(shown(app->activeTab()), downloads);
    const AppState::OrganizeRequest request = *app->pendingOrganize();
    EXPECT_EQ(request.initialTab, AppState::OrganizeRequest::Tab::rules);
    EXPECT_EQ(request.rulesRoute, Route{Route::Kind::history});
    EXPECT_EQ(request.parent, platform::fileUrl(downloads));
    EXPECT_EQ(request.state.data(), app->activeTab());
    EXPECT_TRUE(waitUntil([&] { return window->findChild<OrganizeSheet *>() != nullptr; })) << "the sheet is shown";
}

TEST_F(TidyResponseTest, AReadyNoticeOnlySelectsTheFoldersTab)
{
    const QString home = platform::canonicalPath(tree.dir(QStringLiteral("Home")));
    const QString downloads = platform::canonicalPath(tree.dir(QStringLiteral("Downloads")));
    WrenfoldWindow *window = openWindow(platform::fileUrl(downloads));
    AppState *app = window->appState();
    app->addTab(platform::fileUrl(home));
    ASSERT_TRUE(waitUntil([&] { return app->tabs().size() == 2 && shown(app->activeTab()) == home; }));

    delegate().deliver(click(downloads, true));
    EXPECT_TRUE(waitUntil([&] { return shown(app->activeTab()) == downloads; })) << "the tab in the background comes forward";
    EXPECT_EQ(app->tabs().size(), 2) << "no second tab of it";
    EXPECT_FALSE(app->pendingOrganize()) << "the app's own pass asks the person";
}

TEST_F(TidyResponseTest, TheClickWaitsAbout5SecondsForAWindow)
{
    const QString downloads = platform::canonicalPath(tree.dir(QStringLiteral("Downloads")));
    const QString home = platform::canonicalPath(tree.dir(QStringLiteral("Home")));
    for (const bool windowInTime : {true, false}) {
        SCOPED_TRACE(windowInTime ? "a window after 4.9 s" : "no window for 5 s");
        delegate().deliver(click(downloads, false));
        clock->advanceBy(windowInTime ? 4900ms : 5000ms);
        WrenfoldWindow *window = openWindow(platform::fileUrl(home));
        AppState *app = window->appState();
        clock->advanceBy(200ms);
        QCoreApplication::processEvents();
        if (windowInTime) {
            EXPECT_TRUE(waitUntil([&] { return app->pendingOrganize().has_value(); }));
            EXPECT_EQ(shown(app->activeTab()), downloads);
        } else {
            EXPECT_FALSE(app->pendingOrganize());
            EXPECT_EQ(app->tabs().size(), 1);
            EXPECT_EQ(shown(app->activeTab()), home);
        }
        closeWindows();
    }
}

} // namespace
} // namespace wf::test
