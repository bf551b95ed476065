#include "app/AccountHooks.h"

#include "browser/WindowRegistry.h"

#include "support/BrowserWindows.h"
#include "support/TestSupport.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QWindow>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// A window whose own checks refuse to close (running jobs, say).
class RefusingWindow final : public QWidget
{
protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

class AccountHooksTest : public BrowserWindowsTest
{
protected:
    QWidget *addWindow(QWidget *window, std::chrono::nanoseconds focusedAt)
    {
        windows.append(window);
        window->resize(200, 100);
        window->show();
        WindowEntry *entry = WindowRegistry::shared().registerWindow(window->windowHandle(), nullptr);
        entry->setLastFocusedAt(focusedAt);
        return window;
    }
};

TEST_F(AccountHooksTest, AnEndedSessionLeavesOnlyTheLastFocusedWindowAndThoseThatRefuse)
{
    using namespace std::chrono_literals;
    QWidget *older = addWindow(new QWidget, 1s);
    QWidget *refusing = addWindow(new RefusingWindow, 2s);
    QWidget *last = addWindow(new QWidget, 3s);
    QWidget *oldest = addWindow(new QWidget, 0s);
    closeAllButLastFocusedWindow();
    EXPECT_TRUE(waitUntil([&] { return !older->isVisible() && !oldest->isVisible(); }, 10000));
    EXPECT_TRUE(last->isVisible());
    EXPECT_TRUE(refusing->isVisible()) << "a window that refuses to close stays";
}

TEST_F(AccountHooksTest, OneWindowStaysAsItIs)
{
    QWidget *only = addWindow(new QWidget, std::chrono::seconds(1));
    closeAllButLastFocusedWindow();
    EXPECT_TRUE(only->isVisible());
}

} // namespace
} // namespace wf::test
