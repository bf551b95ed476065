// Ctrl+Z in a real window while the Activity page is shown: the page is asked first through the
// hooks it lends its pane, the window's own undo runs when the page has nothing, and a page that
// left its pane is no longer asked.

#include "activity/ActivityLog.h"
#include "activity/widgets/ActivityView.h"
#include "app/AppState.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/UndoManager.h"
#include "window/ActivityPageModel.h"
#include "window/PaneSlot.h"

#include "support/BrowserWindows.h"
#include "support/TestSupport.h"

#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

namespace wf::test {
namespace {

class ActivityPageUndo : public BrowserWindowsTest
{
protected:
    void TearDown() override
    {
        drainPools();
        BrowserWindowsTest::TearDown();
    }

    /// The shown Activity page of a pane, once it is there and has loaded.
    static ActivityView *pageOf(WrenfoldWindow *window, BrowserState *pane)
    {
        ActivityView *found = nullptr;
        waitUntil([&] {
            for (ActivityView *view : window->findChildren<ActivityView *>()) {
                if (view->state() == pane && view->isVisible() && pane->activityPage() == view->model()->hooks())
                    found = view;
            }
            return found != nullptr;
        }, 10000);
        return found;
    }

    /// A window on `folder` whose pane shows the Activity page; the page once shown.
    ActivityView *openPage(const QString &folder, WrenfoldWindow *&window)
    {
        window = WindowOpener::openBrowser(platform::fileUrl(folder));
        windows << window;
        BrowserState *pane = window->appState()->activeBrowser();
        pane->navigate(ActivityLog::activityURL());
        return pageOf(window, pane);
    }

    static void focus(WrenfoldWindow *window)
    {
        window->activateWindow();
        window->windowHandle()->requestActivate();
        ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
    }
};

TEST_F(ActivityPageUndo, CtrlZAsksTheShownPageFirstThenTheWindowsUndo)
{
    TempTree tree;
    const QString folder = platform::canonicalPath(tree.dir(QStringLiteral("here")));
    WrenfoldWindow *window = WindowOpener::openBrowser(platform::fileUrl(folder));
    windows << window;
    AppState *state = window->appState();
    BrowserState *pane = state->activeBrowser();
    pane->navigate(ActivityLog::activityURL());
    ActivityView *page = pageOf(window, pane);
    ASSERT_NE(page, nullptr);
    focus(window);

    int asked = 0;
    bool answer = true;
    page->model()->hooks()->setUndoSelected([&] {
        ++asked;
        return answer;
    });
    int undone = 0;
    state->undoManager().registerUndo(window, [&] { ++undone; });
    QApplication::processEvents();
    platform::resetBeepCount();

    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(undone, 0) << "the page undid its entry: the window's stack stays";

    answer = false;
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(platform::beepCount(), 0);

    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(platform::beepCount(), 1) << "nothing left to undo anywhere";

    // The pane moves on: the page is gone from it, and Undo no longer reaches it.
    pane->navigate(platform::fileUrl(folder));
    ASSERT_TRUE(waitUntil([&] { return pane->activityPage() == nullptr; }, 10000));
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(asked, 3);
}

TEST_F(ActivityPageUndo, CtrlZReachesThePageWhileTheWindowHasNothingToUndo)
{
    TempTree tree;
    const QString folder = platform::canonicalPath(tree.dir(QStringLiteral("here")));
    WrenfoldWindow *window = nullptr;
    ActivityView *page = openPage(folder, window);
    ASSERT_NE(page, nullptr);
    focus(window);
    int asked = 0;
    page->model()->hooks()->setUndoSelected([&] {
        ++asked;
        return true;
    });
    QApplication::processEvents();
    // The Edit menu's Undo is on while the page is lent, so its shortcut reaches the page.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
}

TEST_F(ActivityPageUndo, WithTwoPagesTheActivePanesPageIsAsked)
{
    TempTree tree;
    const QString folder = platform::canonicalPath(tree.dir(QStringLiteral("here")));
    WrenfoldWindow *window = WindowOpener::openBrowser(platform::fileUrl(folder));
    windows << window;
    AppState *state = window->appState();
    state->choosePaneCount(2);
    ASSERT_EQ(state->panes().size(), 2);
    BrowserState *left = state->panes().at(0)->browser();
    BrowserState *right = state->panes().at(1)->browser();
    left->navigate(ActivityLog::activityURL());
    right->navigate(ActivityLog::activityURL());
    ActivityView *leftPage = pageOf(window, left);
    ActivityView *rightPage = pageOf(window, right);
    ASSERT_TRUE(leftPage && rightPage);
    ASSERT_NE(leftPage, rightPage);
    focus(window);

    QList<int> asked;
    leftPage->model()->hooks()->setUndoSelected([&] {
        asked.append(0);
        return true;
    });
    rightPage->model()->hooks()->setUndoSelected([&] {
        asked.append(1);
        return true;
    });
    state->setFocusedPaneIndex(1);
    QApplication::processEvents();
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    state->setFocusedPaneIndex(0);
    QApplication::processEvents();
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(asked, (QList<int>{1, 0}));
}

TEST_F(ActivityPageUndo, ThePageCountsTheActionsOfTheHistory)
{
    ActivityLog::clearEntries();
    TempTree tree;
    const QString folder = platform::canonicalPath(tree.dir(QStringLiteral("here")));
    for (int k = 0; k < 3; ++k) {
        ActivityItem item;
        item.name = QStringLiteral("f%1").arg(k);
        item.from = folder + QStringLiteral("/gone%1").arg(k);
        item.to = folder + QStringLiteral("/f%1").arg(k);
        ActivityLog::log(ActivityKind::move, {item}, folder);
    }
    WrenfoldWindow *window = nullptr;
    ActivityView *page = openPage(folder, window);
    ASSERT_NE(page, nullptr);
    auto *total = page->findChild<QLabel *>(QStringLiteral("activity.count"));
    ASSERT_NE(total, nullptr);
    EXPECT_TRUE(waitUntil([&] { return total->text() == u"3 actions"; }, 10000)) << total->text().toStdString();
}

} // namespace
} // namespace wf::test
