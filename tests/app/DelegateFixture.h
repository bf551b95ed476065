#pragma once

// The application delegate on a hand-moved clock, with real browser windows; every test leaves
// the delegate, the registry and the opener bridge as it found them.

#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/widgets/AppMain.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/WindowRegistry.h"
#include "platform/DefaultsStore.h"
#include "platform/RecordedCalls.h"
#include "platform/TimeSource.h"
#include "rules/BackgroundTidy.h"

#include "support/RecordingAgentControl.h"
#include "support/TestSupport.h"

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace wf::test {

class DelegateTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>(std::chrono::seconds(100));
    QList<QPointer<QWidget>> windows;
    /// What the launch asks of the background agent; nothing real is started or stopped.
    RecordingAgentControl agent;

    static AppDelegate &delegate() { return AppDelegate::shared(); }

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        // One window's state at a time: no window reopens what an earlier one left.
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        QApplication::setQuitOnLastWindowClosed(false);
        delegate().resetForTesting();
        delegate().setTimeSourceForTesting(clock);
        delegate().setLaunchInstantForTesting(clock->now());
        WindowOpenerBridge::shared().setTimeSourceForTesting(clock);
        AppMain::addInterfaceLaunchSteps();
        platform::RecordedCalls::takeForTesting();
    }
    void TearDown() override
    {
        drainPools();
        closeWindows();
        WindowOpenerBridge::shared().resetForTesting();
        WindowOpenerBridge::shared().setTimeSourceForTesting(nullptr);
        AppDelegate::setBackgroundAgent(false);
        delegate().resetForTesting();
        delegate().setTimeSourceForTesting(nullptr);
        BackgroundTidy::resetForTesting();
        platform::RecordedCalls::takeForTesting();
        QApplication::setQuitOnLastWindowClosed(true);
        platform::DefaultsStore::setShared(nullptr);
    }

    void closeWindows()
    {
        for (const QPointer<QWidget> &window : std::as_const(windows))
            delete window.data();
        windows.clear();
        const QList<WindowEntry *> entries = WindowRegistry::shared().windows();
        for (const WindowEntry *entry : entries)
            WindowRegistry::shared().unregister(entry->id());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// A real browser window on `folder`, registered and with its actions handed over.
    WrenfoldWindow *openWindow(const QUrl &folder)
    {
        WrenfoldWindow *window = WindowOpener::openBrowser(folder);
        windows << window;
        EXPECT_TRUE(waitUntil([&] {
            return WindowRegistry::shared().entryFor(window->appState()) && WindowOpenerBridge::shared().openWindow();
        }));
        QCoreApplication::processEvents();
        return window;
    }
};

} // namespace wf::test
