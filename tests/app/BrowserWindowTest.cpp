/*
 * Drives real browser windows through their app state and checks what the widgets show in return:
 * title, location text, size, layout and focus order. Windows opened by a test go into the
 * fixture's list, while navigation goes through the AppState and BrowserState objects behind them.
 * Title and location checks follow a state change with no event loop turn between, so those
 * updates have to be synchronous. Registration, pending folders, activation and loading are waited
 * for instead. The window registry and the opener bridge are shared objects, and some tests count
 * on them starting out empty.
 */
#include "activity/ActivityLog.h"
#include "app/AppState.h"
#include "app/WindowFrame.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "inspect/widgets/PreviewPanel.h"
#include "model/locations/TrashLocations.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "sidebar/PinnedItemsService.h"
#include "window/PaneSlot.h"
#include "window/widgets/ContentView.h"

#include "support/BrowserWindows.h"
#include "support/GvfsTable.h"
#include "support/TestSupport.h"

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <algorithm>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

class BrowserWindowTest : public BrowserWindowsTest
{
protected:
    // Opens through WindowOpener, the route the application code offers, and appends the result to
    // the list, so list order is opening order. With no argument an empty optional is passed on,
    // which the opener treats as a request for the start folder.
    WrenfoldWindow *open(const std::optional<QUrl> &folder = std::nullopt)
    {
        WrenfoldWindow *window = WindowOpener::openBrowser(folder);
        windows << window;
        return window;
    }
};

TEST_F(BrowserWindowTest, ShowsItsFolderOrTheStartFolderAtLeast480By360)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("x"));
    struct Case {
        const char *name;
        std::optional<QUrl> opened;
        QString shown;
    };
    // The expected path is written out separately from the opened URL, because the first case has
    // no URL to compare with and must fall back to the home folder.
    const Case cases[] = {
        {"without a value: the start folder", std::nullopt, platform::homeFolderPath()},
        {"with a folder", platform::fileUrl(folder), folder},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WrenfoldWindow *window = open(c.opened);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->contentView()->locationText(), c.shown);
        EXPECT_EQ(window->appState()->activeTab()->currentURL(), platform::fileUrl(c.shown));
        // This has to come before the resizes below. The expected size is derived from the primary
        // screen's available area, so the check does not depend on one screen size.
        EXPECT_EQ(window->size(), windowFrame::defaultFrame(QGuiApplication::primaryScreen()->availableGeometry()).size()) << "the default frame";
        // Both dimensions are under the minimum, so both must be clamped: 300 becomes 480 and 200
        // becomes 360.
        window->resize(300, 200);
        EXPECT_EQ(window->size(), QSize(480, 360)) << "no smaller than its minimum";
        window->resize(1600, 1000);
        EXPECT_EQ(window->size(), QSize(1600, 1000)) << "no maximum";
    }
    // Both loop windows are still open here, hence two entries. The wait allows registration to
    // happen later than opening, and the assertion protects the first() call on the next line.
    ASSERT_TRUE(waitUntil([&] { return WindowRegistry::shared().windows().size() == 2; }));
    // The registry keeps opening order, so its first entry shares its state with the first window
    // opened. The cast relies on open() having put a WrenfoldWindow at index 0.
    EXPECT_EQ(WindowRegistry::shared().windows().first()->appState(), static_cast<WrenfoldWindow *>(windows[0].data())->appState());
}

TEST_F(BrowserWindowTest, TheTitleFollowsTheActiveTab)
{
    struct Case {
        const char *url;
        const char *title;
    };
    // The title is the last path component, and a trailing slash makes no difference: /tmp/x and
    // /tmp/x/ both give "x". The local root has no component and stays "/", while a remote URL
    // with a host but no path falls back to the application name.
    const Case cases[] = {
        {"file:///", "/"},
        {"file:///tmp/x", "x"},
        {"file:///tmp/x/", "x"},
        {"sftp://me@host", "Wrenfold"},
        {"sftp://me@host/srv/site", "site"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WrenfoldWindow::titleFor(QUrl(QLatin1String(c.url))), QLatin1String(c.title)) << c.url;
    // A folder whose name holds a line feed gives a title of one line.
    EXPECT_EQ(WrenfoldWindow::titleFor(QUrl::fromLocalFile(QStringLiteral("/tmp/two\nlines"))), QStringLiteral("two\u240Alines"));
    // Its folder on disk is "files".
    EXPECT_EQ(WrenfoldWindow::titleFor(homeTrashURL()), QStringLiteral("Trash"));
    {
        // A share GVfs serves is titled by its share, not GVfs's "smb-share:server=…" folder.
        test::GvfsTable gvfs(QStringLiteral("/run/user/1000/gvfs"));
        const platform::GvfsMounts::Mount share = gvfs.smbShare(QStringLiteral("annsnas.local"), QStringLiteral("team"));
        // Without the share in the table, the title check below would say nothing about share
        // naming, so a failure here ends the test.
        ASSERT_TRUE(gvfs.setShares({share}));
        EXPECT_EQ(WrenfoldWindow::titleFor(platform::fileUrl(QString::fromLatin1(share.fuseFolder))), QStringLiteral("team"));
    }
    // Pages are named as their tabs and sidebar rows name them.
    EXPECT_EQ(WrenfoldWindow::titleFor(PinnedItemsService::pageURL()), QStringLiteral("All Favorites"));
    EXPECT_EQ(WrenfoldWindow::titleFor(ActivityLog::activityURL()), QStringLiteral("Activity"));

    // From here on the title is read from a live window, which must pick up changes by itself,
    // rather than from the static function.
    WrenfoldWindow *window = open(platform::fileUrl(QStringLiteral("/")));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("/"));
    AppState *state = window->appState();
    BrowserState *first = state->activeTab();
    first->setCurrentURL(platform::fileUrl(QStringLiteral("/tmp/x")));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("x")) << "navigation";
    EXPECT_EQ(window->contentView()->locationText(), QStringLiteral("/tmp/x"));

    auto *second = new BrowserState(platform::fileUrl(QStringLiteral("/tmp/other")), state);
    // The tab list is set before the active id, so that the id names a tab already in the list.
    // The first tab stays in it, which lets the next steps navigate a tab that is present but
    // inactive.
    state->setTabs({first, second});
    state->setActiveTabID(second->id());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("other")) << "a tab switch";
    first->setCurrentURL(platform::fileUrl(QStringLiteral("/tmp/y")));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("other")) << "an inactive tab's navigation";
    // Shows that the window still listens to the active tab after ignoring the other one, so the
    // unchanged title above was not just a lost connection.
    second->setCurrentURL(platform::fileUrl(QStringLiteral("/tmp/z")));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("z"));
}

TEST_F(BrowserWindowTest, TheTitleFollowsTheFocusedPane)
{
    TempTree tree;
    const QString left = tree.dir(QStringLiteral("Left"));
    const QString right = tree.dir(QStringLiteral("Right"));
    WrenfoldWindow *window = open(platform::fileUrl(left));
    AppState *state = window->appState();
    // Only one URL is given for a layout of two panes: the first pane keeps the folder the window
    // was opened with, and the list fills the second.
    state->setPaneLayout(PaneLayout::row2, {platform::fileUrl(right)});
    ASSERT_EQ(state->panes().size(), 2);
    struct Step {
        const char *name;
        int focused;
        QString title;
        QString location;
    };
    // The order matters. Going to 1, 0 and 1 again tests switching both ways, and it leaves pane 1
    // focused, which the navigation checks after the loop depend on.
    const Step steps[] = {
        {"the second pane", 1, QStringLiteral("Right"), right},
        {"back to the first", 0, QStringLiteral("Left"), left},
        {"the second again", 1, QStringLiteral("Right"), right},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        state->focusPane(step.focused, true);
        EXPECT_EQ(window->windowTitle(), step.title);
        EXPECT_EQ(window->contentView()->locationText(), step.location);
    }
    // The focused pane's navigation renames the window; the other pane's does not.
    state->panes().at(1)->browser()->setCurrentURL(platform::fileUrl(tree.dir(QStringLiteral("Right/Inner"))));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Inner"));
    state->panes().at(0)->browser()->setCurrentURL(platform::fileUrl(tree.dir(QStringLiteral("Elsewhere"))));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Inner"));
    // Pane 0 went to Elsewhere while unfocused, so nothing navigates at this point. The title can
    // change from "Inner" only if dropping the second pane makes the window read the first pane
    // again.
    state->setPaneLayout(PaneLayout::single);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Elsewhere")) << "one pane again: the first";
}

TEST_F(BrowserWindowTest, APendingFolderIsShownByTheFirstWindowOnly)
{
    TempTree tree;
    const QUrl pending = platform::fileUrl(tree.dir(QStringLiteral("pending")));
    WindowOpenerBridge &bridge = WindowOpenerBridge::shared();
    // The folder is set before any window exists. The check after it makes sure no open action has
    // been captured yet, as otherwise the wait below could be met by an old one.
    bridge.setPendingOpenFolder(pending);
    EXPECT_FALSE(bridge.openWindow());

    WrenfoldWindow *first = open();
    WrenfoldWindow *second = open();
    ASSERT_TRUE(waitUntil([&] { return !bridge.pendingOpenFolder() && bridge.openWindow(); }));
    // The folder has been taken by now. These extra turns give the second window time to act on it
    // too, should it wrongly try, before its folder is compared with the home folder.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(first->appState()->activeTab()->currentURL(), pending);
    EXPECT_EQ(second->appState()->activeTab()->currentURL(), platform::fileUrl(platform::homeFolderPath()));
    ASSERT_TRUE(bridge.openSettings());

    // The captured actions open windows (each browser window's menus are top-level popups too).
    const auto browserWindows = [] {
        const QWidgetList widgets = QApplication::topLevelWidgets();
        return std::ranges::count_if(widgets, [](QWidget *w) { return qobject_cast<WrenfoldWindow *>(w) != nullptr; });
    };
    // Counting before and after makes the check independent of how many browser windows are
    // already open.
    const auto before = browserWindows();
    bridge.openWindow()(std::nullopt);
    EXPECT_EQ(browserWindows(), before + 1);
    // The action gives the test no pointer to its new window, so every top-level widget is added
    // to the list. The first two windows are thereby listed twice.
    for (QWidget *widget : QApplication::topLevelWidgets())
        windows << widget;
}

TEST_F(BrowserWindowTest, OneSwitcherAndOneSettingsWindow)
{
    QWidget *switcher = WindowOpener::open(QStringLiteral("switcher"));
    windows << switcher;
    // Asking again for the same id must return the existing widget, not a second one. Settings is
    // checked likewise below, through its id and through its own function.
    EXPECT_EQ(WindowOpener::open(QStringLiteral("switcher")), switcher);
    EXPECT_EQ(switcher->windowTitle(), QStringLiteral("Switch Window"));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    EXPECT_EQ(switcher->minimumSize(), switcher->maximumSize()) << "sized by its content";
    QWidget *settings = WindowOpener::open(QStringLiteral("settings"));
    windows << settings;
    EXPECT_EQ(WindowOpener::openSettings(), settings);
    EXPECT_NE(settings, switcher);
    EXPECT_TRUE(WindowRegistry::shared().windows().isEmpty()) << "neither is a browser window";
}

TEST_F(BrowserWindowTest, TheActiveAppStateIsThatOfTheActiveBrowserWindow)
{
    WrenfoldWindow *a = open();
    WrenfoldWindow *b = open();
    struct Case {
        const char *name;
        QWidget *activated;
        AppState *expected;
    };
    // The dialog's parent is b while the first case uses a, so the expected states differ and an
    // answer left over from the previous case would be noticed.
    auto *dialog = new QDialog(b);
    QWidget plain;
    plain.show();
    dialog->show();
    const Case cases[] = {
        {"a browser window", a, a->appState()},
        {"a dialog of a browser window", dialog, b->appState()},
        {"another window", &plain, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.activated->activateWindow();
        // A widget has a window handle only once its native window exists, which is why the dialog
        // and the plain widget are shown before the loop.
        c.activated->windowHandle()->requestActivate();
        // Activation is granted by the window system at a later time. Asking for the active state
        // earlier would test whichever window was active before.
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == c.activated; }));
        EXPECT_EQ(activeAppState(), c.expected);
    }
}

TEST_F(BrowserWindowTest, EveryTabStopHasANameAndARole)
{
    TempTree tree;
    for (const char *name : {"Alpha 1.txt", "Beta 2.txt", "Gamma.txt"})
        tree.file(QStringLiteral("stops/") + QLatin1String(name), "x");
    tree.dir(QStringLiteral("stops/Folder1"));
    const struct {
        const char *name;
        ViewMode mode;
        QSize size;
    } cases[] = {
        {"icons, wide", ViewMode::grid, {1440, 900}},
        {"icons, narrow enough for the toolbar to scroll", ViewMode::grid, {760, 600}},
        {"list", ViewMode::list, {1200, 800}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WrenfoldWindow *window = open(platform::fileUrl(tree(QStringLiteral("stops"))));
        window->appState()->activeBrowser()->chooseViewMode(c.mode);
        window->resize(c.size);
        ASSERT_TRUE(waitUntil([window] { return !window->appState()->activeBrowser()->isLoading(); }));
        // Loading being over does not mean that queued events have been delivered, so a few turns
        // run before the focus chain is walked.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        // Each widget Tab reaches, as a screen reader reads it when it gets there.
        QStringList unnamed;
        int stops = 0;
        QWidget *each = window;
        // The focus chain is a ring, so the walk ends on returning to the window. A continue in a
        // do-while still evaluates the condition, so skipped widgets cannot bypass that end. The
        // limit of 500 counts accepted stops, not visited widgets.
        do {
            each = each->nextInFocusChain();
            if (!each->isVisible() || !each->isEnabled() || !(each->focusPolicy() & Qt::TabFocus) || each->focusProxy())
                continue;
            ++stops;
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(each);
            const bool named = node && !node->text(QAccessible::Name).trimmed().isEmpty();
            // Client is the role Qt gives a plain widget that declares nothing better, so a stop
            // with it tells a screen reader nothing useful. The null test comes first because a
            // widget may have no accessible interface.
            const bool filler = !node || node->role() == QAccessible::Client;
            if (!named || filler) {
                // Records the class and object name of the widget and its ancestors below the
                // window, innermost first, so that a failure points to the widget even when it has
                // no object name.
                QString chain;
                for (const QWidget *up = each; up && up != window; up = up->parentWidget())
                    chain += QString::fromLatin1(up->metaObject()->className()) + u'(' + up->objectName() + QStringLiteral(") < ");
                unnamed << chain;
            }
        } while (each != window && stops < 500);
        // An empty walk would leave the list of unnamed stops empty and pass, so a minimum number
        // of stops is required as well.
        EXPECT_GT(stops, 5);
        EXPECT_TRUE(unnamed.isEmpty()) << "unnamed Tab stops or fillers: " << qPrintable(unnamed.join(QStringLiteral(", ")));
    }
}

// The window is made for the layout of the frame it shows at, not for the regular layout of a
// wide window and then changed: a frame of the floating layout's width never makes the
// regular layout's preview column, while a wide one makes it before the window shows.
TEST_F(BrowserWindowTest, ItsContentIsMadeForTheLayoutOfTheFrameItShowsAt)
{
    TempTree tree;
    const QUrl folder = platform::fileUrl(tree.dir(QStringLiteral("x")));
    // As a new person's first launch decides it.
    defaults.setBool(QStringLiteral("Wrenfold.settings.showPreviewPanel"), true);
    struct Case {
        const char *name;
        int width;
        LayoutMode mode;
        bool preview;
    };
    // The preview setting is on for both widths, so a missing panel at 760 comes from the layout
    // and not from the setting.
    const Case cases[] = {
        {"floating width", 760, LayoutMode::floating, false},
        {"regular width", 1200, LayoutMode::regular, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The saved frame must be stored before the constructor runs, since the layout is checked
        // before the window is shown. This is also why the window is constructed directly instead
        // of through open().
        defaults.setString(windowFrame::lastFrameKey(), windowFrame::toString(QRect(20, 20, c.width, 600)));
        auto *window = new WrenfoldWindow(folder);
        windows << window;
        EXPECT_EQ(window->appState()->layoutMode(), c.mode);
        EXPECT_EQ(!window->findChildren<PreviewPanel *>().isEmpty(), c.preview) << "before the window shows";
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // Confirms that the window took its width from the saved frame. Otherwise the layout
        // checks would not be about the width of this case.
        EXPECT_EQ(window->width(), c.width);
        EXPECT_EQ(window->appState()->layoutMode(), c.mode);
        EXPECT_EQ(!window->findChildren<PreviewPanel *>().isEmpty(), c.preview) << "once shown";
        // Each case starts without the previous window. If the exposure assertion fails, the test
        // returns before this line and the window is still in the fixture's list.
        delete window;
    }
}

} // namespace
} // namespace wf::test
