#include "app/AccountHooks.h"

#include "account/AuthClient.h"
#include "browser/WindowRegistry.h"
#include "settings/SettingsRouter.h"
#include "ui/IslandNoticeService.h"

#include "support/BrowserWindows.h"
#include "support/TestSupport.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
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

TEST_F(AccountHooksTest, AKeptUntilQuittingNoticeShowsWhereThePersonLooks)
{
    IslandNoticeService::shared().dismissNotice();
    SettingsRouter::shared().setRequested(std::nullopt);
    // The settings window in front: its Account page says it.
    auto *settings = new QWidget;
    settings->setObjectName(QStringLiteral("settings.window"));
    windows.append(settings);
    settings->show();
    settings->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == settings->windowHandle(); }, 10000));
    showMemoryOnlyNotice();
    EXPECT_EQ(SettingsRouter::shared().requested(), std::optional(SettingsSection::account));
    EXPECT_FALSE(IslandNoticeService::shared().notice()) << "not on a browser window's island behind it";
    SettingsRouter::shared().setRequested(std::nullopt);

    // A browser window in front: its island.
    QWidget *browser = addWindow(new QWidget, std::chrono::seconds(1));
    browser->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == browser->windowHandle(); }, 10000));
    showMemoryOnlyNotice();
    ASSERT_TRUE(IslandNoticeService::shared().notice());
    EXPECT_EQ(IslandNoticeService::shared().notice()->title, AuthClient::memoryOnlyNoticeTitle());
    EXPECT_EQ(SettingsRouter::shared().requested(), std::nullopt);
    IslandNoticeService::shared().dismissNotice();
}

} // namespace
} // namespace wf::test
