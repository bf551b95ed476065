/*
 * Sends the app delegate the requests that reach it from outside, such as scheme URLs,
 * command-line arguments, reveal calls and opened files, and checks whether each ends in the
 * present tab, a new window or a folder kept for later. Several tests open a window on a temp
 * tree, then swap the shared bridge's open-window action for a recorder, so a wish for another
 * window only leaves an entry in a list. Time is a manual clock: tests move it past the launch
 * period before they expect new windows, and deliver queued calls by hand where a handler may
 * answer late.
 */
#include "DelegateFixture.h"

#include "account/AuthBridge.h"
#include "app/AppInstanceChannel.h"
#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "platform/FileChooser.h"
#include "platform/Paths.h"
#include "sidebar/StartPage.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QUrlQuery>

namespace wf::test {
namespace {

using namespace std::chrono_literals;

class OpenRequestsTest : public DelegateTest
{
protected:
    TempTree tree;
    // One entry for each call of the recorder, oldest first. The optional mirrors the action's own
    // parameter, which can come without a folder.
    QList<std::optional<QUrl>> opened;

    /// From now on the bridge's open-window action records instead of opening.
    void recordOpenedWindows()
    {
        // The bridge is shared and the lambda holds this fixture, so the recorder is valid only
        // while the test runs.
        WindowOpenerBridge::shared().setOpenWindow([this](std::optional<QUrl> folder) { opened << folder; });
    }
    // Fills in the URLs alone. A test that plays the launch's own request sets isLaunchRequest
    // itself.
    static OpenRequest requestFor(const QList<QUrl> &urls)
    {
        OpenRequest request;
        request.urls = urls;
        return request;
    }
    // Only builds the address and creates nothing on disk. With "." it names the tree's root,
    // where many of the windows here start.
    QUrl url(const QString &relative) const { return platform::fileUrl(tree(relative)); }
    static BrowserState *activeTab(WrenfoldWindow *window) { return window->appState()->activeTab(); }
    /// The app's scheme route to `paths` (several "path" items in order).
    static QUrl route(const QStringList &paths, const QString &host = QStringLiteral("open"))
    {
        QUrl url(QStringLiteral("wrenfold://") + host);
        QUrlQuery query;
        for (const QString &path : paths)
            query.addQueryItem(QStringLiteral("path"), path);
        // An empty list leaves the URL without a query at all, which the "no query" case depends
        // on.
        if (!paths.isEmpty())
            url.setQuery(query);
        return url;
    }
};

TEST_F(OpenRequestsTest, ARouteNamesAnAbsoluteExistingFolderAndTheFirstPathDecides)
{
    const QString folder = tree.dir(QStringLiteral("Users"));
    const QString other = tree.dir(QStringLiteral("Other"));
    const QString link = tree.symlink(QStringLiteral("link"), folder);
    const QString file = tree.file(QStringLiteral("notes.txt"));
    const QString missing = tree(QStringLiteral("missing"));
    struct Case {
        const char *name;
        QUrl url;
        // The folder the route must give, or nothing when the URL is not to count as a route.
        std::optional<QString> folder;
    };
    // A link is answered with its own path, not its target's. Of several paths only the first
    // counts: {other, missing} gives other, while {missing, other} gives nothing and does not fall
    // back to the second.
    const Case cases[] = {
        {"an absolute folder", route({folder}), folder},
        {"a symbolic link to a folder", route({link}), link},
        {"a file", route({file}), std::nullopt},
        {"a missing path", route({missing}), std::nullopt},
        {"a relative path", route({QStringLiteral("Users")}), std::nullopt},
        {"host show", route({folder}, QStringLiteral("show")), std::nullopt},
        {"no query", route({}), std::nullopt},
        {"two paths, the first a folder", route({other, missing}), other},
        {"two paths, the first missing", route({missing, other}), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QUrl> found = AppDelegate::openRouteFolder(c.url);
        EXPECT_EQ(found, c.folder ? std::optional<QUrl>(platform::fileUrl(*c.folder)) : std::nullopt);
    }
}

TEST_F(OpenRequestsTest, AURLThatIsNoRouteGoesToTheSignInCallbackAndShowsNothing)
{
    WrenfoldWindow *window = openWindow(url(QStringLiteral(".")));
    recordOpenedWindows();
    const QUrl start = activeTab(window)->currentURL();
    // Past the launch period a folder request would open a new window rather than reuse this one,
    // so both the recorder and the tab's address are checked below.
    clock->advanceBy(10s);
    QList<QUrl> handed;
    AuthBridge::shared().setCallbackWitnessForTesting([&handed](const QUrl &url) { handed.append(url); });
    // The witness writes to a local list but sits in a shared object, so it is taken out however
    // the test ends.
    const auto forget = qScopeGuard([] { AuthBridge::shared().setCallbackWitnessForTesting({}); });
    // A relative path, a missing absolute path and another host: three different ways of not being
    // a route.
    for (const QUrl &sent : {route({QStringLiteral("Users")}), route({tree(QStringLiteral("nowhere"))}),
                             QUrl(QStringLiteral("wrenfold://auth/callback?state=1"))}) {
        SCOPED_TRACE(sent.toString().toStdString());
        delegate().handleGetURL(sent);
        delegate().handleWindowOpenURL(window->appState(), sent);
        // Runs whatever the two handlers queued, so that a late window or navigation cannot slip
        // past the checks.
        platform::ManualTimeSource::deliverQueuedCalls();
        // Each of the two entry points hands the URL on once, hence the same URL twice.
        EXPECT_EQ(handed, (QList<QUrl>{sent, sent}));
        handed.clear();
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(activeTab(window)->currentURL(), start);
    }
}

TEST_F(OpenRequestsTest, SchemeURLsReachTheWindowUntilTheDelegateTakesThemFiveSecondsAfterLaunch)
{
    openWindow(url(QStringLiteral(".")));
    QStringList routed;
    // Recorders take the place of the three ways out: the window's handler, the delegate's handler
    // and the opening of files. The last one notes only the first URL of its list.
    delegate().setRoutesForTesting({
        [&](PaneHost *, const QUrl &u) { routed << "window " + u.toString(); },
        [&](const QUrl &u) { routed << "delegate " + u.toString(); },
        [&](const QList<QUrl> &urls) { routed << "open " + urls.first().toString(); },
    });
    // Only the step that installs the handler runs for real.
    for (LaunchStep &step : delegate().launchSteps().didFinish) {
        // The other steps get an empty body and stay in the list, so the launch still walks
        // through it in its usual order.
        if (step.name != u"getURLHandler")
            step.body = [] {};
    }
    delegate().didFinishLaunching();
    const QUrl scheme = route({tree.path()});
    const QUrl file = url(QStringLiteral("a.txt"));

    clock->advanceBy(3s);
    delegate().deliver(requestFor({scheme, file}));
    // At 3 s the scheme URL still goes to the window. The open route starts with the file, though
    // the file came second in the request, so the scheme URL was taken out before that call.
    EXPECT_EQ(routed, (QStringList{"window " + scheme.toString(), "window " + file.toString(), "open " + file.toString()}));
    routed.clear();

    // 3 + 3 = 6 s after launch, past the limit of 5 s. Only the scheme URL changes its receiver;
    // the file goes the same two ways as before.
    clock->advanceBy(3s);
    delegate().deliver(requestFor({scheme, file}));
    EXPECT_EQ(routed, (QStringList{"delegate " + scheme.toString(), "window " + file.toString(), "open " + file.toString()}));
}

TEST_F(OpenRequestsTest, ShowFoldersReusesAWindowOnlyJustAfterLaunchOrOnHome)
{
    const QUrl target = platform::fileUrl(tree.dir(QStringLiteral("target")));
    const QUrl elsewhere = platform::fileUrl(tree.dir(QStringLiteral("elsewhere")));
    // navigated: the tab of the present window goes to the folder. newWindow: the bridge's action
    // is called with it. pending: the bridge keeps the folder because it has no action to call
    // yet.
    enum class Outcome { navigated, newWindow, pending };
    struct Case {
        const char *name;
        std::optional<QUrl> windowShows; // none: no window has been shown in this run
        bool justLaunched;
        Outcome outcome;
    };
    const Case cases[] = {
        {"just launched", elsewhere, true, Outcome::navigated},
        {"the Home page", StartPage::pageURL(), false, Outcome::navigated},
        {"another folder", elsewhere, false, Outcome::newWindow},
        {"no window yet", std::nullopt, false, Outcome::pending},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The last case opens no window and installs no recorder, which leaves the bridge without
        // an open-window action.
        WrenfoldWindow *window = c.windowShows ? openWindow(*c.windowShows) : nullptr;
        if (window)
            recordOpenedWindows();
        opened.clear();

        delegate().showFolders(target, c.justLaunched);

        // Each of the three checks works both ways, so a case also proves that the other two
        // outcomes did not happen. For "another folder" the tab must not show the target, the list
        // must hold it once and nothing may be pending.
        EXPECT_EQ(window && activeTab(window)->currentURL() == target, c.outcome == Outcome::navigated);
        EXPECT_EQ(opened, c.outcome == Outcome::newWindow ? QList<std::optional<QUrl>>{target} : QList<std::optional<QUrl>>{});
        EXPECT_EQ(WindowOpenerBridge::shared().pendingOpenFolder(),
                  c.outcome == Outcome::pending ? std::optional<QUrl>(target) : std::nullopt);
        closeWindows();
        // Drops this case's recorder and pending folder. Otherwise "no window yet" would find the
        // action of the case before it and open a window instead of waiting.
        WindowOpenerBridge::shared().resetForTesting();
    }
}

TEST_F(OpenRequestsTest, TheLaunchsOwnRequestWaitsForTheFirstWindowAndShowsThere)
{
    const QUrl folder = platform::fileUrl(tree.dir(QStringLiteral("asked")));
    OpenRequest request = requestFor({folder});
    // The flag, not the clock, lets this request reuse the window: at 10 s a plain request for
    // another folder asks for a new one.
    request.isLaunchRequest = true;
    delegate().deliverWhenWindowShown(request);
    clock->advanceBy(10s); // a slow start: the window comes after the launch's 5 s
    WrenfoldWindow *window = openWindow(url(QStringLiteral(".")));
    EXPECT_EQ(activeTab(window)->currentURL(), folder) << "shown in the window opened at launch";
    EXPECT_EQ(WindowRegistry::shared().windows().size(), 1);
}

// A first start asked for one folder opens its window on it, so that the first frame shows
// that folder, not the start folder it would leave at once (with a Back step to it).
TEST_F(OpenRequestsTest, AFirstStartOnOneFolderOpensItsWindowThere)
{
    const QString folder = tree.dir(QStringLiteral("asked"));
    const QString link = tree.symlink(QStringLiteral("link"), folder);
    const QString file = tree.file(QStringLiteral("notes.txt"));
    const QString rules = tree.file(QStringLiteral("tidy.wfrules"));
    const QString other = tree.dir(QStringLiteral("other"));
    struct Case {
        const char *name;
        QByteArrayList arguments;
        std::optional<QString> opensOn;
    };
    // Only a single argument that is an existing folder, given as an absolute path, a link or a
    // relative path, gives an answer. A second folder, an option or a route gives none, even
    // though a usable folder is named in it.
    const Case cases[] = {
        {"a folder", {folder.toUtf8()}, folder},
        {"a link to a folder", {link.toUtf8()}, link},
        {"a relative folder", {"asked"}, folder},
        {"a file, shown in its folder once the window is there", {file.toUtf8()}, std::nullopt},
        {"a rules file", {rules.toUtf8()}, std::nullopt},
        {"a missing folder", {tree(QStringLiteral("missing")).toUtf8()}, std::nullopt},
        {"two folders", {folder.toUtf8(), other.toUtf8()}, std::nullopt},
        {"a folder and an option", {"--new-window", folder.toUtf8()}, std::nullopt},
        {"a route", {"wrenfold://open?path=" + folder.toUtf8()}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the directory from which relative arguments are read, so "asked"
        // becomes the folder of that name in the tree.
        const OpenRequest request = AppInstanceChannel::requestFromArguments(c.arguments, tree(QStringLiteral(".")));
        const std::optional<QUrl> opensOn = AppDelegate::firstWindowFolder(request);
        EXPECT_EQ(opensOn, c.opensOn ? std::optional(platform::fileUrl(*c.opensOn)) : std::nullopt);
    }

    OpenRequest launch = AppInstanceChannel::requestFromArguments({folder.toUtf8()}, tree(QStringLiteral(".")));
    launch.isLaunchRequest = true;
    // The same request is used twice, once to choose the window's folder and once as a delivery
    // that waits for the window. The delivery must not navigate again to a folder already shown,
    // or the back stack would gain a step.
    delegate().deliverWhenWindowShown(launch);
    WrenfoldWindow *window = openWindow(*AppDelegate::firstWindowFolder(launch));
    BrowserState *tab = activeTab(window);
    EXPECT_EQ(tab->currentURL(), platform::fileUrl(folder));
    EXPECT_TRUE(tab->backStack().isEmpty()) << "the delivered request showed it again";
    EXPECT_EQ(WindowRegistry::shared().windows().size(), 1);
}

TEST_F(OpenRequestsTest, TheAppsOwnPagesFromTheCommandLineAreShownAsThemselves)
{
    // None of these exists on disk; each is a page, never an item revealed in its parent page.
    const char *const pages[] = {"/__wrenfold__/Tags/Work", "/__wrenfold__/Tags", "/__wrenfold__/Tags/a:b"};
    for (const char *page : pages) {
        SCOPED_TRACE(page);
        const OpenRequest launch = AppInstanceChannel::requestFromArguments({QByteArray(page)}, tree(QStringLiteral(".")));
        // The colon in "Tags/a:b" has to stay part of the path and not be read as the end of a
        // scheme.
        ASSERT_EQ(launch.urls, QList<QUrl>{platform::fileUrl(QLatin1String(page))});
        WrenfoldWindow *window = openWindow(url(QStringLiteral(".")));
        delegate().deliver(launch);
        EXPECT_EQ(activeTab(window)->currentURL(), platform::fileUrl(QLatin1String(page)));
        // A pending reveal would mean the page was taken for an item to select in its parent.
        EXPECT_FALSE(WindowOpenerBridge::shared().pendingReveal());
        closeWindows();
    }
}

TEST_F(OpenRequestsTest, RevealShowsEachFolderOnceSelectsTheFirstFileAndReloadsAShownFolder)
{
    tree.file(QStringLiteral("d/a.txt"));
    tree.file(QStringLiteral("d/b.txt"));
    tree.dir(QStringLiteral("e"));
    const QUrl d = url(QStringLiteral("d"));
    const QUrl e = url(QStringLiteral("e"));
    WrenfoldWindow *window = openWindow(e);
    recordOpenedWindows();
    clock->advanceBy(10s); // past the launch: a request opens a window
    // Callers of a reveal pass encoded URI strings, not URL objects.
    const auto uri = [&](const QString &relative) { return QString::fromLatin1(url(relative).toEncoded()); };
    struct Case {
        const char *name;
        QStringList uris;
        bool answered;
        QList<std::optional<QUrl>> opened;
        std::optional<QUrl> selected;
        bool reloaded;
    };
    // With two files the first one is selected. In {d, d/b.txt} the folder itself selects nothing,
    // so b.txt is the first file. Folder e is already on show, so no window opens and its tab
    // reloads. A request with no usable item returns false and changes nothing.
    const Case cases[] = {
        {"two files of one folder", {uri("d/a.txt"), uri("d/b.txt")}, true, {d}, url("d/a.txt"), false},
        {"a folder and a file inside it", {uri("d"), uri("d/b.txt")}, true, {d}, url("d/b.txt"), false},
        {"the folder a window shows", {uri("e")}, true, {}, std::nullopt, true},
        {"only missing items", {uri("missing"), QStringLiteral("https://example.com/x")}, false, {}, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        // The shared bridge keeps the last selection, so without this the third case would still
        // find b.txt there.
        WindowOpenerBridge::shared().setPendingReveal(std::nullopt);
        const int refresh = activeTab(window)->refreshToken();

        EXPECT_EQ(delegate().handleReveal(c.uris), c.answered);
        platform::ManualTimeSource::deliverQueuedCalls();

        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(WindowOpenerBridge::shared().pendingReveal(), c.selected);
        EXPECT_EQ(activeTab(window)->refreshToken() != refresh, c.reloaded);
    }
}

TEST_F(OpenRequestsTest, ShowFoldersOpensTheFolderOfEachItemOnce)
{
    tree.file(QStringLiteral("d/a.txt"));
    tree.file(QStringLiteral("d/b.txt"));
    tree.dir(QStringLiteral("e"));
    openWindow(url(QStringLiteral(".")));
    recordOpenedWindows();
    clock->advanceBy(10s);
    // Both files lead to d, e stands for itself, the later d is a repeat and the web address is
    // skipped, which leaves d and e in the order they were first met.
    delegate().openFromService({url("d/a.txt"), url("d/b.txt"), url("e"), url("d"), QUrl(QStringLiteral("https://example.com/"))});
    platform::ManualTimeSource::deliverQueuedCalls();
    EXPECT_EQ(opened, (QList<std::optional<QUrl>>{url("d"), url("e")}));
}

TEST_F(OpenRequestsTest, AFileReachingWindowAndDelegateIsShownOnceAndAgainASecondLater)
{
    const QString file = tree.file(QStringLiteral("d/notes.txt"));
    // The upper-case ending must be recognised as a rules file too.
    const QString rules = tree.file(QStringLiteral("RULES.WFRULES"));
    openWindow(url(QStringLiteral(".")));
    recordOpenedWindows();
    clock->advanceBy(10s);

    delegate().deliver(requestFor({platform::fileUrl(file)}));
    clock->advanceBy(400ms);
    delegate().deliver(requestFor({platform::fileUrl(file)}));
    EXPECT_EQ(opened, (QList<std::optional<QUrl>>{url("d")})) << "one window within 0.5 s";
    EXPECT_EQ(WindowOpenerBridge::shared().pendingReveal(), platform::fileUrl(file)) << "the file is selected there";

    // Now 1 s after the dropped delivery and 1.4 s after the first, so past the 0.5 s whichever of
    // them it is counted from.
    clock->advanceBy(1s);
    delegate().deliver(requestFor({platform::fileUrl(file)}));
    EXPECT_EQ(opened, (QList<std::optional<QUrl>>{url("d"), url("d")})) << "shown again a second later";

    // A rules file asks which folder gets its rules (answered with a cancel here).
    QStringList asked;
    platform::FileChooser::shared().setTestAnswerer([&asked](const platform::FileChooserOptions &options) {
        asked << options.message;
        return QList<QUrl>{};
    });
    // The answerer refers to the local list, so it must leave the shared chooser before that list
    // goes.
    const auto restore = qScopeGuard([] { platform::FileChooser::shared().setTestAnswerer({}); });
    delegate().deliver(requestFor({platform::fileUrl(rules)}));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Which folder should get the rules from “RULES.WFRULES”?")});
    EXPECT_EQ(opened.size(), 2) << "a rules file opens no window";
}

TEST_F(OpenRequestsTest, OpenedFilesAndFoldersOpenWindowsOnlyOnceOneWasShown)
{
    const QString folder = tree.dir(QStringLiteral("f"));
    const QString file = tree.file(QStringLiteral("f/x.txt"));
    delegate().open({platform::fileUrl(folder)});
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(WindowOpenerBridge::shared().pendingOpenFolder()) << "nothing is left for later";
    // No window was opened in this test; having an open-window action is what stands for one
    // having been shown.
    recordOpenedWindows();
    clock->advanceBy(1s);
    delegate().open({platform::fileUrl(folder), platform::fileUrl(file), QUrl(QStringLiteral("https://example.com/"))});
    // The folder itself and the folder of the file are the same, yet each item opens its own
    // window here, unlike in openFromService, which merges them.
    EXPECT_EQ(opened, (QList<std::optional<QUrl>>{url("f"), url("f")}));
    EXPECT_EQ(WindowOpenerBridge::shared().pendingReveal(), platform::fileUrl(file));
}

} // namespace
} // namespace wf::test
