// Quick Look from a real browser window: Space opens the window on the selected file, the
// arrows walk the list with the window in front, and Escape closes it.

#include "app/AppState.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "browser/QuickLookFollowing.h"
#include "inspect/QuickLookCoordinator.h"
#include "inspect/widgets/QuickLookPreview.h"
#include "inspect/widgets/QuickLookWindow.h"
#include "platform/Paths.h"
#include "views/widgets/PaneFileView.h"
#include "window/PaneSlot.h"

#include "support/BrowserWindows.h"
#include "support/TestSupport.h"

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// Each test starts with the Quick Look bridge and window installed. QuickLookWindow::shared() and
// QuickLookCoordinator::shared() outlive a single test, so TearDown closes one and resets the
// other; otherwise an open window or its files could carry into the next test. The first test goes
// through a browser pane with key presses, the second hands URLs straight to the coordinator.
class QuickLookWindowTest : public BrowserWindowsTest
{
protected:
    void SetUp() override
    {
        BrowserWindowsTest::SetUp();
        installQuickLookBridge();
        QuickLookWindow::install();
    }
    void TearDown() override
    {
        QuickLookWindow::shared().close();
        QuickLookCoordinator::shared().resetForTesting();
        drainPools();
        BrowserWindowsTest::TearDown();
    }
};

// Null until a view qualifies, so a test can poll this while the pane builds its view.
// isVisibleTo(window) rules out views that are hidden inside the window.
QWidget *fileView(WrenfoldWindow *window, BrowserState *pane)
{
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        const auto *view = dynamic_cast<PaneFileView *>(widget);
        if (view && view->paneState() == pane && view->takesPaneKeyboard() && widget->isVisibleTo(window))
            return widget;
    }
    return nullptr;
}

// Reads the name from the preview's own URL, not the window title, so the two can be checked
// separately. Content that is not a QuickLookPreview gives an empty string, which keeps a
// waitUntil polling.
QString shownName()
{
    auto *preview = qobject_cast<QuickLookPreview *>(QuickLookWindow::shared().content());
    return preview ? platform::lastPathComponent(preview->url().path()) : QString();
}

} // namespace

TEST_F(QuickLookWindowTest, SpaceOpensDownFollowsEscapeCloses)
{
    TempTree tree;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);
    picture.save(tree("a-picture.png"));
    tree.file(QStringLiteral("b-notes.txt"), "notes");
    tree.file(QStringLiteral("c-readme.txt"), "readme");
    WrenfoldWindow *window = WindowOpener::openBrowser(platform::fileUrl(tree.path()));
    windows << window;
    window->resize(1000, 600);
    window->activateWindow();
    // setFocus() below gives the view real keyboard focus only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    BrowserState *pane = window->appState()->activeBrowser();
    // In the list, Down is the next file; in the grid the three would share a row.
    pane->chooseViewMode(ViewMode::list);
    ASSERT_TRUE(waitUntil([&] { return pane->items().size() == 3 && fileView(window, pane); }, 20000));
    QWidget *view = fileView(window, pane);
    view->setFocus();
    // The list's own keys pick the first file, as a person would.
    QTest::keyClick(view, Qt::Key_Down);
    // Selection URLs are compared exactly, so the expected path is made canonical in case the
    // temporary folder is reached through a symlink.
    ASSERT_TRUE(waitUntil([&] { return pane->selection() == QSet<QUrl>{platform::fileUrl(platform::canonicalPath(tree("a-picture.png")))}; }));

    QTest::keyClick(view, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return QuickLookWindow::shared().isVisible(); }));
    EXPECT_EQ(QuickLookWindow::shared().windowTitle(), QStringLiteral("a-picture.png"));
    EXPECT_EQ(shownName(), QStringLiteral("a-picture.png"));

    // From here the keys go to the Quick Look window, yet the pane's selection has to move along
    // with the preview.
    QTest::keyClick(&QuickLookWindow::shared(), Qt::Key_Down);
    ASSERT_TRUE(waitUntil([] { return shownName() == QStringLiteral("b-notes.txt"); }));
    EXPECT_EQ(pane->selection(), (QSet<QUrl>{platform::fileUrl(platform::canonicalPath(tree("b-notes.txt")))})) << "the list's selection moved";

    QTest::keyClick(&QuickLookWindow::shared(), Qt::Key_Escape);
    EXPECT_FALSE(QuickLookWindow::shared().isVisible());
    EXPECT_EQ(pane->selection().size(), 1) << "closing keeps the selection";
}

TEST_F(QuickLookWindowTest, SeveralItemsShowACounterAndWalkWithTheArrows)
{
    TempTree tree;
    // The list order is the walking order. Sorted by name, three.txt would come before two.txt, so
    // finding two.txt second shows the given order is kept.
    const QList<QUrl> urls = {platform::fileUrl(tree.file("one.txt", "1")), platform::fileUrl(tree.file("two.txt", "2")),
                              platform::fileUrl(tree.file("three.txt", "3"))};
    QuickLookCoordinator::shared().show(urls);
    QuickLookWindow &window = QuickLookWindow::shared();
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.counterText(), QStringLiteral("1 of 3"));
    EXPECT_LE(window.width(), 800);
    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_EQ(window.counterText(), QStringLiteral("2 of 3"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("two.txt"));
    // From index 1 the first Left reaches 0 and the second must stay there, not wrap round to 2.
    QTest::keyClick(&window, Qt::Key_Left);
    QTest::keyClick(&window, Qt::Key_Left);
    EXPECT_EQ(window.currentIndex(), 0) << "the first item stays first";
    // With three items the last valid index is 2, so 7 is brought down to 2.
    window.setCurrentIndex(7);
    EXPECT_EQ(window.currentIndex(), 2) << "an index past the end never fails";
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_FALSE(window.isVisible());
}

} // namespace wf::test
