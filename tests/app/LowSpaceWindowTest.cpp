// A click on the low-space notice reaches the windows: Free Up Space in a new tab of the first
// window that still lives, and nothing at all without a window.

#include "app/AppState.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "diskspace/DiskSpaceService.h"
#include "platform/Paths.h"

#include "support/BrowserWindows.h"
#include "support/TestSupport.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using LowSpaceWindow = BrowserWindowsTest;

TEST_F(LowSpaceWindow, FreeUpSpaceOpensInANewTabOfTheFirstWindow)
{
    const QUrl page = DiskSpaceService::pageURL();
    EXPECT_FALSE(WindowOpener::showInFirstWindow(page, QStringLiteral("token-0"))) << "no window: nothing, and no failure";

    TempTree tree;
    WrenfoldWindow *first = WindowOpener::openBrowser(platform::fileUrl(platform::canonicalPath(tree.dir(QStringLiteral("First")))));
    windows << first;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    WrenfoldWindow *second = WindowOpener::openBrowser(platform::fileUrl(platform::canonicalPath(tree.dir(QStringLiteral("Second")))));
    windows << second;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
    second->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(second));

    ASSERT_TRUE(WindowOpener::showInFirstWindow(page, QStringLiteral("token-1")));
    EXPECT_EQ(first->appState()->tabs().size(), 2);
    EXPECT_EQ(first->appState()->activeTab()->currentURL(), page);
    EXPECT_EQ(second->appState()->tabs().size(), 1) << "the first registered window takes it, not the active one";
    EXPECT_TRUE(waitUntil([&] { return first->isActiveWindow(); }, 10000)) << "and comes forward";
}

} // namespace
} // namespace wf::test
