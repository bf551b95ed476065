// The window the assistant's tools act on: the one opened first, whichever has the focus.

#include "support/TestSupport.h"

#include "activity/ActivityLog.h"
#include "app/AppState.h"
#include "app/CoworkFront.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "platform/Paths.h"

#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace wf;
using namespace wf::test;

namespace {

TEST(CoworkFront, TheWindowOpenedFirstIsTheFrontOneUntilItCloses)
{
    ASSERT_TRUE(WindowRegistry::shared().windows().isEmpty());
    EXPECT_EQ(CoworkFront::requirePane(), std::unexpected(CoworkError{QStringLiteral("Wrenfold has no window open.")}));
    EXPECT_EQ(CoworkFront::frontFolder(), std::unexpected(CoworkError{QStringLiteral("No folder is open in Wrenfold; say which one with a path.")}));
    EXPECT_EQ(CoworkFront::undoManager(), nullptr);

    TempTree tree;
    const QString firstFolder = tree.dir(QStringLiteral("first"));
    const QString secondFolder = tree.dir(QStringLiteral("second"));
    auto firstState = std::make_unique<AppState>(platform::fileUrl(firstFolder));
    auto secondState = std::make_unique<AppState>(platform::fileUrl(secondFolder));
    QWidget firstWindow;
    QWidget secondWindow;
    firstWindow.show();
    secondWindow.show();
    WindowEntry *first = WindowRegistry::shared().registerWindow(firstWindow.windowHandle(), firstState.get());
    WindowEntry *second = WindowRegistry::shared().registerWindow(secondWindow.windowHandle(), secondState.get());
    secondWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&secondWindow));
    WindowRegistry::shared().noteFocused(second->id());

    EXPECT_EQ(CoworkFront::appState(), firstState.get()) << "the second window has the focus";
    EXPECT_EQ(CoworkFront::window(), firstWindow.windowHandle());
    EXPECT_EQ(CoworkFront::pane(), firstState->activeBrowser());
    EXPECT_EQ(CoworkFront::frontFolder(), firstFolder);

    WindowRegistry::shared().unregister(first->id());
    EXPECT_EQ(CoworkFront::appState(), secondState.get());
    EXPECT_EQ(CoworkFront::frontFolder(), secondFolder);
    EXPECT_EQ(CoworkFront::undoManager(), &secondState->undoManager());

    // A pane on a page of the app's own gives that page's path, unchecked.
    BrowserState *pane = secondState->activeBrowser();
    pane->navigate(ActivityLog::activityURL());
    ASSERT_TRUE(waitUntil([&] { return pane->currentURL() == ActivityLog::activityURL(); }, 20000));
    EXPECT_EQ(CoworkFront::frontFolder(), QStringLiteral("/__wrenfold__/Activity"));
    WindowRegistry::shared().unregister(second->id());
}

} // namespace
