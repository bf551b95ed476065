#pragma once

#include "browser/WindowRegistry.h"
#include "platform/DefaultsStore.h"

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace wf::test {

/// A test with real top-level windows: settings in memory, the application kept running when
/// its last window closes, and at the end every window listed in `windows` deleted and the
/// window registry and opener bridge emptied.
class BrowserWindowsTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    QList<QPointer<QWidget>> windows;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        // One window's state at a time: no window reopens what an earlier one left.
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override
    {
        for (const QPointer<QWidget> &window : std::as_const(windows))
            delete window.data();
        WindowOpenerBridge::shared().resetForTesting();
        const QList<WindowEntry *> entries = WindowRegistry::shared().windows();
        for (const WindowEntry *entry : entries)
            WindowRegistry::shared().unregister(entry->id());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::setQuitOnLastWindowClosed(true);
        platform::DefaultsStore::setShared(nullptr);
    }
};

} // namespace wf::test
